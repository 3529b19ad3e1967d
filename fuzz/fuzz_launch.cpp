// The launch line on arbitrary folder and name bytes: the input is the emulator
// folder, the game name, the ROM folder and the samples folder, separated by NUL
// bytes (an argument cannot hold one). The line goes through what the
// interpreter does to the batch file (a CR at a line's end dropped, the text
// handed to the shell), and a shell word splitter of our own must find one
// command whose words are exactly the intended arguments: no expansion, no
// second command, no option shifted.
#include "core/settings/Folders.h"
#include "core/emulator/CommandLine.h"
#include "core/catalogue/GameTable.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// What the batch file's interpreter makes of the text before the shell parses
// it: each line loses one CR at its end, and the trailing line ends go.
QString asTheInterpreterReadsIt(const QString &batch)
{
    QStringList lines = batch.split(u'\n');
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    QString text = lines.join(u'\n');
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The words of one simple command, or nothing when the text would make the
// shell do more than run one command with literal words (expansion, globbing,
// redirection, a second command, a comment, an assignment).
std::optional<QStringList> shellWords(const QString &text)
{
    QStringList words;
    QString word;
    bool inWord = false;
    bool quotedSoFar = false; // the first word has had a quoted part
    auto special = [](QChar c) { return QStringLiteral("|&;<>()$`*?[]{}~#!\\").contains(c); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'=' && words.isEmpty() && !quotedSoFar) {
            // NAME=... before the command is an assignment, not the program.
            static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (name.match(word).hasMatch())
                return std::nullopt;
            word += c;
            inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == u'\'') {
            const qsizetype close = text.indexOf(u'\'', i + 1);
            if (close < 0)
                return std::nullopt;
            word += text.mid(i + 1, close - i - 1);
            inWord = true;
            quotedSoFar = quotedSoFar || words.isEmpty();
            i = close;
        } else if (c == u'"') {
            // Double quotes still expand $, ` and \; taken as literal only without them.
            const qsizetype close = text.indexOf(u'"', i + 1);
            if (close < 0)
                return std::nullopt;
            const QString inside = text.mid(i + 1, close - i - 1);
            if (inside.contains(u'$') || inside.contains(u'`') || inside.contains(u'\\'))
                return std::nullopt;
            word += inside;
            inWord = true;
            quotedSoFar = quotedSoFar || words.isEmpty();
            i = close;
        } else if (c == u'\n' || c == u'\r' || special(c)) {
            // Safe in some places, but the builder never needs them unquoted.
            return std::nullopt;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

QString piece(const char *&at, const char *end)
{
    const char *nul = static_cast<const char *>(std::memchr(at, 0, static_cast<size_t>(end - at)));
    const char *stop = nul ? nul : end;
    const QString text = QString::fromUtf8(at, stop - at);
    at = nul ? nul + 1 : end;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *at = reinterpret_cast<const char *>(data);
    const char *end = at + size;
    const QString mameDir = piece(at, end);
    const QString name = piece(at, end);
    const QString roms = piece(at, end);
    const QString samples = piece(at, end);

    CommandLine::LaunchPieces pieces;
    pieces.mameDir = mameDir;
    pieces.selectedRom = fixedWidth(name, 8); // as the game table holds it
    pieces.romPathArg = CommandLine::romPathArgFor(roms);
    pieces.samplePathArg = CommandLine::samplePathArgFor(samples);
    const QStringList switches{"-afs", "-notb", "-nodd", "-nosl", "-noswitchres", "-noswitchbpp"};
    for (int i = 0; i < 6; ++i)
        pieces.switches[i] = u' ' + switches[i];

    QStringList intended{mameDir + QStringLiteral("/mame")};
    QString field = pieces.selectedRom;
    while (field.endsWith(u' '))
        field.chop(1);
    if (!field.isEmpty())
        intended << field;
    if (!roms.isEmpty())
        intended << QStringLiteral("-rp") << roms;
    if (!samples.isEmpty())
        intended << QStringLiteral("-sp") << samples;
    intended << switches << QStringLiteral("-hws") << QStringLiteral("-mouse") << QStringLiteral("-joy");

    const QString batch = CommandLine::launchCommand(pieces) + QStringLiteral("\r\n"); // as the batch runner writes it
    const std::optional<QStringList> words = shellWords(asTheInterpreterReadsIt(batch));
    if (!words || *words != intended)
        std::abort();
    return 0;
}
