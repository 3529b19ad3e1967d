/*
 * Lists each ROM folder once when the shelf is built, noting by set name which kinds of place
 * exist there, so that later questions about a set are first answered from memory. placesOf()
 * turns those notes into places, reading folders and archives on a set's first request and keeping
 * the outcome for the next. Archive contents and loose files' checksums go through the shared
 * ArchiveCache, keyed by path and checked against size and modification time. looseCrc() is a
 * separate, later step, because a folder's listing gives sizes but no checksums.
 */
#include "core/audit/SetShelf.h"

#include "core/NamedList.h"

#include "core/extras/ArchiveIndex.h"
#include "core/extras/SevenZipPack.h"

#include <QFile>

#include <algorithm>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whole nanoseconds, so two writes within the same second still give different stamps: 5 s and 7
// ns become 5000000007. The cast comes before the multiplication so that it is done in 64 bits.
qint64 modifiedNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Names of a folder's entries with what they are, links followed; a name that
// cannot be followed (a link to nowhere or in a loop) comes with its error.
template<typename Visit>
bool listFolder(const QString &path, Visit visit, QString *problem)
{
    const QByteArray encoded = QFile::encodeName(path);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir) {
        *problem = QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno));
        return false;
    }
    // The descriptor belongs to dir and is closed by closedir(), so it must not be closed on its
    // own. Entries are looked up relative to it, which needs no joined path for each name.
    const int fd = ::dirfd(dir);
    while (dirent *entry = ::readdir(dir)) {
        // Skips just "." and ".."; other names starting with a dot are still passed on.
        if (entry->d_name[0] == '.' && (!entry->d_name[1] || (entry->d_name[1] == '.' && !entry->d_name[2])))
            continue;
        // Zeroed because a failed fstatat() leaves nothing usable in it; visitors must look at
        // error before they trust st.
        struct stat st {};
        const int error = ::fstatat(fd, entry->d_name, &st, 0) == 0 ? 0 : errno;
        visit(QFile::decodeName(entry->d_name), st, error);
    }
    ::closedir(dir);
    return true;
}

} // namespace

SetShelf::SetShelf(const QStringList &romFolders, ArchiveCache &cache, const std::atomic<bool> *cancel)
    : m_cache(cache), m_cancel(cancel)
{
    for (const QString &folder : romFolders) {
        Listing listing;
        listing.folder = folder;
        QString problem;
        const bool listed = listFolder(
            folder,
            [&](const QString &name, const struct stat &st, int error) {
                QString set = name;
                quint8 kind = 0;
                // The ending decides before the type does: a directory called x.zip is noted as a
                // zip, and readArchive() later reports that it is not a regular file.
                if (name.endsWith(QLatin1String(".zip")) || name.endsWith(QLatin1String(".7z"))) {
                    kind = name.endsWith(QLatin1String(".zip")) ? IsZip : IsSevenZip;
                    set.chop(kind == IsZip ? 4 : 3);
                } else if (!error && !S_ISDIR(st.st_mode)) {
                    return;
                } else {
                    // Directories land here, and so does a name without an archive ending that
                    // cannot be followed: it might have been a set's folder, so it is kept and its
                    // error can be told.
                    kind = IsFolder;
                }
                if (error) {
                    listing.broken.insert(name, systemError(error));
                    kind |= IsBroken;
                }
                // One set may be there in several forms, so the bits add up: a folder pacman (1)
                // beside pacman.zip (2) gives 3, and a broken pacman.7z adds 4 and 8, making 15.
                listing.sets[set] |= kind;
            },
            &problem);
        if (!listed)
            m_problems.append(problem);
        // A folder that could not be listed is still added, without sets, so it matches nothing;
        // its problem has been noted above.
        m_listings.push_back(std::move(listing));
    }
}

// Answers from m_places when the set was asked for before, so a set's folders and archives are
// read once per shelf, failures included. Sets found in no listing share the one empty m_nowhere.
const std::vector<SetShelf::Place> &SetShelf::placesOf(const QString &set)
{
    if (const auto found = m_places.find(set); found != m_places.end())
        return found->second;
    // Most sets of the list are not there: they are not kept one by one.
    const bool anywhere = std::any_of(m_listings.cbegin(), m_listings.cend(),
                                      [&](const Listing &listing) { return listing.sets.contains(set); });
    if (!anywhere)
        return m_nowhere;
    std::vector<Place> places;
    for (const Listing &listing : m_listings) {
        const quint8 kinds = listing.sets.value(set);
        if (!kinds)
            continue;
        const QString base = listing.folder + u'/' + set;
        // The order of this array is the order of the places within one ROM folder; the outer loop
        // puts all of an earlier ROM folder's places before those of a later one.
        const std::pair<quint8, QString> candidates[] = {
            {IsFolder, base}, {IsZip, base + QStringLiteral(".zip")}, {IsSevenZip, base + QStringLiteral(".7z")}};
        for (const auto &[kind, path] : candidates) {
            if (!(kinds & kind))
                continue;
            const QString fileName = path.mid(listing.folder.size() + 1);
            // IsBroken is one bit for all forms of the set, so the file name tells which form is
            // meant. With a good folder and a broken zip (1 + 2 + 8 = 11) the folder is still read
            // and only the zip becomes a place with a problem.
            if (kinds & IsBroken && listing.broken.contains(fileName)) {
                Place place;
                place.path = path;
                place.problem = QStringLiteral("%1 cannot be followed: %2").arg(path, listing.broken.value(fileName));
                places.push_back(std::move(place));
                continue;
            }
            places.push_back(kind == IsFolder ? readFolder(path)
                                              : readArchive(kind == IsZip ? Place::Kind::Zip : Place::Kind::SevenZip, path));
        }
    }
    return m_places.emplace(set, std::move(places)).first->second;
}

// Decides from the listings alone, without touching the disk. With the folder /roms,
// /roms/pacman/a.bin needs a folder pacman in the listing, and /roms/pacman.zip needs a zip of
// that set.
bool SetShelf::mayHold(const QString &path) const
{
    for (const Listing &listing : m_listings) {
        // The character after the prefix must be a slash, or /roms2/pacman.zip would pass as lying
        // in /roms.
        if (path.size() <= listing.folder.size() || !path.startsWith(listing.folder) || path[listing.folder.size()] != u'/')
            continue;
        // <folder>/<set>/<file>, <folder>/<set>.zip or <folder>/<set>.7z
        const QStringView name = QStringView(path).sliced(listing.folder.size() + 1);
        const qsizetype slash = name.indexOf(u'/');
        QStringView set = name.first(slash < 0 ? name.size() : slash);
        quint8 kind = IsFolder;
        if (slash < 0) {
            kind = set.endsWith(QLatin1String(".zip")) ? IsZip : set.endsWith(QLatin1String(".7z")) ? IsSevenZip : 0;
            set.chop(kind == IsZip ? 4 : 3);
        }
        if (kind && listing.sets.value(set.toString()) & kind)
            return true;
    }
    return false;
}

// Takes regular files with their sizes and leaves the checksum at 0, marked as not known.
// Subfolders are passed over silently; other entries are gathered into one problem, which does not
// keep the readable files from being returned.
SetShelf::Place SetShelf::readFolder(const QString &path)
{
    Place place;
    place.kind = Place::Kind::Folder;
    place.path = path;
    QStringList odd;
    qsizetype moreOdd = 0; // past the ten a sentence names
    std::vector<SetFile> files;
    listFolder(
        path,
        [&](const QString &name, const struct stat &st, int error) {
            const bool regular = !error && S_ISREG(st.st_mode);
            if (regular)
                files.push_back({name, qint64(st.st_size), 0, false});
            else if (!error && S_ISDIR(st.st_mode))
                return;
            else if (odd.size() >= 10)
                ++moreOdd;
            else
                odd.append(QStringLiteral("%1 (%2)").arg(name, error ? systemError(error) : QStringLiteral("not a regular file")));
        },
        &place.problem);
    // A failure to list the folder has already filled the problem and is not overwritten. With 13
    // odd entries, ten are named and the other 3 only counted.
    if (place.problem.isEmpty() && !odd.isEmpty())
        place.problem = QStringLiteral("%1 holds files that cannot be read: %2").arg(path, namedList(odd, moreOdd));
    place.files = shareFiles(std::move(files));
    return place;
}

SetShelf::Place SetShelf::readArchive(Place::Kind kind, const QString &path)
{
    Place place;
    place.kind = kind;
    place.path = path;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        place.problem = QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno));
        return place;
    }
    if (!S_ISREG(st.st_mode)) {
        place.problem = QStringLiteral("%1 is not a regular file").arg(path);
        return place;
    }
    // The stat above comes first because its size and time decide whether the kept listing still
    // holds; on a match the archive is not opened at all.
    if (const ArchiveCache::Entry *kept = m_cache.find(path, qint64(st.st_size), modifiedNs(st))) {
        place.files = kept->files;
        return place;
    }
    // Stamped with the values taken before the archive is opened. Should it be replaced meanwhile,
    // the entry carries the older stamp and a later look with the new one does not match.
    ArchiveCache::Entry entry;
    entry.size = qint64(st.st_size);
    entry.modified = modifiedNs(st);
    std::vector<SetFile> files;
    if (kind == Place::Kind::Zip) {
        // An archive that cannot be opened returns early and is not put in the cache, so its
        // failure is kept by this shelf's places alone.
        const std::unique_ptr<ArchiveIndex> zip = ArchiveIndex::open(path, &place.problem);
        if (!zip)
            return place;
        for (const MemberTable::Member &member : zip->zipMembers().members())
            files.push_back({zip->zipMembers().nameOf(member), member.size, member.crc, true});
    } else {
        const std::unique_ptr<SevenZipPack> pack = SevenZipPack::open(path, &place.problem);
        if (!pack)
            return place;
        // Only names and sizes are taken from a 7z here, so its members are marked as having no
        // checksum, unlike those of a zip.
        pack->forEachMember([&](const QString &name, qint64 size) { files.push_back({name, size, 0, false}); });
    }
    entry.files = shareFiles(std::move(files));
    place.files = entry.files;
    m_cache.put(path, std::move(entry));
    return place;
}

std::optional<quint32> SetShelf::looseCrc(const Place &folder, const SetFile &file, QString *problem)
{
    const QString path = folder.path + u'/' + file.foldedName;
    // Non-blocking: a FIFO put in a file's place since the listing is not waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the type, size and time are those of
    // the very file whose bytes are read below.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = QStringLiteral("%1 cannot be read: %2").arg(path, fd < 0 ? systemError(errno) : QStringLiteral("not a regular file"));
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    // A loose file is stored under its own path as an entry of exactly one file, so front() is
    // that file; an entry of any other length is ignored and the file is read.
    if (const ArchiveCache::Entry *kept = m_cache.find(path, qint64(st.st_size), modifiedNs(st)); kept && kept->files->size() == 1) {
        ::close(fd);
        return kept->files->front().crc;
    }
    uLong crc = ::crc32(0, nullptr, 0);
    static constexpr int Chunk = 1 << 16;
    // Cancel is looked at every 4 MiB, a few milliseconds of reading.
    static constexpr int ChunksBetweenLooks = 64;
    QByteArray buffer(Chunk, Qt::Uninitialized);
    for (int chunks = 0;; ++chunks) {
        // Chunk 0 is looked at too, so a cancel already given stops the file before its first
        // read.
        if (m_cancel && chunks % ChunksBetweenLooks == 0 && m_cancel->load(std::memory_order_relaxed)) {
            *problem = QStringLiteral("%1 was not read: the audit was cancelled").arg(path);
            ::close(fd);
            return std::nullopt;
        }
        const ssize_t got = ::read(fd, buffer.data(), Chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *problem = QStringLiteral("%1 cannot be read: %2").arg(path, systemError(errno));
            ::close(fd);
            return std::nullopt;
        }
        // End of file. An empty file gets here at once and keeps the starting CRC of 0.
        if (got == 0)
            break;
        crc = ::crc32(crc, reinterpret_cast<const Bytef *>(buffer.constData()), uInt(got));
    }
    ::close(fd);
    // Reached only after a full read, so a cancelled or failed one leaves no checksum in the
    // cache.
    ArchiveCache::Entry entry{qint64(st.st_size), modifiedNs(st),
                              shareFiles({{file.foldedName, qint64(st.st_size), quint32(crc), true}})};
    m_cache.put(path, std::move(entry));
    return quint32(crc);
}
