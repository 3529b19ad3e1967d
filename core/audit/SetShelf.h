#pragma once

#include "core/audit/ArchiveCache.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <unordered_map>
#include <vector>

// The ROM folders as the emulator looks into them: for a set, in each folder
// in turn, a folder of loose files named after it, then <set>.zip, then
// <set>.7z. Each ROM folder is listed once; an archive is read (its
// directory or headers only) when its set is first asked for, or taken from
// the cache while its size and time are unchanged. Nothing here writes.
class SetShelf
{
public:
    struct Place {
        enum class Kind { Folder, Zip, SevenZip };
        Kind kind = Kind::Folder;
        QString path;
        SetFiles files = noFiles(); // a folder's: sizes only until looseCrc()
        QString problem;            // it could not be read, and why
    };

    // cancel, when given, stops a file's hashing part way (looseCrc then
    // gives nothing, with why): a huge file in a set's folder never holds
    // up the end of an audit.
    SetShelf(const QStringList &romFolders, ArchiveCache &cache, const std::atomic<bool> *cancel = nullptr);

    // The places of a set, in the emulator's order; empty when none exists.
    // The reference holds as long as the shelf.
    const std::vector<Place> &placesOf(const QString &set);
    // A loose file's CRC-32, read once and then kept in the cache; nothing,
    // with why, when it cannot be read or the audit is cancelled.
    std::optional<quint32> looseCrc(const Place &folder, const SetFile &file, QString *problem);
    // Whether the path is of a set, archive or loose file this shelf can
    // ask the cache for: in one of its folders, named after a set there.
    bool mayHold(const QString &path) const;
    // The ROM folders that could not be listed, a sentence each.
    const QStringList &problems() const { return m_problems; }

private:
    enum Kinds : quint8 { IsFolder = 1, IsZip = 2, IsSevenZip = 4, IsBroken = 8 };
    struct Listing {
        QString folder;
        QHash<QString, quint8> sets; // by set name: which kinds are there
        QHash<QString, QString> broken; // a name that cannot be followed, and why
    };
    Place readFolder(const QString &path);
    Place readArchive(Place::Kind kind, const QString &path);

    std::vector<Listing> m_listings;
    ArchiveCache &m_cache;
    const std::atomic<bool> *m_cancel;
    // Node-based, so what placesOf() gave stays where it is while more sets are read.
    std::unordered_map<QString, std::vector<Place>> m_places;
    const std::vector<Place> m_nowhere;
    QStringList m_problems;
};
