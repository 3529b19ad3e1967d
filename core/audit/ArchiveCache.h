#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One file of a set as its archive's directory or its folder gives it.
struct SetFile {
    QString foldedName;
    qint64 size = 0;
    quint32 crc = 0;
    bool crcKnown = false;
};
// A set's files, shared between the cache and the places an audit looks in.
using SetFiles = std::shared_ptr<const std::vector<SetFile>>;
inline SetFiles shareFiles(std::vector<SetFile> files)
{
    return std::make_shared<const std::vector<SetFile>>(std::move(files));
}
// The one empty list, shared by every place and entry without files.
SetFiles noFiles();

// What the audit learnt of each archive (its members) and each loose file
// (its CRC-32), kept in the cache folder with the file's size and time: an
// audit with nothing changed reads no archive and no file again. Nothing is
// ever written beside the sets themselves.
class ArchiveCache
{
public:
    struct Entry {
        qint64 size = -1;
        qint64 modified = 0; // ns since the epoch
        SetFiles files = noFiles(); // an archive's members, or the loose file itself
    };

    // The cache file in Quarnel's cache folder, of the machines' sets and of
    // the software lists' sets.
    static QString defaultPath();
    static QString softwarePath();
    // Whatever can be read of the file; a missing or damaged one gives an
    // empty cache. keep, when given, says which paths are worth keeping: the
    // others are let go as they are read, so a file of countless entries
    // takes no more room than those the audit can use.
    using Keep = std::function<bool(const QString &path)>;
    static ArchiveCache load(const QString &path, const Keep &keep = {});
    // The file's bytes; nothing on any fault (tests and fuzzing).
    static std::optional<ArchiveCache> parse(QByteArrayView bytes, const Keep &keep = {});
    QByteArray serialize() const;
    // Writes the cache when anything changed; after an audit of every set
    // (dropUnused) only the entries looked up or put since the load are kept.
    // The reason on failure.
    QString saveIfChanged(const QString &path, bool dropUnused);

    // The entry of this path when it is still of this size and time.
    const Entry *find(const QString &path, qint64 size, qint64 modified);
    void put(const QString &path, Entry entry);
    int count() const { return int(m_entries.size()); }

private:
    QByteArray serialize(bool dropUnused) const;
    struct Kept {
        Entry entry;
        bool used = false;
    };
    QHash<QString, Kept> m_entries;
    bool m_changed = false;
};
