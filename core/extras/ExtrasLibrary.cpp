/*
 * Loads the texts of an extras folder in the background and answers questions about single
 * machines from them. setFolder() starts read() on a worker, which fills a Texts that is posted to
 * the object's own thread and not changed after that; the queries then look into it. m_reading is
 * the number of the newest request: work carries the number it was started with and is dropped
 * when the two differ. Problems come back as lists of strings and go through tell(), which reports
 * each once until another folder is set.
 */
#include "core/extras/ExtrasLibrary.h"

#include "core/extras/Categories.h"
#include "core/extras/DisplayText.h"
#include "core/extras/MachineFolders.h"
#include "core/extras/TextPack.h"
#include "core/files/SafeFile.h"

#include <QDir>

#include <algorithm>
#include <optional>

namespace {

enum Kind { History, Notes, Moves, SetUp, KindCount };

// The files of the folder and of its "dats" folder (whatever their letter
// case), named in lower case; FIFOs and broken links too, so that one in a
// text file's place is reported, not passed over.
struct Listing {
    QList<std::pair<QString, QString>> files; // lower-case name, path; the folder's first

    // Only the first folder in name order that is called "dats" in any letter case is taken.
    // find() returns the first match, so a file in the folder itself hides one of the same name in
    // there.
    explicit Listing(const QString &folder)
    {
        QStringList folders{folder};
        for (const QString &sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (sub.toLower() == QStringLiteral("dats")) {
                folders << folder + u'/' + sub;
                break;
            }
        }
        for (const QString &in : folders) {
            for (const QString &name : QDir(in).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
                files.append({name.toLower(), in + u'/' + name});
        }
    }
    // The first file of this name (in lower case), empty when none.
    QString find(const QString &name) const
    {
        for (const auto &[lower, path] : files) {
            if (lower == name)
                return path;
        }
        return {};
    }
};

} // namespace

// What one read of a folder gave. It is shared as const, so a job that holds it can finish after
// setFolder() has let go of it. Packs are read on the caller's thread and on m_textReaders, and
// kept on m_readers, so TextPack's const methods must bear being called at the same time.
struct ExtrasLibrary::Texts {
    std::optional<TextPack> packs[KindCount];
    QHash<QString, QString> categoryByName;
    QStringList categories;
    std::shared_ptr<const MachineFolders> folders = std::make_shared<const MachineFolders>();
    QStringList files;
    QStringList problems;
};

ExtrasLibrary::ExtrasLibrary(QObject *parent) : QObject(parent)
{
    // One folder read at a time: two reads of one file would both write its index.
    m_readers.setMaxThreadCount(1);
    // One thread here also means that answers are posted in the order in which they were asked
    // for.
    m_textReaders.setMaxThreadCount(1);
}

ExtrasLibrary::~ExtrasLibrary()
{
    ++m_reading; // what is read now is for nobody
    // The jobs use this object's members, so both pools must have finished before the members go.
    m_readers.waitForDone();
    m_textReaders.waitForDone();
}

void ExtrasLibrary::setFolder(const QString &folder)
{
    // The same folder goes on only if nothing was asked for yet: a first call with an empty folder
    // equals the initial m_folder, but still has to lead to textsRead().
    if (folder == m_folder && (m_texts || m_reading > 0))
        return;
    m_folder = folder;
    m_texts.reset();
    m_told.clear(); // another folder's packs: each problem is news again
    const quint64 wanted = ++m_reading;
    if (folder.isEmpty()) {
        m_texts = std::make_shared<const Texts>();
        // Queued, so that the signal comes after setFolder() has returned, as it does for a folder
        // that is read.
        QMetaObject::invokeMethod(this, &ExtrasLibrary::textsRead, Qt::QueuedConnection);
        return;
    }
    m_readers.start([this, folder, wanted] {
        std::shared_ptr<const Texts> texts = read(folder, m_reading, wanted);
        if (!texts)
            return;
        QMetaObject::invokeMethod(this, [this, texts, wanted] {
            if (wanted != m_reading)
                return; // another folder was set meanwhile
            m_texts = texts;
            emit textsRead();
            tell(texts->problems);
        }, Qt::QueuedConnection);
        // Once the texts are in hand: the next start reads these indexes.
        for (const std::optional<TextPack> &pack : texts->packs) {
            if (pack && m_reading == wanted)
                pack->keep();
        }
    });
}

bool ExtrasLibrary::textsReady() const
{
    return m_folder.isEmpty() || m_texts != nullptr;
}

// Runs on the worker. A file that cannot be used adds a problem and the others are still read;
// null means only that a newer request has overtaken this one.
std::shared_ptr<const ExtrasLibrary::Texts> ExtrasLibrary::read(const QString &folder,
                                                               const std::atomic<quint64> &reading, quint64 wanted)
{
    auto texts = std::make_shared<Texts>();
    const Listing listing(folder);
    const auto named = [&](const QString &path, const QString &version) {
        const QString shown = QDir(folder).relativeFilePath(path);
        texts->files << (version.isEmpty() ? shown : QStringLiteral("%1: %2").arg(shown, version));
    };
    struct Wanted {
        Kind kind;
        const char *name;
        bool xml;
    };
    // The order matters: the first pack that opens takes its kind's place, so history.dat is
    // opened only when history.xml is missing or could not be opened.
    for (const Wanted &file : {Wanted{History, "history.xml", true}, Wanted{History, "history.dat", false},
                               Wanted{Notes, "mameinfo.dat", false}, Wanted{Moves, "command.dat", false},
                               Wanted{SetUp, "gameinit.dat", false}}) {
        if (reading != wanted)
            return nullptr;
        const QString path = listing.find(QString::fromLatin1(file.name));
        if (path.isEmpty() || texts->packs[file.kind])
            continue;
        QString problem;
        // The callback lets a long open see that it was overtaken. A problem from such an open
        // goes nowhere, because the number never returns to wanted and a check further on returns
        // null.
        std::optional<TextPack> pack = TextPack::open(path, file.xml, &problem, [&] { return reading != wanted; });
        if (!pack) {
            texts->problems << problem;
            continue;
        }
        const MachineTexts &index = pack->index();
        // A history.dat of other sections (no "$bio") gives nothing either.
        if (index.count() == 0 || (file.kind == History && !file.xml && !index.holds("$bio")))
            texts->problems << QStringLiteral("%1 holds no entries that can be shown").arg(path);
        if (!index.leftOut().isEmpty())
            texts->problems << QStringLiteral("%1 is larger than any real one: %2").arg(path, index.leftOut());
        named(path, file.xml && !index.version().isEmpty() ? QStringLiteral("version ") + index.version()
                                                           : index.version());
        texts->packs[file.kind] = std::move(pack);
    }
    const QString ini = listing.find(QStringLiteral("catver.ini"));
    const qsizetype problemsBefore = texts->problems.size();
    if (!ini.isEmpty()) {
        const SafeFile::Read file = SafeFile::readRegular(ini, CategoryLimit);
        if (!file.ok())
            texts->problems << QStringLiteral("%1 cannot be read: %2").arg(ini, file.problem);
        const Categories::Read read = Categories::parse(file.bytes);
        if (read.junkLines > 0)
            texts->problems << QStringLiteral("%1: %2 lines that name no category were skipped").arg(ini).arg(read.junkLines);
        if (read.leftOut > 0)
            texts->problems << QStringLiteral("%1 is larger than any real one: %2 machines past the first %3 "
                                              "categories, or the first %4 machines, were left out")
                                   .arg(ini)
                                   .arg(read.leftOut)
                                   .arg(Categories::MaxCategories)
                                   .arg(MachineTexts::MaxEntries);
        texts->categoryByName = read.byName;
        // The values come once per machine. Sorting brings equal ones together, since std::unique
        // drops only neighbours: Maze, Shooter, Maze becomes Maze, Maze, Shooter and then Maze,
        // Shooter.
        texts->categories = QStringList(read.byName.cbegin(), read.byName.cend());
        std::sort(texts->categories.begin(), texts->categories.end());
        texts->categories.erase(std::unique(texts->categories.begin(), texts->categories.end()),
                                texts->categories.end());
        if (file.ok())
            named(ini, {});
    }
    // readFolder() is given no way to stop, so this is the last point at which to give up before
    // it.
    if (reading != wanted)
        return nullptr;
    QStringList problems;
    texts->folders = std::make_shared<const MachineFolders>(MachineFolders::readFolder(folder, &problems));
    // What is wrong with catver.ini is told once, above.
    const QString catver = QDir(folder).relativeFilePath(ini);
    // A problem is dropped only when catver.ini was found, something was said of it above, and the
    // text begins with its path relative to the folder.
    for (const QString &problem : std::as_const(problems)) {
        if (ini.isEmpty() || texts->problems.size() == problemsBefore || !problem.startsWith(catver))
            texts->problems << problem;
    }
    return texts;
}

// Gives nothing, and no problem, when there are no texts yet, the pack is absent or the key is
// empty, so callers need not check. A problem already in the list is not added again, as one pack
// may be asked several times for a machine.
QStringList ExtrasLibrary::readEntries(const Texts *texts, int kind, const QString &key, const char *section,
                                       QStringList *problems)
{
    if (!texts || !texts->packs[kind] || key.isEmpty())
        return {};
    QString problem;
    const QStringList read = texts->packs[kind]->read(key, section ? QByteArrayView(section) : QByteArrayView(),
                                                      &problem);
    if (!problem.isEmpty() && !problems->contains(problem))
        *problems << problem;
    return read;
}

QList<ExtrasLibrary::Section> ExtrasLibrary::machineTexts(const QString &name, const QString &parent,
                                                          const QString &parentTitle, const QString &sourceFile)
{
    QStringList problems;
    QList<Section> sections = machineTextsOf(m_texts.get(), name, parent, parentTitle, sourceFile, &problems);
    tell(problems);
    return sections;
}

// The job holds m_texts itself, so a folder set meanwhile cannot take the packs away. done is not
// called at all if the folder was changed; while no texts are there it gets an empty list. The
// posted call also goes through tell(), so context must live in this object's thread, and it must
// exist until the job has posted.
void ExtrasLibrary::readMachineTexts(const QString &name, const QString &parent, const QString &parentTitle,
                                     const QString &sourceFile, QObject *context,
                                     std::function<void(const QList<Section> &)> done)
{
    const quint64 wanted = m_reading;
    m_textReaders.start([this, texts = m_texts, wanted, name, parent, parentTitle, sourceFile, context,
                         done = std::move(done)] {
        if (wanted != m_reading)
            return;
        QStringList problems;
        const QList<Section> sections = machineTextsOf(texts.get(), name, parent, parentTitle, sourceFile, &problems);
        QMetaObject::invokeMethod(context, [this, wanted, sections, problems, done] {
            if (wanted != m_reading)
                return; // read from the folder set before
            done(sections);
            tell(problems);
        }, Qt::QueuedConnection);
    });
}

// Works only on the Texts it is given and collects problems for the caller, which lets it run on
// either thread. The sections come in a fixed order, and one without text is left out.
QList<ExtrasLibrary::Section> ExtrasLibrary::machineTextsOf(const Texts *from, const QString &name,
                                                            const QString &parent, const QString &parentTitle,
                                                            const QString &sourceFile, QStringList *problems)
{
    QList<Section> sections;
    const auto readEntries = [&](int kind, const QString &key, const char *section) {
        return ExtrasLibrary::readEntries(from, kind, key, section, problems);
    };
    const auto add = [&](Kind kind, const char *section, const QString &title) {
        QStringList texts = readEntries(kind, name, section);
        QString shownTitle = title;
        // The parent stands in only when the machine has no entry of its own. Without a
        // parentTitle the heading falls back to the short name: "History of the parent, abc".
        if (texts.isEmpty() && !parent.isEmpty() && parent != name) {
            texts = readEntries(kind, parent, section);
            shownTitle = QStringLiteral("%1 of the parent, %2").arg(title, parentTitle.isEmpty() ? parent : parentTitle);
        }
        if (!texts.isEmpty())
            sections.append({shownTitle, texts.join(QStringLiteral("\n\n"))});
    };
    add(History, "$bio", QStringLiteral("History"));
    add(Notes, "$mame", QStringLiteral("Emulator notes"));
    // Driver notes are looked up by the file name alone: "maker/board.cpp" becomes "board.cpp".
    const QString driver = sourceFile.section(u'/', -1);
    const QStringList driverNotes = readEntries(Notes, driver, "$drv");
    if (!driverNotes.isEmpty())
        sections.append({QStringLiteral("Driver notes (%1)").arg(driver), driverNotes.join(QStringLiteral("\n\n"))});
    add(Moves, nullptr, QStringLiteral("Move list"));
    // Must follow add(Moves) directly, as it looks at the last section. If no move list was added,
    // that section is another one and the title test leaves it alone; a parent's move list begins
    // with the same words and is converted too.
    if (!sections.isEmpty() && sections.constLast().title.startsWith(QStringLiteral("Move list")))
        sections.last().text = DisplayText::moveList(sections.constLast().text);
    add(SetUp, nullptr, QStringLiteral("Set-up notes"));
    return sections;
}

ExtrasLibrary::Section ExtrasLibrary::softwareHistory(const QString &list, const QString &name, const QString &parent,
                                                      const QString &parentTitle)
{
    QStringList problems;
    const auto readEntries = [this, &problems](int kind, const QString &key, const char *section) {
        const QStringList texts = ExtrasLibrary::readEntries(m_texts.get(), kind, key, section, &problems);
        // Told after each read, since the function returns from several places; the exchange
        // leaves the list empty for the next read.
        tell(std::exchange(problems, {}));
        return texts;
    };
    QStringList texts = readEntries(History, MachineTexts::softwareKey(list, name), "$bio");
    if (!texts.isEmpty())
        return {QStringLiteral("History"), texts.join(QStringLiteral("\n\n"))};
    if (parent.isEmpty() || parent == name)
        return {};
    texts = readEntries(History, MachineTexts::softwareKey(list, parent), "$bio");
    if (texts.isEmpty())
        return {};
    return {QStringLiteral("History of the parent, %1").arg(parentTitle.isEmpty() ? parent : parentTitle),
            texts.join(QStringLiteral("\n\n"))};
}

QStringList ExtrasLibrary::filesRead() const
{
    return m_texts ? m_texts->files : QStringList();
}

QString ExtrasLibrary::category(const QString &name) const
{
    return m_texts ? m_texts->categoryByName.value(name) : QString();
}

QHash<QString, QString> ExtrasLibrary::categoryByName() const
{
    return m_texts ? m_texts->categoryByName : QHash<QString, QString>();
}

QStringList ExtrasLibrary::categories() const
{
    return m_texts ? m_texts->categories : QStringList();
}

std::shared_ptr<const MachineFolders> ExtrasLibrary::folders() const
{
    // Not null even before the texts are read: an empty MachineFolders is given then.
    return m_texts ? m_texts->folders : std::make_shared<const MachineFolders>();
}

// Must run on this object's thread, as m_told is used without a lock. Inserting while going
// through the list also drops repeats within it; what is new goes out as one signal.
void ExtrasLibrary::tell(const QStringList &problems)
{
    QStringList news;
    for (const QString &problem : problems) {
        if (!m_told.contains(problem)) {
            m_told.insert(problem);
            news << problem;
        }
    }
    if (!news.isEmpty())
        emit problemFound(news.join(QStringLiteral("; ")));
}
