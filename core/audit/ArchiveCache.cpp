// The archive results file: magic, format, entry count, then for each entry
// its path, size, time and files (name, size, CRC, whether the CRC is known).
#include "core/audit/ArchiveCache.h"

#include "core/catalogue/CatalogueStore.h"
#include "core/files/BinaryReader.h"
#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"

#include <QtEndian>

#include <cstring>

namespace {

constexpr char Magic[8] = {'Q', 'N', 'A', 'R', 'C', '\x01', '\r', '\n'};
constexpr quint32 FormatVersion = 1;
constexpr qint64 MaxFileBytes = qint64(512) << 20;
constexpr quint32 MaxText = 4096;


} // namespace

SetFiles noFiles()
{
    // One empty list is made at the first call and shared by all later ones, so entries without
    // files need no list of their own.
    static const SetFiles none = shareFiles({});
    return none;
}

QString ArchiveCache::defaultPath()
{
    return CatalogueStore::cacheDir() + QStringLiteral("/rom-archives.bin");
}

QString ArchiveCache::softwarePath()
{
    return CatalogueStore::cacheDir() + QStringLiteral("/software-archives.bin");
}

std::optional<ArchiveCache> ArchiveCache::parse(QByteArrayView bytes, const Keep &keep)
{
    // The header is 8 bytes of magic, 4 of version and 4 of count. Checking for 16 first keeps the
    // fixed reads inside the data, and the reader then starts at 12, on the count.
    if (bytes.size() < 16 || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0
        || qFromLittleEndian<quint32>(bytes.data() + 8) != FormatVersion)
        return std::nullopt;
    BinaryReader in{bytes, 12};
    // The product below is taken in 64 bits, so a huge count cannot wrap round: with 100 bytes
    // left, a count of 5 needs 120 and is refused before the loop.
    const quint32 count = in.u32();
    // Each entry takes at least 24 bytes: a count past what is left is damage.
    if (!in.has(qint64(count) * 24))
        return std::nullopt;
    ArchiveCache cache;
    for (quint32 i = 0; i < count && in.ok; ++i) {
        const QString path = in.text(MaxText);
        Entry entry;
        entry.size = in.i64();
        entry.modified = in.i64();
        const quint32 files = in.u32();
        // Each file takes at least 20 bytes: a count past what is left is damage.
        if (!in.has(qint64(files) * 20))
            break;
        // An entry the filter turns down is still read field by field, because that is how the
        // reader reaches the next one; it just isn't stored.
        const bool kept = !keep || keep(path);
        std::vector<SetFile> read;
        read.reserve(kept ? files : 0);
        for (quint32 f = 0; f < files && in.ok; ++f) {
            SetFile file;
            file.foldedName = in.text(MaxText);
            file.size = in.i64();
            file.crc = in.u32();
            file.crcKnown = in.u32() != 0;
            if (kept)
                read.push_back(std::move(file));
        }
        if (!read.empty())
            entry.files = shareFiles(std::move(read));
        // Loaded entries start as unused. Only find() or put() marks them, which is what a save
        // with dropUnused goes by.
        if (in.ok && kept)
            cache.m_entries.insert(path, Kept{std::move(entry), false});
    }
    // It is all or nothing: a failed read or bytes left over discard the entries already read.
    if (!in.ok || in.at != bytes.size())
        return std::nullopt;
    return cache;
}

ArchiveCache ArchiveCache::load(const QString &path, const Keep &keep)
{
    const SafeFile::Read file = SafeFile::readRegular(path, MaxFileBytes);
    // A file that cannot be read and one that does not parse both give an empty cache, in which
    // find() matches nothing.
    if (!file.ok())
        return {};
    std::optional<ArchiveCache> cache = parse(file.bytes, keep);
    return cache ? std::move(*cache) : ArchiveCache();
}

QByteArray ArchiveCache::serialize() const
{
    return serialize(false);
}

QByteArray ArchiveCache::serialize(bool dropUnused) const
{
    BinaryWriter out;
    out.raw(Magic, sizeof Magic);
    out.u32(FormatVersion);
    quint32 count = 0;
    // This test has to agree with the one in the writing loop, or the count would not fit what
    // follows. Of three entries with one unused, dropping writes a count of 2.
    for (const Kept &kept : m_entries)
        count += kept.used || !dropUnused ? 1 : 0;
    out.u32(count);
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->used && dropUnused)
            continue;
        // Texts are cut to the same limit that parse() gives its reader.
        out.text(it.key().left(MaxText));
        out.i64(it->entry.size);
        out.i64(it->entry.modified);
        out.u32(quint32(it->entry.files->size()));
        for (const SetFile &file : *it->entry.files) {
            out.text(file.foldedName.left(MaxText));
            out.i64(file.size);
            out.u32(file.crc);
            out.u32(file.crcKnown ? 1 : 0);
        }
    }
    return std::move(out.bytes());
}

QString ArchiveCache::saveIfChanged(const QString &path, bool dropUnused)
{
    // Entries of files no longer looked at go with the next write.
    bool dropped = false;
    for (const Kept &kept : m_entries)
        dropped = dropped || (dropUnused && !kept.used);
    // Nothing is written when no entry was put and none is to be dropped, so an unchanged cache
    // leaves the file alone.
    if (!m_changed && !dropped)
        return {};
    QString problem;
    if (!CatalogueStore::ensureCacheDir(&problem))
        return problem;
    problem = SafeFile::replace(path, serialize(dropUnused), 0600);
    // The mark is cleared only after a successful write, so a failed save is tried again at the
    // next call.
    if (problem.isEmpty())
        m_changed = false;
    return problem;
}

const ArchiveCache::Entry *ArchiveCache::find(const QString &path, qint64 size, qint64 modified)
{
    auto it = m_entries.find(path);
    // Size and time must both match, otherwise the archive counts as changed and its stored files
    // are not given out. The pointer returned leads into the cache's own entry, which a later
    // put() can replace.
    if (it == m_entries.end() || it->entry.size != size || it->entry.modified != modified)
        return nullptr;
    it->used = true;
    return &it->entry;
}

void ArchiveCache::put(const QString &path, Entry entry)
{
    // Replaces what was kept for this path and counts as used, so the next save does not drop it.
    m_entries.insert(path, Kept{std::move(entry), true});
    m_changed = true;
}
