#include "core/extras/ArchiveIndex.h"

#include "core/extras/SevenZipPack.h"
#include "core/extras/ZipRecords.h"

#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

using namespace ZipRecords;

namespace {

// Anything beyond this many members is not a picture pack (the emulator
// knows some 45,000 machines); the index stays bounded.
constexpr qint64 MaxMembers = 1 << 20;
// A central directory larger than this is not a picture pack's either (40,000
// members take about 2.5 MB).
constexpr qint64 MaxDirectory = qint64(256) << 20;

QString damaged(const QString &path)
{
    return QStringLiteral("%1 is not a zip archive or is damaged").arg(path);
}

} // namespace

ArchiveIndex::ArchiveIndex(Kind kind, QString path) : m_kind(kind), m_path(std::move(path)) {}

ArchiveIndex::~ArchiveIndex()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<ArchiveIndex> ArchiveIndex::open(const QString &path, QString *problem)
{
    const QFileInfo info(path);
    // A FIFO or a device would be read without end; only regular files are archives here.
    if (!info.isFile()) {
        *problem = QStringLiteral("%1 is not a regular file").arg(path);
        return nullptr;
    }
    if (path.endsWith(QStringLiteral(".7z"), Qt::CaseInsensitive)) {
        std::unique_ptr<ArchiveIndex> index(new ArchiveIndex(Kind::SevenZip, path));
        index->m_sevenZip = SevenZipPack::open(path, problem);
        return index->m_sevenZip ? std::move(index) : nullptr;
    }

    std::unique_ptr<ArchiveIndex> index(new ArchiveIndex(Kind::Zip, path));
    // Not blocking, and checked again once open: the file may have been
    // replaced by a FIFO since it was looked at.
    index->m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status;
    if (index->m_fd < 0 || ::fstat(index->m_fd, &status) != 0) {
        *problem = QStringLiteral("%1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        *problem = QStringLiteral("%1 is not a regular file").arg(path);
        return nullptr;
    }
    index->m_size = status.st_size;
    index->m_modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    index->m_inode = quint64(status.st_ino);
    if (!index->readZipDirectory(problem))
        return nullptr;
    return index;
}

std::unique_ptr<ArchiveIndex> ArchiveIndex::openZip(const QByteArray &bytes, QString *problem)
{
    std::unique_ptr<ArchiveIndex> index(new ArchiveIndex(Kind::Zip, QStringLiteral("(memory)")));
    index->m_zipBytes = bytes;
    index->m_size = bytes.size();
    if (!index->readZipDirectory(problem))
        return nullptr;
    return index;
}

bool ArchiveIndex::readAt(qint64 offset, char *to, qint64 length) const
{
    if (offset < 0 || length < 0 || offset > m_size || length > m_size - offset)
        return false;
    if (m_fd < 0) {
        std::memcpy(to, m_zipBytes.constData() + offset, size_t(length));
        return true;
    }
    while (length > 0) {
        const ssize_t got = ::pread(m_fd, to, size_t(length), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file is shorter than it was
        to += got;
        offset += got;
        length -= got;
    }
    return true;
}

bool ArchiveIndex::readZipDirectory(QString *problem)
{
    // The end record is the last thing in the file but for a comment of at
    // most 65,535 bytes; a zip64 locator may stand just before it. Most zips
    // have no comment: their last 4 KiB hold it, and often the directory.
    QByteArray tail;
    qint64 tailSize = 0;
    qint64 end = -1; // in tail
    const qint64 fullTail = std::min(m_size, EndSize + 0xffff + LocatorSize);
    for (const qint64 wanted : {std::min(fullTail, qint64(4096)), fullTail}) {
        if (wanted <= tailSize)
            break;
        tailSize = wanted;
        tail.resize(tailSize);
        if (tailSize < EndSize || !readAt(m_size - tailSize, tail.data(), tailSize))
            break;
        // The last end record whose comment fits in the file.
        for (qint64 at = tailSize - EndSize; at >= 0; --at) {
            const char *record = tail.constData() + at;
            if (u32(record) == EndMagic && at + EndSize + u16(record + 20) <= tailSize) {
                end = at;
                break;
            }
        }
        // Found with room before it for a zip64 locator, or in the whole tail.
        if (end >= LocatorSize || (end >= 0 && tailSize == fullTail))
            break;
        end = -1;
    }
    if (end < 0) {
        *problem = damaged(m_path);
        return false;
    }
    const char *record = tail.constData() + end;
    const qint64 endOffset = m_size - tailSize + end;
    quint64 entries = u16(record + 10);
    quint64 directorySize = u32(record + 12);
    quint64 directoryOffset = u32(record + 16);
    qint64 directoryEnd = endOffset; // the directory ends where the next record starts
    bool oneDisk = u16(record + 4) == 0 && u16(record + 6) == 0 && u16(record + 8) == u16(record + 10);
    bool zip64 = false;
    if (end >= LocatorSize && u32(record - LocatorSize) == LocatorMagic) {
        const char *locator = record - LocatorSize;
        const quint64 at = u64(locator + 8);
        char end64[End64Size];
        if (at > quint64(endOffset - LocatorSize) || !readAt(qint64(at), end64, End64Size)
            || u32(end64) != End64Magic) {
            *problem = damaged(m_path);
            return false;
        }
        entries = u64(end64 + 32);
        directorySize = u64(end64 + 40);
        directoryOffset = u64(end64 + 48);
        directoryEnd = qint64(at);
        zip64 = true;
        oneDisk = oneDisk && u32(locator + 4) == 0 && u32(end64 + 16) == 0 && u32(end64 + 20) == 0
                  && u64(end64 + 24) == entries;
    }
    if (!oneDisk) {
        *problem = QStringLiteral("%1 spans several disks").arg(m_path);
        return false;
    }
    if (directorySize > quint64(MaxDirectory)) {
        *problem = QStringLiteral("%1 has a central directory too large for a picture pack").arg(m_path);
        return false;
    }
    if (directoryOffset > quint64(directoryEnd) || directorySize > quint64(directoryEnd) - directoryOffset
        || (zip64 && entries > directorySize / EntrySize)) {
        *problem = damaged(m_path);
        return false;
    }

    // Already read with the end record, or read now.
    const qint64 tailAt = m_size - tailSize;
    QByteArray directory = qint64(directoryOffset) >= tailAt
                               ? tail.sliced(qint64(directoryOffset) - tailAt, qint64(directorySize))
                               : QByteArray(qsizetype(directorySize), Qt::Uninitialized);
    if (qint64(directoryOffset) < tailAt && !readAt(qint64(directoryOffset), directory.data(), qint64(directorySize))) {
        *problem = damaged(m_path);
        return false;
    }
    const char *const first = directory.constData();
    const qint64 size = directory.size();
    // Without a zip64 record the end record counts members in 16 bits: a
    // pack of more than 65,535 states the count cut short, or 0xffff. The
    // directory is then read to its end, and must hold at least that count.
    if (!zip64)
        entries = quint64(size / EntrySize) + 1; // the last look finds the end
    const quint64 stated = u16(record + 10);
    // A quick walk first for the count and the names' bytes: the table is
    // then made at its size once, not grown and copied.
    qint64 counted = 0;
    qint64 nameBytes = 0;
    for (qint64 p = 0; size - p >= EntrySize && u32(first + p) == EntryMagic && counted < MaxMembers; ++counted) {
        nameBytes += u16(first + p + 28);
        p += EntrySize + u16(first + p + 28) + u16(first + p + 30) + u16(first + p + 32);
    }
    m_members.reserve(counted, nameBytes);
    qint64 at = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (!zip64 && (size - at < EntrySize || u32(first + at) != EntryMagic)
            && (i == stated || (i > 0xffff && (stated == 0xffff || i % 0x10000 == stated)))) {
            break; // the end of what the end record counts
        }
        if (size - at < EntrySize || u32(first + at) != EntryMagic) {
            *problem = damaged(m_path);
            return false;
        }
        const char *entry = first + at;
        const qint64 nameSize = u16(entry + 28);
        const qint64 extraSize = u16(entry + 30);
        const qint64 commentSize = u16(entry + 32);
        if (size - at - EntrySize < nameSize + extraSize + commentSize) {
            *problem = damaged(m_path);
            return false;
        }
        at += EntrySize + nameSize + extraSize + commentSize;
        if (qint64(i) >= MaxMembers)
            continue;

        MemberTable::Member member;
        member.flags = u16(entry + 8);
        member.method = u16(entry + 10);
        member.crc = u32(entry + 16);
        quint64 packed = u32(entry + 20);
        quint64 unpacked = u32(entry + 24);
        quint64 offset = u32(entry + 42);
        // Sizes and the offset that do not fit 32 bits are in the zip64
        // extra field, in this order, each only when its own field is full.
        if (packed == 0xffffffff || unpacked == 0xffffffff || offset == 0xffffffff) {
            const char *extra = entry + EntrySize + nameSize;
            for (qint64 e = 0; e + 4 <= extraSize;) {
                const quint16 id = u16(extra + e);
                const qint64 length = u16(extra + e + 2);
                if (e + 4 + length > extraSize)
                    break;
                if (id == 0x0001) {
                    const char *field = extra + e + 4;
                    qint64 left = length;
                    for (quint64 *value : {&unpacked, &packed, &offset}) {
                        if (*value != 0xffffffff)
                            continue;
                        if (left < 8)
                            break;
                        *value = u64(field);
                        field += 8;
                        left -= 8;
                    }
                    break;
                }
                e += 4 + length;
            }
        }
        // Beyond any file: damaged, and found so when the member is read.
        constexpr quint64 Beyond = quint64(1) << 62;
        member.size = qint64(std::min(unpacked, Beyond));
        member.packed = qint64(std::min(packed, Beyond));
        member.offset = qint64(std::min(offset, Beyond));

        // Names not in UTF-8 are from old packers; they are never a machine's
        // name, and Latin-1 keeps them apart from each other.
        const QByteArrayView name(entry + EntrySize, nameSize);
        m_members.add(name, (member.flags & Utf8Name) || name.isValidUtf8(), member);
    }
    m_members.finish();
    return true;
}

int ArchiveIndex::count() const
{
    return m_sevenZip ? m_sevenZip->count() : m_members.count();
}

bool ArchiveIndex::contains(const QString &member) const
{
    return m_sevenZip ? m_sevenZip->contains(member.toCaseFolded()) : m_members.find(member) != nullptr;
}

bool ArchiveIndex::changedOnDisk() const
{
    if (m_sevenZip)
        return m_sevenZip->changedOnDisk();
    if (m_fd < 0)
        return false; // held in memory
    struct stat status;
    if (::stat(QFile::encodeName(m_path).constData(), &status) != 0)
        return true;
    return status.st_size != m_size || quint64(status.st_ino) != m_inode
           || qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec != m_modified;
}

QByteArray ArchiveIndex::read(const QString &member, qint64 limit, QString *problem) const
{
    if (m_sevenZip)
        return m_sevenZip->read(member.toCaseFolded(), limit, problem);
    const MemberTable::Member *found = m_members.find(member);
    if (!found) {
        *problem = QStringLiteral("%1 holds no %2").arg(m_path, member);
        return {};
    }
    if (found->size > limit || found->size < 0) {
        *problem = QStringLiteral("%1 in %2 is larger than %3 bytes").arg(member, m_path).arg(limit);
        return {};
    }
    return readZip(*found, member, problem);
}

QByteArray ArchiveIndex::readZip(const MemberTable::Member &member, const QString &name, QString *problem) const
{
    if (member.flags & Encrypted) {
        *problem = QStringLiteral("%1 in %2 is encrypted").arg(name, m_path);
        return {};
    }
    if (member.method != Stored && member.method != Deflated) {
        *problem = QStringLiteral("%1 in %2 is packed in a way that cannot be read (method %3)")
                       .arg(name, m_path)
                       .arg(member.method);
        return {};
    }
    const QString broken = QStringLiteral("%1 in %2 is damaged").arg(name, m_path);
    char local[LocalSize];
    if (!readAt(member.offset, local, LocalSize) || u32(local) != LocalMagic) {
        *problem = broken;
        return {};
    }
    // The local header's name and extra field may differ from the directory's.
    const qint64 start = member.offset + LocalSize + u16(local + 26) + u16(local + 28);
    if (start > m_size || member.packed > m_size - start) {
        *problem = broken;
        return {};
    }

    // zlib counts in 32 bits; no picture comes near that.
    if (member.size >= qint64(UINT_MAX)) {
        *problem = broken;
        return {};
    }
    // One byte of room more than the stated size: a stream that fills it is
    // longer than it says.
    QByteArray bytes(qsizetype(member.size) + 1, Qt::Uninitialized);
    if (member.method == Stored) {
        if (member.packed != member.size || !readAt(start, bytes.data(), member.size)) {
            *problem = broken;
            return {};
        }
    } else {
        z_stream stream{};
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            *problem = broken;
            return {};
        }
        stream.next_out = reinterpret_cast<Bytef *>(bytes.data());
        stream.avail_out = uInt(bytes.size());
        char chunk[1 << 16];
        qint64 done = 0;
        int status = Z_OK;
        while (status == Z_OK && done < member.packed && stream.avail_out > 0) {
            const qint64 length = std::min<qint64>(sizeof chunk, member.packed - done);
            if (!readAt(start + done, chunk, length))
                break;
            done += length;
            stream.next_in = reinterpret_cast<Bytef *>(chunk);
            stream.avail_in = uInt(length);
            while (status == Z_OK && stream.avail_in > 0 && stream.avail_out > 0)
                status = inflate(&stream, Z_NO_FLUSH);
        }
        const bool whole = status == Z_STREAM_END && stream.total_out == uLong(member.size);
        inflateEnd(&stream);
        if (!whole) {
            *problem = broken;
            return {};
        }
    }
    bytes.resize(qsizetype(member.size));
    if (crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()), size_t(bytes.size())) != member.crc) {
        *problem = broken;
        return {};
    }
    return bytes;
}
