/*
 * Keeps favourite software and play counts in two tab-separated text files, with a copy of each in
 * memory. A change goes into the memory copy and into a set of unsaved changes, then asks a
 * LockedSave for a write. The write functions load the file again, apply the unsaved changes to
 * what it holds now, and write the whole result, so that entries added to the file by others are
 * kept. A file that cannot be read at the start blocks saving of its half, while a damaged one is
 * moved aside and its good lines are written back.
 */
#include "core/software/SoftwareHistory.h"

#include "core/files/LockedSave.h"
#include "core/files/HistoryFile.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"
#include "core/software/SoftwareList.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

const QByteArray FavouritesHeader = "# Quarnel software favourites 1";
const QByteArray PlayedHeader = "# Quarnel software played 1";
// 8 MiB, or 8388608 bytes; load reports a file that readRegular turns down as unreadable.
constexpr qint64 FileLimit = qint64(8) << 20;

// Tries .damaged, then .damaged2, .damaged3 and so on until a name is free, so earlier copies are
// kept. A broken link counts as taken, though exists() is false for it. Returns an empty string
// when the rename fails.
QString keepAside(const QString &path)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = path + QStringLiteral(".damaged%1").arg(n);
    return QFile::rename(path, aside) ? aside : QString();
}

// A title is one line of one field.
QString oneField(QString text)
{
    text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    return text;
}

QString whatOf(bool plays)
{
    return plays ? QStringLiteral("software played") : QStringLiteral("software favourites");
}

// One more play, or the plays kept from a damaged file, added to the history;
// the newest play's title stays.
void addPlay(QHash<QString, SoftwareHistory::Entry> &plays, const SoftwareHistory::Entry &more)
{
    SoftwareHistory::Entry &play = plays[more.key()];
    const int count = play.count;
    if (count == 0 || more.last >= play.last) {
        const QDateTime last = count > 0 ? std::max(play.last, more.last) : more.last;
        play = more;
        play.last = last;
    }
    play.count = count + more.count;
}

} // namespace

SoftwareHistory::SoftwareHistory(const QString &folder, Reporter report)
    : m_folder(folder),
      m_report(std::move(report)),
      m_favouritesSave(std::make_unique<LockedSave>(
          folder, [this] { return HistoryFile::writeProblem(m_folder); }, [this](const QString &problem) { writeFavourites(problem); })),
      m_playedSave(std::make_unique<LockedSave>(
          folder, [this] { return HistoryFile::writeProblem(m_folder); }, [this](const QString &problem) { writePlayed(problem); }))
{
    // Read only after both LockedSaves exist, since a damaged file makes read() request a save.
    read(false, m_favouritesState);
    read(true, m_playedState);
}

SoftwareHistory::~SoftwareHistory()
{
    m_changedLater = nullptr; // the owner may be going too
    m_favouritesSave->finish();
    m_playedSave->finish();
}

bool SoftwareHistory::savePending() const
{
    return m_favouritesSave->waiting() || m_playedSave->waiting();
}

QString SoftwareHistory::favouritesFile() const
{
    return m_folder + QStringLiteral("/software-favourites.txt");
}

QString SoftwareHistory::playedFile() const
{
    return m_folder + QStringLiteral("/software-played.txt");
}

// Fills into with the lines that can be read, even when the outcome is Damaged; after Missing or
// Unreadable it is empty. Although const, it acts on the disk: a damaged file is renamed and
// reported here, so the next load of that path usually finds none. An empty file has no bad line
// and counts as Read.
SoftwareHistory::Outcome SoftwareHistory::load(bool plays, QHash<QString, Entry> &into, QString *problem) const
{
    into.clear();
    const QString path = plays ? playedFile() : favouritesFile();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return Outcome::Missing;
    const SafeFile::Read file = SafeFile::readRegular(path, FileLimit);
    if (!file.ok()) {
        *problem = file.problem;
        return Outcome::Unreadable;
    }
    const QByteArray &header = plays ? PlayedHeader : FavouritesHeader;
    int badLine = 0;
    QString damage;
    // Only the first fault is kept for the report; reading goes on so that later good lines are
    // saved.
    const auto fail = [&](int line, const QString &why) {
        if (badLine == 0) {
            badLine = line;
            damage = why;
        }
    };
    QList<QByteArray> lines = file.bytes.split('\n');
    // A file ending in a line break splits into one empty piece too many. An empty line elsewhere
    // does count as damage.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // A first line that is not the header is still tried as an entry, so a file that merely
        // lost its header keeps its first entry.
        if (i == 0) {
            if (line != header)
                fail(1, QStringLiteral("it does not begin with \"%1\"").arg(QString::fromLatin1(header)));
            else
                continue;
        }
        // A new decoder for each line confines bad UTF-8 to the line it is in.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(line);
        if (decoder.hasError()) {
            fail(i + 1, QStringLiteral("it is not UTF-8 text"));
            continue;
        }
        const QStringList fields = text.split(u'\t');
        Entry entry;
        bool ok = fields.size() == (plays ? 6 : 4);
        if (ok) {
            entry.system = fields[0];
            entry.list = fields[1];
            entry.software = fields[2];
            entry.title = fields[3];
            ok = SoftwareNames::isPlain(entry.system) && SoftwareNames::isPlain(entry.list)
                 && SoftwareNames::isPlain(entry.software);
        }
        // Times are turned to UTC, as recordPlay does. A count below 1 is damage, because addPlay
        // takes 0 to mean a new entry.
        if (ok && plays) {
            entry.last = QDateTime::fromString(fields[4], Qt::ISODateWithMs);
            entry.count = fields[5].toInt(&ok);
            ok = ok && entry.last.isValid() && entry.count >= 1;
            entry.last = entry.last.toUTC();
        }
        if (!ok) {
            fail(i + 1, plays ? QStringLiteral("expected a system, a list, a software, a title, a time and a count "
                                               "separated by tabs")
                              : QStringLiteral("expected a system, a list, a software and a title separated by tabs"));
            continue;
        }
        // If a key occurs twice, the later line replaces the earlier one; counts are not added up.
        into.insert(entry.key(), entry);
    }
    if (!badLine)
        return Outcome::Read;
    const QString aside = keepAside(path);
    m_report(QStringLiteral("Your %1 file %2 is damaged (line %3: %4). %5 %6 entries could still be read "
                            "and are kept.")
                 .arg(whatOf(plays), path)
                 .arg(badLine)
                 .arg(damage, aside.isEmpty() ? QStringLiteral("It could not be moved aside.")
                                              : QStringLiteral("It was kept as %1.").arg(aside))
                 .arg(into.size()));
    return Outcome::Damaged;
}

// Called from the constructor for each file. Missing and Read need nothing further, as load has
// already filled the memory copy.
void SoftwareHistory::read(bool plays, FileState &state)
{
    QString problem;
    QHash<QString, Entry> &into = plays ? m_plays : m_favourites;
    switch (load(plays, into, &problem)) {
    case Outcome::Unreadable:
        state.blocked = true;
        m_report(QStringLiteral("Your %1 file %2 cannot be read: %3. It starts empty and is not saved until "
                                "the file is mended or removed.")
                     .arg(whatOf(plays), plays ? playedFile() : favouritesFile(), problem));
        break;
    case Outcome::Damaged:
        // What could be read is written back clean, beside anything written since.
        if (plays) {
            // Once the damaged file is moved aside, writePlayed finds nothing at its path and
            // builds the file from the unsaved plays alone; entries not queued here would vanish
            // with the first save.
            m_unsavedPlays = m_plays.values();
            m_playedSave->request();
        } else {
            for (const Entry &entry : std::as_const(m_favourites))
                m_unsavedFavourites.insert(entry.key(), entry);
            m_favouritesSave->request();
        }
        break;
    default:
        break;
    }
}

void SoftwareHistory::setFavourite(const Entry &entry, bool favourite)
{
    if (entry.software.isEmpty() || isFavourite(entry.key()) == favourite)
        return;
    if (favourite) {
        // The favourites file has no time or count, so both are cleared to match what load gives
        // back. Otherwise an entry could differ from its saved form when writeFavourites compares
        // the two.
        Entry kept = entry;
        kept.last = {};
        kept.count = 0;
        m_favourites.insert(entry.key(), kept);
        m_unsavedFavourites.insert(entry.key(), kept);
    } else {
        m_favourites.remove(entry.key());
        // An empty value stands for a removal. There is one change per key, so adding and then
        // removing a favourite before a save leaves just the removal.
        m_unsavedFavourites.insert(entry.key(), std::nullopt);
    }
    m_favouritesSave->request();
}

// Queued as a single play, not as the new total, so it can be added to whatever the file holds by
// then: if the file says 7 and two plays are waiting, 9 is written.
void SoftwareHistory::recordPlay(const Entry &entry, const QDateTime &when)
{
    if (entry.software.isEmpty())
        return;
    Entry play = entry;
    play.last = when.toUTC();
    play.count = 1;
    addPlay(m_plays, play);
    m_unsavedPlays.append(play);
    m_playedSave->request();
}

// Newest first; equal times are ordered by key, so the order does not depend on the hash.
QList<SoftwareHistory::Entry> SoftwareHistory::recent(int limit) const
{
    QList<Entry> plays = m_plays.values();
    std::sort(plays.begin(), plays.end(), [](const Entry &a, const Entry &b) {
        return a.last != b.last ? a.last > b.last : a.key() < b.key();
    });
    if (plays.size() > limit)
        plays.resize(limit);
    return plays;
}

// A problem passed in skips the merge, and one found by load leaves m_favourites as it was; either
// is handed on to HistoryFile::write. A file removed in the meantime counts as empty, so only the
// unsaved changes remain.
void SoftwareHistory::writeFavourites(QString problem)
{
    bool changed = false;
    if (m_favouritesState.blocked) {
        m_unsavedFavourites.clear(); // kept in memory only, as the box said
        return;
    }
    if (problem.isEmpty()) {
        QHash<QString, Entry> entries;
        if (load(false, entries, &problem) != Outcome::Unreadable) {
            for (auto it = m_unsavedFavourites.cbegin(); it != m_unsavedFavourites.cend(); ++it) {
                if (it.value())
                    entries.insert(it.key(), *it.value());
                else
                    entries.remove(it.key());
            }
            // True when the merge brought in something memory did not have, which is what the
            // owner has to be told about.
            changed = entries != m_favourites;
            m_favourites = entries;
        }
    }
    QList<Entry> entries = m_favourites.values();
    // Sorted by key, so the same favourites give the same bytes whatever the hash order.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key() < b.key(); });
    QByteArray bytes = FavouritesHeader + '\n';
    for (const Entry &e : std::as_const(entries))
        bytes += (e.system + u'\t' + e.list + u'\t' + e.software + u'\t' + oneField(e.title)).toUtf8() + '\n';
    // Cleared only when the write reports success; otherwise the changes wait for the next save.
    if (HistoryFile::write(favouritesFile(), bytes, m_favouritesState, problem, m_report))
        m_unsavedFavourites.clear();
    if (changed && m_changedLater)
        m_changedLater();
}

void SoftwareHistory::writePlayed(QString problem)
{
    bool changed = false;
    if (m_playedState.blocked) {
        m_unsavedPlays.clear();
        return;
    }
    if (problem.isEmpty()) {
        QHash<QString, Entry> plays;
        // Starts from the file's counts and adds only the waiting plays. Adding m_plays instead
        // would count earlier, already saved plays a second time.
        if (load(true, plays, &problem) != Outcome::Unreadable) {
            for (const Entry &play : std::as_const(m_unsavedPlays))
                addPlay(plays, play);
            changed = plays != m_plays;
            m_plays = plays;
        }
    }
    // Asking for as many as there are gives all plays in recent()'s order, so the file is written
    // newest first.
    const QList<Entry> plays = recent(int(m_plays.size()));
    QByteArray bytes = PlayedHeader + '\n';
    for (const Entry &e : plays) {
        bytes += (e.system + u'\t' + e.list + u'\t' + e.software + u'\t' + oneField(e.title) + u'\t'
                  + e.last.toString(Qt::ISODateWithMs) + u'\t' + QString::number(e.count))
                     .toUtf8()
                 + '\n';
    }
    // Plays add up, so a batch left here after a successful write would be counted again by the
    // next one.
    if (HistoryFile::write(playedFile(), bytes, m_playedState, problem, m_report))
        m_unsavedPlays.clear();
    // Called last, when memory and the unsaved plays are already up to date.
    if (changed && m_changedLater)
        m_changedLater();
}
