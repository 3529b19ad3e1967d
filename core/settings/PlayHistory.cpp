/*
 * Keeps the favourites and the play counts in memory and mirrors each in a text file. A change
 * goes into memory and into a store of unsaved changes, then a save is requested from that file's
 * LockedSave. The save's callback reads the file again, applies the unsaved changes to it, takes
 * the result as the new memory and writes it out. Unsaved changes are dropped once the write
 * reports success, so a failed one is tried again with the next save. A file that is unreadable at
 * start is marked blocked, and its changes then stay in memory only.
 */
#include "core/settings/PlayHistory.h"

#include "core/files/LockedSave.h"
#include "core/files/HistoryFile.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray FavouritesHeader = "# Quarnel favourites 1";
const QByteArray PlayedHeader = "# Quarnel games played 1";
constexpr qint64 FileLimit = qint64(8) << 20;

// The lines of one of our files, or why it is damaged: the first bad line's
// number and what is wrong with it. Lines that can be read are kept either way.
struct Lines {
    QStringList lines;
    int badLine = 0;
    QString problem;

    // Only the first call has an effect. A badLine of 0 means that nothing is wrong, so line
    // numbers must start at 1.
    void fail(int line, const QString &what)
    {
        if (badLine == 0) {
            badLine = line;
            problem = what;
        }
    }
};

Lines splitLines(const QByteArray &bytes, const QByteArray &header)
{
    Lines result;
    QList<QByteArray> raw = bytes.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray line = raw[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // A wrong header is noted, but the line then goes on as content: a file whose header was
        // lost keeps its first entry.
        if (i == 0) {
            if (line != header)
                result.fail(1, QStringLiteral("it does not begin with \"%1\"").arg(QString::fromLatin1(header)));
            else
                continue;
        }
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(line);
        if (decoder.hasError()) {
            result.fail(i + 1, QStringLiteral("it is not UTF-8 text"));
            continue;
        }
        result.lines << text;
    }
    return result;
}

// A name the emulator could know: no white space around or inside it.
bool plausibleName(const QString &name)
{
    return !name.isEmpty() && std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace(); });
}

// Renames a damaged file aside, never over an earlier damaged copy.
QString keepAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    // exists() follows links and is false for a dangling one, so the link itself is checked too.
    // Otherwise such a name would pass for a free one.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

// One more play, or the plays kept from a damaged file, added to the history.
void addPlay(QHash<QString, PlayHistory::Play> &plays, const PlayHistory::Play &more)
{
    // A name not seen before gets a new entry with count 0 and no valid time, so its time is taken
    // from `more` instead of being compared. For a known game the later time stays and the counts
    // add up: 3 plays and 1 more give 4.
    PlayHistory::Play &play = plays[more.name];
    play.name = more.name;
    play.last = play.count > 0 ? std::max(play.last, more.last) : more.last;
    play.count += more.count;
}

} // namespace

// Both LockedSave objects must exist before the files are read, because a damaged file makes the
// read functions request a save. Their callbacks hold `this`, so the object must stay where it was
// built.
PlayHistory::PlayHistory(const QString &folder, Reporter report)
    : m_folder(folder),
      m_report(std::move(report)),
      m_favouritesSave(std::make_unique<LockedSave>(
          folder, [this] { return HistoryFile::writeProblem(m_folder); }, [this](const QString &problem) { writeFavourites(problem); })),
      m_playedSave(std::make_unique<LockedSave>(
          folder, [this] { return HistoryFile::writeProblem(m_folder); }, [this](const QString &problem) { writePlayed(problem); }))
{
    // A config folder that others could have written is not read: start-up
    // said why, and a save says it again.
    if (m_folder == Platform::configDir() && !Platform::checkConfigDir(nullptr))
        return;
    readFavourites();
    readPlayed();
}

// The saves are finished in the body, while the members their callbacks use are still there. A
// problem can still be reported at this point, so what m_report refers to must outlive this
// object.
PlayHistory::~PlayHistory()
{
    m_changedLater = nullptr; // the owner may be going too
    // What still waits for another Quarnel's lock is saved before quitting.
    m_favouritesSave->finish();
    m_playedSave->finish();
}

bool PlayHistory::savePending() const
{
    return m_favouritesSave->waiting() || m_playedSave->waiting();
}

QString PlayHistory::favouritesFile() const
{
    return m_folder + QStringLiteral("/favourites.txt");
}

QString PlayHistory::playedFile() const
{
    return m_folder + QStringLiteral("/played.txt");
}

namespace {

// Reads one of our files: Missing when there is none yet, Unreadable (and
// why) when it cannot be read.
enum class FileRead { Missing, Read, Unreadable };
FileRead readOwnFile(const QString &path, const QByteArray &header, Lines &lines, QString *problem)
{
    const QFileInfo info(path);
    // A dangling link does not count as missing. It goes on to SafeFile::readRegular, so it is not
    // mistaken for a file that was never made.
    if (!info.exists() && !info.isSymLink())
        return FileRead::Missing;
    const SafeFile::Read read = SafeFile::readRegular(path, FileLimit);
    if (!read.ok()) {
        *problem = read.problem;
        return FileRead::Unreadable;
    }
    // Read is returned even when lines were bad. The callers must look at badLine after adding
    // their own checks.
    lines = splitLines(read.bytes, header);
    return FileRead::Read;
}

void reportUnreadable(const QString &path, const QString &what, const QString &problem,
                      const PlayHistory::Reporter &report)
{
    report(QStringLiteral("Your %1 file %2 cannot be read: %3. Your %1 start empty and are "
                          "not saved until the file is mended or removed.")
               .arg(what, path, problem));
}

void reportDamage(const QString &path, const QString &what, const Lines &lines, int kept,
                  const PlayHistory::Reporter &report)
{
    // Moved first, so that the message can name the copy. After a successful move nothing is left
    // at the path, and the next load finds the file Missing: what was kept then exists only in the
    // caller's memory until it is written.
    const QString aside = keepAside(path);
    report(QStringLiteral("Your %1 file %2 is damaged (line %3: %4). %5 %6 entries could still be "
                                   "read and are kept.")
                        .arg(what, path)
                        .arg(lines.badLine)
                        .arg(lines.problem,
                             aside.isEmpty() ? QStringLiteral("It could not be moved aside.")
                                             : QStringLiteral("It was kept as %1.").arg(aside))
                        .arg(kept));
}

} // namespace

// `names` is emptied first, so it is empty after Missing and Unreadable. Although const, this can
// rename the file on disk and call the Reporter when it finds damage.
PlayHistory::Outcome PlayHistory::loadFavourites(QSet<QString> &names, QString *problem) const
{
    names.clear();
    Lines lines;
    switch (readOwnFile(favouritesFile(), FavouritesHeader, lines, problem)) {
    case FileRead::Missing: return Outcome::Missing;
    case FileRead::Unreadable: return Outcome::Unreadable;
    case FileRead::Read: break;
    }
    for (int i = 0; i < lines.lines.size(); ++i) {
        const QString &name = lines.lines[i];
        if (plausibleName(name))
            names.insert(name);
        else
            lines.fail(i + 2, QStringLiteral("\"%1\" is not a game name").arg(name));
    }
    if (!lines.badLine)
        return Outcome::Read;
    reportDamage(favouritesFile(), QStringLiteral("favourites"), lines, int(names.size()), m_report);
    return Outcome::Damaged;
}

PlayHistory::Outcome PlayHistory::loadPlayed(QHash<QString, Play> &plays, QString *problem) const
{
    plays.clear();
    Lines lines;
    switch (readOwnFile(playedFile(), PlayedHeader, lines, problem)) {
    case FileRead::Missing: return Outcome::Missing;
    case FileRead::Unreadable: return Outcome::Unreadable;
    case FileRead::Read: break;
    }
    for (int i = 0; i < lines.lines.size(); ++i) {
        const QStringList fields = lines.lines[i].split(u'\t');
        Play play;
        bool countOk = false;
        if (fields.size() == 3) {
            play.name = fields[0];
            play.last = QDateTime::fromString(fields[1], Qt::ISODateWithMs);
            play.count = fields[2].toInt(&countOk);
        }
        // A count that is not a number or does not fit an int leaves countOk false. Counts below 1
        // are refused as well, which addPlay relies on: it takes a count of 0 to mean a game not
        // seen before.
        if (fields.size() != 3 || !plausibleName(play.name) || !play.last.isValid() || !countOk
            || play.count < 1) {
            lines.fail(i + 2, QStringLiteral("expected a name, a time and a count separated by tabs"));
            continue;
        }
        play.last = play.last.toUTC();
        // When a name stands on several lines the last one wins; their counts are not added.
        plays.insert(play.name, play);
    }
    if (!lines.badLine)
        return Outcome::Read;
    reportDamage(playedFile(), QStringLiteral("recently played"), lines, int(plays.size()), m_report);
    return Outcome::Damaged;
}

void PlayHistory::readFavourites()
{
    QString problem;
    switch (loadFavourites(m_favourites, &problem)) {
    case Outcome::Unreadable:
        // Stays set for the rest of the run: writeFavourites returns early on it, so the file that
        // could not be read is not replaced by a nearly empty one.
        m_favouritesState.blocked = true;
        reportUnreadable(favouritesFile(), QStringLiteral("favourites"), problem, m_report);
        break;
    case Outcome::Damaged:
        // What could be read is written back clean, beside anything written since.
        for (const QString &name : std::as_const(m_favourites))
            m_unsavedFavourites.insert(name, true);
        m_favouritesSave->request();
        break;
    default:
        break;
    }
}

void PlayHistory::readPlayed()
{
    QString problem;
    switch (loadPlayed(m_plays, &problem)) {
    case Outcome::Unreadable:
        m_playedState.blocked = true;
        reportUnreadable(playedFile(), QStringLiteral("recently played"), problem, m_report);
        break;
    case Outcome::Damaged:
        // The kept totals are queued as if they were new plays. With the damaged file moved aside,
        // the save starts from an empty history, so a game kept with 5 plays comes out as 0 + 5 =
        // 5.
        m_unsavedPlays = m_plays.values();
        m_playedSave->request();
        break;
    default:
        break;
    }
}

void PlayHistory::setFavourite(const QString &name, bool favourite)
{
    // Setting what is already set ends here, so it causes no save.
    if (name.isEmpty() || isFavourite(name) == favourite)
        return;
    if (favourite)
        m_favourites.insert(name);
    else
        m_favourites.remove(name);
    // A removal is stored as false and not just forgotten, because the name may still be in the
    // file read at the save. Each name has one entry, so adding and then removing it before a save
    // leaves only the removal.
    m_unsavedFavourites.insert(name, favourite);
    m_favouritesSave->request();
}

void PlayHistory::recordPlay(const QString &name, const QDateTime &when)
{
    if (name.isEmpty())
        return;
    // Queued as one play and not as a new total, so that plays from two Quarnels add up. If 5 were
    // read at start and the file now says 7, one play here is saved as 8, not 6.
    const Play play{name, when.toUTC(), 1};
    addPlay(m_plays, play);
    m_unsavedPlays.append(play);
    // Requested last, because the save can run at once and must find the play already queued.
    m_playedSave->request();
}

QList<PlayHistory::Play> PlayHistory::recent(int limit) const
{
    QList<Play> plays = m_plays.values();
    // Games with the same time are ordered by name. The hash has no fixed order, so the list could
    // otherwise differ between calls.
    std::sort(plays.begin(), plays.end(), [](const Play &a, const Play &b) {
        return a.last != b.last ? a.last > b.last : a.name < b.name;
    });
    if (plays.size() > limit)
        plays.resize(limit);
    return plays;
}

void PlayHistory::writeFavourites(QString problem)
{
    bool changed = false;
    if (m_favouritesState.blocked) {
        m_unsavedFavourites.clear(); // kept in memory only, as the box said
        return;
    }
    // With a problem already given, the file is not read again and memory stays as it is. The text
    // is handed on to HistoryFile::write, as is the one from a failed read here.
    if (problem.isEmpty()) {
        QSet<QString> names;
        // Missing is treated as an empty file: if it was removed meanwhile, only the unsaved
        // changes make up the new set.
        if (loadFavourites(names, &problem) != Outcome::Unreadable) {
            for (auto it = m_unsavedFavourites.cbegin(); it != m_unsavedFavourites.cend(); ++it) {
                if (it.value())
                    names.insert(it.key());
                else
                    names.remove(it.key());
            }
            // Memory already holds this run's own changes, so a difference comes from the file.
            // With a and b in memory, b unsaved, and a and c on disk, the result is a, b and c,
            // and the owner is told.
            changed = names != m_favourites;
            m_favourites = names;
        }
    }
    QStringList names(m_favourites.cbegin(), m_favourites.cend());
    // A set has no fixed order; sorting makes the same favourites give the same bytes.
    names.sort();
    QByteArray bytes = FavouritesHeader + '\n';
    for (const QString &name : std::as_const(names))
        bytes += name.toUtf8() + '\n';
    if (HistoryFile::write(favouritesFile(), bytes, m_favouritesState, problem, m_report))
        m_unsavedFavourites.clear();
    // Called last, when memory and the unsaved changes are settled, so the callback sees the
    // merged favourites. The destructor clears it, hence the check.
    if (changed && m_changedLater)
        m_changedLater();
}

void PlayHistory::writePlayed(QString problem)
{
    bool changed = false;
    if (m_playedState.blocked) {
        m_unsavedPlays.clear();
        return;
    }
    if (problem.isEmpty()) {
        QHash<QString, Play> plays;
        if (loadPlayed(plays, &problem) != Outcome::Unreadable) {
            // The unsaved plays go on top of the counts just read, not on those in m_plays, which
            // already include them and would count them twice.
            for (const Play &play : std::as_const(m_unsavedPlays))
                addPlay(plays, play);
            changed = plays != m_plays;
            m_plays = plays;
        }
    }
    // Every game ever played is kept, so that its count survives leaving the recent list.
    QList<Play> plays = recent(int(m_plays.size()));
    QByteArray bytes = PlayedHeader + '\n';
    for (const Play &play : std::as_const(plays)) {
        bytes += play.name.toUtf8() + '\t' + play.last.toString(Qt::ISODateWithMs).toUtf8() + '\t'
                 + QByteArray::number(play.count) + '\n';
    }
    // Until this returns true the plays stay queued, and the next save adds them again to a
    // freshly read file.
    if (HistoryFile::write(playedFile(), bytes, m_playedState, problem, m_report))
        m_unsavedPlays.clear();
    if (changed && m_changedLater)
        m_changedLater();
}
