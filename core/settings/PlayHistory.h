#pragma once

#include "core/files/HistoryFile.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class LockedSave;

// The user's favourites and the games they started, kept in their own files in
// the config folder (favourites.txt, played.txt), keyed by the name the
// emulator knows each game by. A damaged file is reported, moved aside as
// "<file>.damaged" and replaced by what could still be read from it.
//
// Two Quarnels may share the folder: each change is made to the file as it is
// on disk at that moment, read again under a lock, never to a copy read at
// start-up, so that neither writes over what the other added. The lock is
// never waited for: while another Quarnel holds it, a change is kept here and
// saved as soon as the lock is free (LockedSave).
class PlayHistory
{
public:
    struct Play {
        QString name;
        QDateTime last; // UTC
        int count = 0;
        bool operator==(const Play &) const = default;
    };

    // Receives each problem with the files, in a sentence or more.
    using Reporter = std::function<void(const QString &text)>;

    // Reads both files from the folder.
    PlayHistory(const QString &folder, Reporter report);
    // Saves what still waits for the lock.
    ~PlayHistory();
    PlayHistory(PlayHistory &&) = delete;

    bool isFavourite(const QString &name) const { return m_favourites.contains(name); }
    const QSet<QString> &favourites() const { return m_favourites; }
    // Both write their file at once, after reading it again (what another
    // Quarnel wrote is kept, and shows here from then on), or, while another
    // Quarnel holds the lock, as soon as it is free; the change shows here at
    // once either way. A failure is reported through the Reporter (also for a
    // save made later), and the change is made again at the next write.
    void setFavourite(const QString &name, bool favourite);
    void recordPlay(const QString &name, const QDateTime &when = QDateTime::currentDateTimeUtc());

    // The last `limit` games played, newest first.
    QList<Play> recent(int limit = 20) const;
    Play play(const QString &name) const { return m_plays.value(name); }

    // A change waits for another Quarnel's lock to be saved.
    bool savePending() const;
    // Called when a save brought in what another Quarnel had written since
    // the file was last read here, so that what is shown can be refreshed.
    void setChangedLater(std::function<void()> changed) { m_changedLater = std::move(changed); }

    QString favouritesFile() const;
    QString playedFile() const;

private:
    enum class Outcome { Missing, Read, Damaged, Unreadable };
    // Read the file as it is now; damage is reported and the file kept aside.
    Outcome loadFavourites(QSet<QString> &names, QString *problem) const;
    Outcome loadPlayed(QHash<QString, Play> &plays, QString *problem) const;
    void readFavourites();
    void readPlayed();
    // Applies the changes not yet written to the file read again under the
    // lock, writes the result and keeps it as what is in memory.
    void writeFavourites(QString problem);
    void writePlayed(QString problem);
    using FileState = HistoryFile::State;

    QString m_folder;
    Reporter m_report;
    QSet<QString> m_favourites;
    QHash<QString, Play> m_plays;
    FileState m_favouritesState;
    FileState m_playedState;
    // Changes made in this run that are not in the files yet.
    QHash<QString, bool> m_unsavedFavourites;
    QList<Play> m_unsavedPlays;
    std::function<void()> m_changedLater;
    std::unique_ptr<LockedSave> m_favouritesSave;
    std::unique_ptr<LockedSave> m_playedSave;
};
