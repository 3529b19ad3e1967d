#pragma once

#include "core/files/HistoryFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LockedSave;

// Software started and software marked as a favourite, each as "system +
// software", kept in files of their own beside favourites.txt and played.txt:
// software-played.txt and software-favourites.txt. Those two keep their
// format, so that any Quarnel reads them as before; an older one would take a
// line with more fields for damage and drop it. A damaged file is reported,
// kept as "<file>.damaged" and replaced by what could still be read.
//
// Two Quarnels may share the folder, as with PlayHistory: each change is made
// to the file as it is on disk then, read again under the folder's lock, and
// what was written is what is kept in memory. The lock is never waited for:
// while another Quarnel holds it, the change waits here and is saved as soon
// as it is free.
class SoftwareHistory
{
public:
    struct Entry {
        QString system;   // the machine's name ("nes")
        QString list;     // the software list ("nes")
        QString software; // the software's name ("smb")
        QString title;    // its title when it was started or marked
        QDateTime last;   // UTC; plays only
        int count = 0;    // plays only

        QString key() const { return keyOf(system, list, software); }
        bool operator==(const Entry &) const = default;
    };
    using Reporter = std::function<void(const QString &text)>;

    static QString keyOf(const QString &system, const QString &list, const QString &software)
    {
        return system + u' ' + list + u':' + software;
    }

    SoftwareHistory(const QString &folder, Reporter report);
    // Saves what still waits for the lock.
    ~SoftwareHistory();
    SoftwareHistory(SoftwareHistory &&) = delete;

    bool isFavourite(const QString &key) const { return m_favourites.contains(key); }
    const QHash<QString, Entry> &favourites() const { return m_favourites; }
    // Both show here at once; the file is written at once or, while another
    // Quarnel holds the lock, as soon as it is free. A failure is reported
    // through the Reporter, and the change is made again at the next write.
    void setFavourite(const Entry &entry, bool favourite);
    void recordPlay(const Entry &entry, const QDateTime &when = QDateTime::currentDateTimeUtc());

    // The last `limit` plays, newest first.
    QList<Entry> recent(int limit = 20) const;
    Entry play(const QString &key) const { return m_plays.value(key); }

    // A change waits for another Quarnel's lock to be saved.
    bool savePending() const;
    // Called when a save brought in what another Quarnel had written since
    // the file was last read here, so that what is shown can be refreshed.
    void setChangedLater(std::function<void()> changed) { m_changedLater = std::move(changed); }

    QString favouritesFile() const;
    QString playedFile() const;

private:
    enum class Outcome { Missing, Read, Damaged, Unreadable };
    using FileState = HistoryFile::State;
    // Reads one file as it is now; damage is reported and the file kept aside.
    Outcome load(bool plays, QHash<QString, Entry> &into, QString *problem) const;
    void read(bool plays, FileState &state);
    // Applies the changes not yet written to the file read again, writes the
    // result and keeps it as what is in memory.
    void writeFavourites(QString problem);
    void writePlayed(QString problem);

    QString m_folder;
    Reporter m_report;
    QHash<QString, Entry> m_favourites;
    QHash<QString, Entry> m_plays;
    FileState m_favouritesState;
    FileState m_playedState;
    // Changes made in this run that are not in the files yet: per key, the
    // favourite to add (or nothing, to remove it), and each play.
    QHash<QString, std::optional<Entry>> m_unsavedFavourites;
    QList<Entry> m_unsavedPlays;
    std::function<void()> m_changedLater;
    std::unique_ptr<LockedSave> m_favouritesSave;
    std::unique_ptr<LockedSave> m_playedSave;
};
