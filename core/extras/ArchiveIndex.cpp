#include "core/extras/ArchiveIndex.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Anything beyond this many members is not a picture pack (the emulator
// knows some 45,000 machines); the index stays bounded.
constexpr qint64 MaxMembers = 1 << 20;
// A central directory larger than this is not a picture pack's either (40,000
// members take about 2.5 MB).
constexpr qint64 MaxDirectory = qint64(256) << 20;

// The fixed parts of a zip's records, and their signatures.
constexpr qint64 EndSize = 22;         // end of central directory
constexpr qint64 LocatorSize = 20;     // zip64 end of central directory locator
constexpr qint64 End64Size = 56;       // zip64 end of central directory
constexpr qint64 EntrySize = 46;       // central directory entry
constexpr qint64 LocalSize = 30;       // local file header
constexpr quint32 EndMagic = 0x06054b50;
constexpr quint32 LocatorMagic = 0x07064b50;
constexpr quint32 End64Magic = 0x06064b50;
constexpr quint32 EntryMagic = 0x02014b50;
constexpr quint32 LocalMagic = 0x04034b50;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
constexpr quint16 Encrypted = 1;
constexpr quint16 Utf8Name = 1 << 11;

quint16 u16(const char *at)
{
    const auto *b = reinterpret_cast<const uchar *>(at);
    return quint16(b[0] | b[1] << 8);
}

quint32 u32(const char *at)
{
    return quint32(u16(at)) | quint32(u16(at + 2)) << 16;
}

quint64 u64(const char *at)
{
    return quint64(u32(at)) | quint64(u32(at + 4)) << 32;
}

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
        archive *a = archive_read_new();
        archive_read_support_format_7zip(a);
        if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 1 << 16) != ARCHIVE_OK) {
            *problem = QString::fromLocal8Bit(archive_error_string(a));
            archive_read_free(a);
            return nullptr;
        }
        archive_entry *entry = nullptr;
        qint64 position = 0;
        int status = ARCHIVE_OK;
        while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK && position < MaxMembers) {
            const char *utf8 = archive_entry_pathname_utf8(entry);
            const QString name = QString::fromUtf8(utf8 ? utf8 : "");
            if (archive_entry_filetype(entry) == AE_IFREG && !name.isEmpty() && !name.endsWith(u'/'))
                index->m_members.insert(name.toCaseFolded(), Member{position, archive_entry_size(entry), name});
            ++position;
        }
        if (status != ARCHIVE_EOF && status != ARCHIVE_OK) {
            *problem = QString::fromLocal8Bit(archive_error_string(a));
            archive_read_free(a);
            return nullptr;
        }
        archive_read_free(a);
        return index;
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
    // most 65,535 bytes; a zip64 locator may stand just before it.
    const qint64 tailSize = std::min(m_size, EndSize + 0xffff + LocatorSize);
    QByteArray tail(tailSize, Qt::Uninitialized);
    if (tailSize < EndSize || !readAt(m_size - tailSize, tail.data(), tailSize)) {
        *problem = damaged(m_path);
        return false;
    }
    qint64 end = -1; // in tail
    for (qint64 at = tailSize - EndSize; at >= 0; --at) {
        const char *record = tail.constData() + at;
        // The last end record whose comment fits in the file.
        if (u32(record) == EndMagic && at + EndSize + u16(record + 20) <= tailSize) {
            end = at;
            break;
        }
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
        || entries > directorySize / EntrySize) {
        *problem = damaged(m_path);
        return false;
    }

    QByteArray directory(qsizetype(directorySize), Qt::Uninitialized);
    if (!readAt(qint64(directoryOffset), directory.data(), qint64(directorySize))) {
        *problem = damaged(m_path);
        return false;
    }
    m_members.reserve(qsizetype(std::min<quint64>(entries, MaxMembers)));
    const char *const first = directory.constData();
    const qint64 size = directory.size();
    qint64 at = 0;
    for (quint64 i = 0; i < entries; ++i) {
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

        Member member;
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

        const char *name = entry + EntrySize;
        // Names not in UTF-8 are from old packers; they are never a machine's
        // name, and Latin-1 keeps them apart from each other.
        const QByteArrayView bytes(name, nameSize);
        member.name = (member.flags & Utf8Name) || bytes.isValidUtf8() ? QString::fromUtf8(bytes)
                                                                        : QString::fromLatin1(bytes);
        if (member.name.isEmpty() || member.name.endsWith(u'/'))
            continue;
        m_members.insert(member.name.toCaseFolded(), member);
    }
    return true;
}

bool ArchiveIndex::contains(const QString &member) const
{
    return m_members.contains(member.toCaseFolded());
}

QByteArray ArchiveIndex::read(const QString &member, qint64 limit, QString *problem) const
{
    const auto it = m_members.constFind(member.toCaseFolded());
    if (it == m_members.cend()) {
        *problem = QStringLiteral("%1 holds no %2").arg(m_path, member);
        return {};
    }
    if (it->size > limit || it->size < 0) {
        *problem = QStringLiteral("%1 in %2 is larger than %3 bytes").arg(it->name, m_path).arg(limit);
        return {};
    }
    if (m_kind == Kind::SevenZip)
        return readSevenZip(*it, limit, problem);

    return readZip(*it, problem);
}

QByteArray ArchiveIndex::readZip(const Member &member, QString *problem) const
{
    if (member.flags & Encrypted) {
        *problem = QStringLiteral("%1 in %2 is encrypted").arg(member.name, m_path);
        return {};
    }
    if (member.method != Stored && member.method != Deflated) {
        *problem = QStringLiteral("%1 in %2 is packed in a way that cannot be read (method %3)")
                       .arg(member.name, m_path)
                       .arg(member.method);
        return {};
    }
    const QString broken = QStringLiteral("%1 in %2 is damaged").arg(member.name, m_path);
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

QByteArray ArchiveIndex::readSevenZip(const Member &member, qint64 limit, QString *problem) const
{
    archive *a = archive_read_new();
    archive_read_support_format_7zip(a);
    QByteArray bytes;
    if (archive_read_open_filename(a, QFile::encodeName(m_path).constData(), 1 << 16) != ARCHIVE_OK) {
        *problem = QString::fromLocal8Bit(archive_error_string(a));
        archive_read_free(a);
        return {};
    }
    archive_entry *entry = nullptr;
    for (qint64 position = 0; archive_read_next_header(a, &entry) == ARCHIVE_OK; ++position) {
        if (position != member.index)
            continue;
        bytes.resize(qsizetype(member.size));
        const la_ssize_t got = archive_read_data(a, bytes.data(), size_t(bytes.size()));
        if (got != member.size || member.size > limit) {
            *problem = QStringLiteral("%1 in %2 is damaged").arg(member.name, m_path);
            bytes.clear();
        }
        break;
    }
    archive_read_free(a);
    if (bytes.isEmpty() && problem->isEmpty())
        *problem = QStringLiteral("%1 in %2 could not be read").arg(member.name, m_path);
    return bytes;
}
