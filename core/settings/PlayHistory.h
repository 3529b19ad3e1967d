#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// The user's favourites and the games they started, kept in their own files in
// the config folder (favourites.txt, played.txt), keyed by the name the
// emulator knows each game by. A damaged file is reported, moved aside as
// "<file>.damaged" and replaced by what could still be read from it.
class PlayHistory
{
public:
    struct Play {
        QString name;
        QDateTime last; // UTC
        int count = 0;
    };

    // Receives each problem with the files, in a sentence or more.
    using Reporter = std::function<void(const QString &text)>;

    // Reads both files from the folder.
    PlayHistory(const QString &folder, Reporter report);

    bool isFavourite(const QString &name) const { return m_favourites.contains(name); }
    const QSet<QString> &favourites() const { return m_favourites; }
    // Both write their file at once; a failure is reported in a box.
    void setFavourite(const QString &name, bool favourite);
    void recordPlay(const QString &name, const QDateTime &when = QDateTime::currentDateTimeUtc());

    // The last `limit` games played, newest first.
    QList<Play> recent(int limit = 20) const;
    Play play(const QString &name) const { return m_plays.value(name); }

    QString favouritesFile() const;
    QString playedFile() const;

private:
    void readFavourites();
    void readPlayed();
    void writeFavourites();
    void writePlayed();
    // A file that could not be read is never written over in this run; a
    // failed write is reported once until a write succeeds again.
    struct FileState {
        bool blocked = false;
        bool reported = false;
    };
    void write(const QString &path, const QByteArray &bytes, FileState &state);

    QString m_folder;
    Reporter m_report;
    QSet<QString> m_favourites;
    QHash<QString, Play> m_plays;
    FileState m_favouritesState;
    FileState m_playedState;
};
