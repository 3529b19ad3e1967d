// Header layouts (big-endian): every version has the tag "MComprHD", the
// header's length at 8 and the version at 12.
//   v3 (120 bytes): total hunks 24, hunk bytes 76, SHA-1 80; map at 120
//   v4 (108 bytes): total hunks 24, hunk bytes 44, SHA-1 48; map at 108
//   v3 and v4 maps: 16 bytes a hunk
//   v5 (124 bytes): compressors 16..31, logical bytes 32, map offset 40,
//   hunk bytes 56, unit bytes 60, SHA-1 84. Uncompressed: 4 bytes a hunk at
//   the map offset. Compressed: a 16-byte map header there, whose first
//   four bytes give the length of the compressed map behind it.
#include "core/audit/ChdHeader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ChdHeader {

namespace {

quint32 be32(const uchar *b)
{
    return quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
}

quint64 be64(const uchar *b)
{
    return quint64(be32(b)) << 32 | be32(b + 4);
}

ssize_t readAt(int fd, void *into, size_t n, off_t at)
{
    ssize_t got = 0;
    do
        got = ::pread(fd, into, n, at);
    while (got < 0 && errno == EINTR);
    return got;
}

// Why the emulator could not open a CHD of this header and size; empty when it could.
QString damage(int fd, const uchar *header, ssize_t got, quint64 fileSize)
{
    if (got < 16 || std::memcmp(header, "MComprHD", 8) != 0)
        return QStringLiteral("it is no CHD");
    const quint32 length = be32(header + 8), version = be32(header + 12);
    const quint32 expected = version == 5 ? 124 : version == 4 ? 108 : version == 3 ? 120 : 0;
    if (!expected)
        return QStringLiteral("it is a CHD of version %1, which the emulator does not read").arg(version);
    if (length != expected)
        return QStringLiteral("its header is damaged");
    if (got < ssize_t(expected))
        return QStringLiteral("it is cut short inside its header");
    // The map: entries of entryBytes each, at mapAt.
    quint64 hunkBytes = 0, entries = 0, entryBytes = 16, mapAt = expected;
    if (version == 5) {
        hunkBytes = be32(header + 56);
        const quint64 logical = be64(header + 32);
        if (hunkBytes == 0 || be32(header + 60) == 0)
            return QStringLiteral("its header gives no hunk or unit size");
        entries = logical / hunkBytes + (logical % hunkBytes != 0);
        entryBytes = 4;
        mapAt = be64(header + 40);
        if (be32(header + 16) != 0) {
            uchar mapHeader[16];
            if (mapAt > fileSize || fileSize - mapAt < 16 || readAt(fd, mapHeader, 16, off_t(mapAt)) != 16)
                return QStringLiteral("it is cut short before its hunk map (%1 bytes, the map at %2)").arg(fileSize).arg(mapAt);
            entries = 16 + quint64(be32(mapHeader));
            entryBytes = 1;
        }
    } else {
        entries = be32(header + 24);
        hunkBytes = be32(header + (version == 4 ? 44 : 76));
        if (hunkBytes == 0)
            return QStringLiteral("its header gives no hunk size");
    }
    // Divided, not multiplied: a forged logical size must not wrap around.
    if (mapAt > fileSize || entries > (fileSize - mapAt) / entryBytes)
        return QStringLiteral("it is cut short: its header gives a hunk map of %1 entries of %2 bytes at %3, "
                              "the file has %4 bytes")
            .arg(entries)
            .arg(entryBytes)
            .arg(mapAt)
            .arg(fileSize);
    return {};
}

} // namespace

std::optional<QByteArray> sha1(const QString &path, QString *problem)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *problem = QStringLiteral("%1 cannot be read: %2")
                       .arg(path, fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("not a regular file"));
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    uchar header[124] = {};
    const ssize_t got = readAt(fd, header, sizeof header, 0);
    const QString why = damage(fd, header, got, quint64(st.st_size));
    ::close(fd);
    if (!why.isEmpty()) {
        *problem = QStringLiteral("%1 cannot be opened as the emulator opens it: %2").arg(path, why);
        return std::nullopt;
    }
    const int at = be32(header + 12) == 5 ? 84 : be32(header + 12) == 4 ? 48 : 80;
    return QByteArray(reinterpret_cast<const char *>(header + at), 20);
}

} // namespace ChdHeader
