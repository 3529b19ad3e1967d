#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Software started and software marked as a favourite, each as "system +
// software", kept in files of their own beside favourites.txt and played.txt:
// software-played.txt and software-favourites.txt. Those two keep their
// format, so that any Quarnel reads them as before; an older one would take a
// line with more fields for damage and drop it. A damaged file is reported,
// kept as "<file>.damaged" and replaced by what could still be read.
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
    };
    using Reporter = std::function<void(const QString &text)>;

    static QString keyOf(const QString &system, const QString &list, const QString &software)
    {
        return system + u' ' + list + u':' + software;
    }

    SoftwareHistory(const QString &folder, Reporter report);

    bool isFavourite(const QString &key) const { return m_favourites.contains(key); }
    const QHash<QString, Entry> &favourites() const { return m_favourites; }
    void setFavourite(const Entry &entry, bool favourite);
    void recordPlay(const Entry &entry, const QDateTime &when = QDateTime::currentDateTimeUtc());

    // The last `limit` plays, newest first.
    QList<Entry> recent(int limit = 20) const;
    Entry play(const QString &key) const { return m_plays.value(key); }

    QString favouritesFile() const;
    QString playedFile() const;

private:
    struct FileState {
        bool blocked = false;
        bool reported = false;
    };
    void read(const QString &path, const QByteArray &header, const QString &what, bool plays, FileState &state);
    void writeFavourites();
    void writePlayed();
    void write(const QString &path, const QByteArray &bytes, FileState &state);

    QString m_folder;
    Reporter m_report;
    QHash<QString, Entry> m_favourites;
    QHash<QString, Entry> m_plays;
    FileState m_favouritesState;
    FileState m_playedState;
};
