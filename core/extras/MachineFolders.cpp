/*
 * Turns .ini files into one tree of folders, each holding the ids of its machines. readFolder()
 * finds the files and passes each to add(), which has sectionsOf() parse the lines, makes folders
 * through child() and machine ids through machineId(), and finally lets gather() pass machines up
 * from inner folders to outer ones. Folder and machine ids are indexes into vectors that only
 * grow, so they stay valid as files are added. Machine ids, ratings and the mature list are shared
 * by the files, while the bounds on folders and names count afresh for each.
 */
#include "core/extras/MachineFolders.h"

#include "core/extras/Categories.h"
#include "core/extras/TextLines.h"
#include "core/files/SafeFile.h"

#include <QDir>

#include <algorithm>

namespace {

// Longer names are not a folder anyone wrote by hand.
constexpr int MaxFolderName = 200;

// One section as parsed, before any folder or id exists for it; both kinds of line may occur in
// the same section.
struct Section {
    QString name;
    QStringList machines;                       // bare names, one a line
    QList<std::pair<QString, QString>> valued; // "name=value" lines
};

// A dot rules a name out, so a line such as "pacman.zip" is not taken for a machine.
bool machineName(QStringView name)
{
    return TextLines::plainName(name) && !name.contains(u'.');
}

// These sections make no folder, and since no section is current after their header, the lines
// below them are skipped too.
bool housekeeping(const QString &section)
{
    return section.compare(QLatin1String("FOLDER_SETTINGS"), Qt::CaseInsensitive) == 0
           || section.compare(QLatin1String("ROOT_FOLDER"), Qt::CaseInsensitive) == 0;
}

// The sections that list machines; names past MaxNames are counted in leftOut.
QList<Section> sectionsOf(QByteArrayView bytes, int *leftOut)
{
    // With the byte order mark left in place, a header on the first line would not start with its
    // bracket and would be missed.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QList<Section> sections;
    Section *current = nullptr;
    int names = 0;
    TextLines::forEachLine(bytes, [&](QByteArrayView line, qsizetype, qsizetype) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';'))
            return true;
        if (trimmed.startsWith('[')) {
            // Cleared first, so that the lines under a broken, overlong or skipped header do not
            // fall to the section before it.
            current = nullptr;
            const QString name = trimmed.endsWith(']') ? QString::fromUtf8(trimmed.sliced(1, trimmed.size() - 2)).trimmed()
                                                       : QString();
            if (!name.isEmpty() && name.size() <= MaxFolderName && !housekeeping(name)) {
                sections.append({name, {}, {}});
                // Appending may move the list's elements, so the pointer is taken anew after each
                // append, and nothing is appended between headers.
                current = &sections.last();
            }
            return true;
        }
        if (!current)
            return true;
        // Only accepted names count towards the bound. Past it, each further line with content
        // inside a section counts as left out, whether or not its name would have been accepted.
        if (names >= MachineFolders::MaxNames) {
            ++*leftOut;
            return true;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (equals < 0) {
            const QString name = QString::fromUtf8(trimmed);
            if (machineName(name)) {
                current->machines.append(name);
                ++names;
            }
            return true;
        }
        const QString name = QString::fromUtf8(trimmed.first(equals)).trimmed();
        const QString value = QString::fromUtf8(trimmed.sliced(equals + 1)).trimmed();
        if (machineName(name) && !value.isEmpty() && value.size() <= MaxFolderName) {
            current->valued.append({name, value});
            ++names;
        }
        return true;
    });
    // A section with no accepted line is dropped, so an empty result tells add() that the file has
    // nothing usable.
    sections.removeIf([](const Section &s) { return s.machines.isEmpty() && s.valued.isEmpty(); });
    return sections;
}

// "90 to 100 (Best)" gives 90; -1 for a name without a leading number.
int leadingNumber(const QString &name)
{
    // Six digits at most keep toInt() from overflowing, and the test against 128 refuses the
    // digits of other scripts, which isDigit() accepts.
    qsizetype digits = 0;
    while (digits < name.size() && digits < 6 && name[digits].isDigit() && name[digits].unicode() < 128)
        ++digits;
    return digits > 0 ? name.first(digits).toInt() : -1;
}

} // namespace

// Finds or makes the folder of this name in the parent, so a section or value that comes up again
// adds to the same folder. A file's own folder has the parent -1.
int MachineFolders::child(int parent, const QString &name)
{
    const auto found = m_byName.constFind({parent, name});
    if (found != m_byName.cend())
        return *found;
    const int id = count();
    m_folders.push_back({name, parent, {}, {}});
    if (parent >= 0)
        m_folders[size_t(parent)].children.append(id);
    m_byName.insert({parent, name}, id);
    return id;
}

// The same name gets the same id in whichever file it stands, which lets gather() remove
// duplicates by comparing numbers.
int MachineFolders::machineId(const QString &name)
{
    const auto found = m_ids.constFind(name);
    if (found != m_ids.cend())
        return *found;
    m_names.append(name);
    m_ids.insert(name, int(m_names.size() - 1));
    return int(m_names.size() - 1);
}

QString MachineFolders::add(const QString &fileName, QByteArrayView bytes)
{
    if (bytes.size() > MaxFileSize)
        return QStringLiteral("larger than any real one (over %1 MiB), not read").arg(MaxFileSize >> 20);
    int leftOut = 0;
    const QList<Section> sections = sectionsOf(bytes, &leftOut);
    // Tested before anything is changed. A file name already present is refused as well, or
    // child() would merge the second file into the first.
    if (sections.isEmpty() || m_byName.contains({-1, fileName}))
        return QStringLiteral("no folders in it");
    const int first = count();
    const int top = child(-1, fileName);
    m_files.append(top);
    // The comparison is exact; readFolder() passes names in lower case, so the letter case on disk
    // does not matter there.
    const bool rated = fileName == QLatin1String("bestgames.ini");
    // A folder past the bound is not made; its machines are left out.
    const auto under = [&](int parent, const QString &name) {
        // A folder that exists can still be used once the bound is reached; only new ones are
        // refused. The file's own folder counts towards the bound, and a parent of -1 passes the
        // refusal on.
        return parent < 0 || (count() - first >= MaxFolders && !m_byName.contains({parent, name})) ? -1
                                                                                                 : child(parent, name);
    };
    for (const Section &section : sections) {
        const int folder = under(top, section.name);
        if (folder < 0) {
            leftOut += int(section.machines.size() + section.valued.size());
            continue;
        }
        const int rating = rated ? leadingNumber(section.name) : -1;
        for (const QString &name : section.machines) {
            const int id = machineId(name);
            // The folder is reached by its id each time, since making another folder may move the
            // whole vector.
            m_folders[size_t(folder)].machines.push_back(id);
            // When a machine stands in several rated sections, the first rating is kept.
            if (rating >= 0 && !m_ratings.contains(name))
                m_ratings.insert(name, rating);
        }
        for (const auto &[name, given] : section.valued) {
            const int id = machineId(name);
            QString value = given;
            // Marked mature: one folder of its own, never a second category.
            if (value.endsWith(Categories::MatureMark, Qt::CaseInsensitive)) {
                value = value.chopped(Categories::MatureMark.size()).trimmed();
                const int mature = under(top, QStringLiteral("Mature"));
                if (mature >= 0) {
                    m_folders[size_t(mature)].machines.push_back(id);
                    m_mature.push_back(id);
                }
            }
            if (value.isEmpty())
                continue;
            // Only the first separator splits: "Maze / Digging" gives Digging inside Maze, and
            // anything after a second separator stays in the inner name.
            const qsizetype slash = value.indexOf(QLatin1String(" / "));
            const QString outer = slash > 0 ? value.first(slash).trimmed() : value;
            const QString inner = slash > 0 ? value.sliced(slash + 3).trimmed() : QString();
            // The machine goes into the deepest folder only; gather() adds it to the outer ones
            // later.
            int at = under(folder, outer);
            if (at >= 0 && !inner.isEmpty())
                at = under(at, inner);
            if (at < 0)
                ++leftOut;
            else
                m_folders[size_t(at)].machines.push_back(id);
        }
        // Folders made from values come in the order machines name them: by name, to be found.
        if (!section.valued.empty())
            sortByName(folder);
    }
    // Has to wait until all sections are in, as it copies the machines held at that moment.
    gather(top);
    // Several lines or files may mark the same machine, so the shared list is made unique again
    // after each file.
    std::sort(m_mature.begin(), m_mature.end());
    m_mature.erase(std::unique(m_mature.begin(), m_mature.end()), m_mature.end());
    if (leftOut > 0)
        return QStringLiteral("larger than any real one: %1 names past the first %2 folders or %3 names were left out")
            .arg(leftOut)
            .arg(MaxFolders)
            .arg(MaxNames);
    return {};
}

void MachineFolders::sortByName(int id)
{
    QList<int> &children = m_folders[size_t(id)].children;
    // Only the ids in the child lists are reordered; the folders stay where they are, so ids and
    // m_byName remain right.
    std::sort(children.begin(), children.end(), [this](int a, int b) {
        return m_folders[size_t(a)].name.compare(m_folders[size_t(b)].name, Qt::CaseInsensitive) < 0;
    });
    for (const int inside : children)
        sortByName(inside);
}

void MachineFolders::gather(int id)
{
    const QList<int> children = m_folders[size_t(id)].children;
    std::vector<int> &machines = m_folders[size_t(id)].machines;
    for (const int inside : children) {
        // The inner folder is completed first, so its list already covers everything below it.
        // With 7 in Maze and 3 and 7 in Digging inside it, Maze ends up with 3 and 7.
        gather(inside);
        const std::vector<int> &theirs = m_folders[size_t(inside)].machines;
        machines.insert(machines.end(), theirs.begin(), theirs.end());
    }
    std::sort(machines.begin(), machines.end());
    machines.erase(std::unique(machines.begin(), machines.end()), machines.end());
}

MachineFolders MachineFolders::readFolder(const QString &folder, QStringList *problems)
{
    MachineFolders folders;
    QStringList places{folder};
    for (const QString &sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (sub.toLower() == QLatin1String("folders")) {
            // Only the first match by name is used, should several differ in letter case alone.
            places << folder + u'/' + sub;
            break;
        }
    }
    QSet<QString> seen;
    for (const QString &in : std::as_const(places)) {
        // FIFOs and broken links too: one in a file's place is reported.
        for (const QString &name : QDir(in).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString lower = name.toLower();
            if (!lower.endsWith(QLatin1String(".ini")) || seen.contains(lower))
                continue;
            const QString shown = QDir(folder).relativeFilePath(in + u'/' + name);
            // Tested after the duplicate check, so a repeated name does not count. One more
            // distinct file ends the reading, and what was read so far is returned.
            if (seen.size() >= MaxFiles) {
                problems->append(QStringLiteral("%1: more than %2 .ini files, not read").arg(shown).arg(MaxFiles));
                return folders;
            }
            // Noted before the reading, so even an unreadable file hides one of the same name in
            // the second place.
            seen.insert(lower);
            const SafeFile::Read file = SafeFile::readRegular(in + u'/' + name, MaxFileSize);
            if (!file.ok()) {
                problems->append(QStringLiteral("%1 cannot be read: %2").arg(shown, file.problem));
                continue;
            }
            const QString problem = folders.add(lower, file.bytes);
            if (!problem.isEmpty())
                problems->append(QStringLiteral("%1: %2").arg(shown, problem));
        }
    }
    return folders;
}

// Starts at -1, the parent of the files' folders, and goes down one name at a time. The letter
// case must match, and an empty path gives -1.
int MachineFolders::find(const QStringList &path) const
{
    int at = -1;
    for (const QString &name : path) {
        const auto found = m_byName.constFind({at, name});
        if (found == m_byName.cend())
            return -1;
        at = *found;
    }
    return at;
}

QStringList MachineFolders::path(int id) const
{
    QStringList names;
    // A folder is made after its parent and so has the higher id, which means the climb must end.
    // An id out of range gives an empty path.
    for (int at = id; at >= 0 && at < count(); at = m_folders[size_t(at)].parent)
        names.prepend(m_folders[size_t(at)].name);
    return names;
}

// No walk through the inner folders is needed, as gather() has already merged their machines into
// this one. An unknown id gives an empty set.
QSet<QString> MachineFolders::members(int id) const
{
    QSet<QString> names;
    if (id < 0 || id >= count())
        return names;
    names.reserve(qsizetype(m_folders[size_t(id)].machines.size()));
    for (const int machine : m_folders[size_t(id)].machines)
        names.insert(m_names[machine]);
    return names;
}

QSet<QString> MachineFolders::mature() const
{
    QSet<QString> names;
    names.reserve(qsizetype(m_mature.size()));
    for (const int machine : m_mature)
        names.insert(m_names[machine]);
    return names;
}
