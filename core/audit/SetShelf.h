#pragma once

#include "core/audit/ArchiveCache.h"

#include <QHash>
#include <QString>
#include <QStringList>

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
        SetFiles files = shareFiles({}); // a folder's: sizes only until looseCrc()
        QString problem;            // it could not be read, and why
    };

    SetShelf(const QStringList &romFolders, ArchiveCache &cache);

    // The places of a set, in the emulator's order; empty when none exists.
    // The reference holds as long as the shelf.
    const std::vector<Place> &placesOf(const QString &set);
    // A loose file's CRC-32, read once and then kept in the cache; nothing,
    // with why, when it cannot be read.
    std::optional<quint32> looseCrc(const Place &folder, const SetFile &file, QString *problem);
    // The SHA-1 a CHD's header gives for its whole contents (versions 3 to 5);
    // nothing, with why, when it is no CHD or cannot be read.
    static std::optional<QByteArray> chdSha1(const QString &path, QString *problem);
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
    // Node-based, so what placesOf() gave stays where it is while more sets are read.
    std::unordered_map<QString, std::vector<Place>> m_places;
    const std::vector<Place> m_nowhere;
    QStringList m_problems;
};
