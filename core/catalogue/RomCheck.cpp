/*
 * Turns the text an emulator prints while checking its sets into marks on machines. The feed calls
 * cut arriving chunks into lines, and take() offers a line to parseLine() first and then to
 * isClosingLine(); the results gather in one table by set name and one closed flag. finish() has
 * to follow the last chunk, since a line without its newline is still waiting then.
 * applyVerdicts() reads an absent name as missing files, so its table should come from a completed
 * check. keepInStore() runs the same marking between a load and a save of the stored catalogue.
 */
#include "core/catalogue/RomCheck.h"

#include "core/catalogue/CatalogueStore.h"
#include "core/files/Platform.h"

namespace RomCheck {

namespace {

// Enough of the error output to find its last words.
constexpr qsizetype MaxErrorBytes = 64 * 1024;
// A line longer than this is no verdict; the rest of it is dropped unread.
constexpr qsizetype MaxLineBytes = 4096;

bool isSetName(QStringView name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (QChar c : name) {
        // Quotes mark the pattern of a check that matched nothing, not a set.
        if (c.isSpace() || c == u'"' || c == u'[' || c == u']')
            return false;
    }
    return true;
}

bool isNoise(QStringView line)
{
    return line.isEmpty() || line.startsWith(u"ALSA lib ") || line.contains(u"XDG_RUNTIME_DIR");
}

} // namespace

std::optional<Report> parseLine(QStringView line)
{
    // feed() splits at the newline alone, so the carriage return of a Windows line end is still
    // here and would defeat the tests on the line's ending.
    line = line.trimmed();
    if (!line.startsWith(u"romset "))
        return std::nullopt;
    // Seven is the length of the prefix: "romset pacman [puckman] is good" becomes "pacman
    // [puckman] is good", then loses its ending, then its bracket, and "pacman" is reported.
    QStringView rest = line.sliced(7);

    static constexpr struct {
        const char16_t *words;
        Result result;
    } endings[] = {
        {u" is good", Result::Good},
        {u" is best available", Result::BestAvailable},
        {u" is bad", Result::Incomplete},
        {u" not found", Result::Missing},
    };
    for (const auto &ending : endings) {
        const QStringView words(ending.words);
        if (!rest.endsWith(words))
            continue;
        QStringView subject = rest.chopped(words.size());
        // A clone names its parent in brackets after its own name.
        if (subject.endsWith(u']')) {
            const qsizetype open = subject.lastIndexOf(u" [");
            if (open < 0 || !isSetName(subject.sliced(open + 2).chopped(1)))
                return std::nullopt;
            subject = subject.first(open);
        }
        if (!isSetName(subject))
            return std::nullopt;
        return Report{subject.toString(), ending.result};
    }
    return std::nullopt;
}

bool isClosingLine(QStringView line)
{
    line = line.trimmed();
    if (line.startsWith(u"romset \"") && line.endsWith(u"\" not found!"))
        return true;
    // "<n> romsets found, <m> were OK."
    const qsizetype found = line.indexOf(u" romsets found, ");
    if (found <= 0 || !line.endsWith(u" were OK."))
        return false;
    bool countOk = false;
    bool goodOk = false;
    // 16 and 9 are the lengths of the two phrases: in "12 romsets found, 10 were OK.", 29
    // characters long, the second number runs from 18 up to 20.
    const qsizetype goodStart = found + 16;
    const qsizetype goodEnd = line.size() - 9;
    const int count = line.first(found).toInt(&countOk);
    // With no number between them the phrases share a space and goodEnd lands before goodStart,
    // which would give sliced() a negative length.
    const int good = goodEnd > goodStart ? line.sliced(goodStart, goodEnd - goodStart).toInt(&goodOk) : -1;
    return countOk && goodOk && good <= count;
}

Result verdict(bool needsFiles, const QString &name, const QHash<QString, Result> &reported)
{
    if (!needsFiles)
        return Result::Good;
    return reported.value(name, Result::Missing);
}

Result verdict(const MachineInfo &machine, const QHash<QString, Result> &reported)
{
    return verdict(machine.needsFiles, machine.name, reported);
}

int applyVerdicts(std::vector<MachineInfo> &machines, const QHash<QString, Result> &reported)
{
    int changed = 0;
    for (MachineInfo &machine : machines) {
        const Result result = verdict(machine, reported);
        if (machine.romCheck != result) {
            machine.romCheck = result;
            ++changed;
        }
    }
    return changed;
}

void Collector::feedErrors(QByteArrayView bytes)
{
    m_errors += bytes;
    // Cutting to half the limit leaves room for another 32 KiB before the next copy; cutting to
    // the limit itself would copy on nearly every chunk.
    if (m_errors.size() > MaxErrorBytes)
        m_errors = m_errors.right(MaxErrorBytes / 2);
    feed(m_errLine, bytes);
}

void Collector::feed(QByteArray &pending, QByteArrayView bytes)
{
    for (;;) {
        const qsizetype end = bytes.indexOf('\n');
        if (end < 0)
            break;
        // A line that lies whole in the chunk is taken from it without a copy; only one begun in
        // an earlier chunk is joined first.
        if (pending.isEmpty()) {
            take(bytes.first(end));
        } else {
            pending += bytes.first(end);
            take(pending);
            pending.clear();
        }
        bytes = bytes.sliced(end + 1);
    }
    // The unfinished tail is stored up to the limit and no further, so an endless line cannot grow
    // the buffer chunk by chunk. Its length then tells take() to drop it.
    if (pending.size() < MaxLineBytes)
        pending += bytes.first(std::min(bytes.size(), MaxLineBytes - pending.size()));
}

void Collector::take(QByteArrayView line)
{
    if (line.size() >= MaxLineBytes) // cut short by feed(): no verdict
        return;
    const QString text = Platform::decodeText(line);
    if (std::optional<Report> report = parseLine(text)) {
        m_lastName = report->name;
        // A later verdict on the same set replaces the earlier one.
        m_reported.insert(report->name, report->result);
    } else if (isClosingLine(text)) {
        m_closed = true;
    }
}

void Collector::finish()
{
    for (QByteArray *pending : {&m_outLine, &m_errLine}) {
        if (!pending->isEmpty())
            take(*pending);
        // Emptied so that a second finish() does not take the same line again.
        pending->clear();
    }
}

QString lastWords(QByteArrayView errorOutput, int maxLines)
{
    const QString text = Platform::decodeText(errorOutput);
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (!isNoise(line))
            lines.append(line.toString());
    }
    // With five lines and a maximum of three this starts at index 2; with fewer than three the
    // start is held at 0.
    return lines.mid(std::max<qsizetype>(0, lines.size() - maxLines)).join(u'\n');
}

QString keepInStore(const QString &program, const QHash<QString, Result> &reported)
{
    CatalogueStore::Loaded stored = CatalogueStore::load(program);
    if (!stored.catalogue)
        return stored.problem;
    CatalogueStore::Catalogue catalogue = stored.catalogue->toCatalogue();
    applyVerdicts(catalogue.machines, reported);
    return CatalogueStore::save(catalogue);
}

} // namespace RomCheck
