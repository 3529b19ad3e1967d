// The setup file beside the stored catalogue: one record a machine, each read
// on its own when a machine's options are shown or it is started, and the
// emulator's screen shader chains at the end.
#include "core/catalogue/MachineSetup.h"

#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SetupStore {

namespace {

// Stores and looks up the machines' encoded setups in one little-endian file: a header, a table of
// count + 1 offsets, the records end to end, then the shader chains as newline-ended words. save()
// writes it whole, load() reads one machine's record and the chains by position, and
// machinesTaking() scans every record for a file extension. The program's stamp and the machine
// count in the header tie the file to one catalogue, so both readers need the values that save()
// was given. Records are found by machine index alone, so their order must be the catalogue's.
constexpr char Magic[8] = {'Q', 'N', 'S', 'E', 'T', '\x01', '\r', '\n'};
constexpr quint32 FormatVersion = 1;
// Magic, format, machine count, the program's size and time.
constexpr qsizetype HeaderBytes = 8 + 4 + 4 + 8 + 8;
constexpr int MaxChains = 256;
constexpr qsizetype MaxChainBytes = 64 * 1024;

// Fills the whole buffer or fails. pread may deliver less than asked, so each round moves on by
// what came: 20 of 32 bytes leaves 12 to read at offset + 20. The end of the file counts as
// failure, while a size of 0 succeeds without reading, as an empty record needs.
bool readAt(int fd, qint64 offset, char *into, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, into, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        size -= got;
    }
    return true;
}

} // namespace

QString pathFor(const QString &program)
{
    // The catalogue's path must end in a four-character suffix: "x.bin" becomes "x-setup.bin".
    QString path = CatalogueStore::pathFor(program);
    path.chop(4); // ".bin"
    return path + QStringLiteral("-setup.bin");
}

// Returns the reason for a failure, from the cache folder or from the write.
QString save(const QString &program, CatalogueStore::ProgramStamp stamp, const std::vector<QByteArray> &records,
             const QStringList &shaderChains)
{
    const size_t count = std::min<size_t>(records.size(), MachineTable::MaxMachines);
    qsizetype blob = 0;
    // A record's length is cut to MaxRecord here, in the offset table and in the blob alike; if
    // one of them differed, every later record would be read from the wrong place.
    for (size_t i = 0; i < count; ++i)
        blob += std::min(records[i].size(), MaxRecord);
    BinaryWriter out;
    out.reserve(HeaderBytes + qsizetype(count + 1) * 4 + blob + 1024);
    out.raw(Magic, sizeof Magic);
    out.u32(FormatVersion);
    out.u32(quint32(count));
    out.i64(stamp.size);
    out.i64(stamp.modified);
    quint32 offset = 0;
    for (size_t i = 0; i < count; ++i) {
        out.u32(offset);
        offset += quint32(std::min(records[i].size(), MaxRecord));
    }
    // The extra last offset closes the last record and marks where the chains begin. Records of
    // 10, 0 and 5 bytes give 0, 10, 10, 15, so machine 1 is empty.
    out.u32(offset);
    for (size_t i = 0; i < count; ++i)
        out.raw(records[i].constData(), std::min(records[i].size(), MaxRecord));
    QByteArray chains;
    int kept = 0;
    for (const QString &chain : shaderChains) {
        const QByteArray word = chain.toLatin1();
        // A chain with characters outside Latin-1 would come back altered, so the round trip must
        // give the same text. Skipped chains don't count towards MaxChains.
        if (kept == MaxChains || !MachineSetup::isWord(word) || QString::fromLatin1(word) != chain)
            continue;
        chains += word + '\n';
        ++kept;
    }
    out.raw(chains.constData(), chains.size());
    QString problem;
    if (!CatalogueStore::ensureCacheDir(&problem))
        return problem;
    return SafeFile::replace(pathFor(program), out.bytes(), 0600);
}

Read load(const QString &program, CatalogueStore::ProgramStamp stamp, int count, int machine)
{
    // This also guarantees that the offset at machine + 1 is inside the table.
    if (machine < 0 || machine >= count)
        return {};
    const QByteArray path = QFile::encodeName(pathFor(program));
    // Non-blocking, so that a FIFO put in its place cannot hold the window.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A file that can't be opened gives an empty result without a message, unlike a damaged one.
    if (fd < 0)
        return {};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    const Read damaged{std::nullopt, {}, QStringLiteral("The stored machine options are damaged; "
                                                        "Update Game List writes them again.")};
    struct stat info {};
    // A FIFO or device that opened is turned away here, before anything is read from it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return damaged;
    char header[HeaderBytes];
    if (!readAt(fd, 0, header, HeaderBytes) || std::memcmp(header, Magic, sizeof Magic) != 0
        || qFromLittleEndian<quint32>(header + 8) != FormatVersion)
        return damaged;
    // Another catalogue's setups describe other machines: better none.
    if (qFromLittleEndian<quint32>(header + 12) != quint32(count)
        || CatalogueStore::ProgramStamp{qFromLittleEndian<qint64>(header + 16), qFromLittleEndian<qint64>(header + 24)}
               != stamp)
        return {};
    // Two neighbouring offsets, the record's begin and end.
    char offsets[8];
    char last[4];
    if (!readAt(fd, HeaderBytes + qint64(machine) * 4, offsets, 8)
        || !readAt(fd, HeaderBytes + qint64(count) * 4, last, 4))
        return damaged;
    const quint32 begin = qFromLittleEndian<quint32>(offsets);
    const quint32 end = qFromLittleEndian<quint32>(offsets + 4);
    const qint64 blobStart = HeaderBytes + (qint64(count) + 1) * 4;
    const qint64 blobEnd = blobStart + qFromLittleEndian<quint32>(last);
    // Checked before the buffers are allocated, so damaged offsets can't ask for huge ones. The
    // order matters: end < begin comes first because the unsigned subtraction would wrap. With
    // three machines and 15 record bytes, the blob runs from 48 to 63 and the rest of the file is
    // chains.
    if (end < begin || end - begin > quint32(MaxRecord) || blobStart + end > blobEnd || blobEnd > qint64(info.st_size)
        || qint64(info.st_size) - blobEnd > MaxChainBytes)
        return damaged;
    QByteArray record(qsizetype(end - begin), Qt::Uninitialized);
    QByteArray chains(qsizetype(info.st_size - blobEnd), Qt::Uninitialized);
    if (!readAt(fd, blobStart + begin, record.data(), record.size())
        || !readAt(fd, blobEnd, chains.data(), chains.size()))
        return damaged;
    Read read;
    read.setup = MachineSetup::decode(record);
    if (!read.setup)
        return damaged;
    for (QByteArrayView chain : chains.split('\n')) {
        if (MachineSetup::isWord(chain))
            read.shaderChains << QString::fromLatin1(chain);
    }
    return read;
}

// Gives machine indexes in ascending order, each at most once. Any problem with the file yields an
// empty list, not a message.
QList<int> machinesTaking(const QString &program, CatalogueStore::ProgramStamp stamp, int count,
                          const QString &extension)
{
    QList<int> found;
    const QByteArray wanted = extension.toLower().toLatin1();
    if (count <= 0 || !MachineSetup::isWord(wanted))
        return found;
    const SafeFile::Read read = SafeFile::readRegular(pathFor(program), SafeFile::ListLimit);
    const QByteArray &bytes = read.bytes;
    const qint64 blobStart = HeaderBytes + (qint64(count) + 1) * 4;
    // The size test must precede the header reads: it ensures that the header and the full offset
    // table are present.
    if (!read.ok() || bytes.size() < blobStart || std::memcmp(bytes.constData(), Magic, sizeof Magic) != 0
        || qFromLittleEndian<quint32>(bytes.constData() + 12) != quint32(count)
        || CatalogueStore::ProgramStamp{qFromLittleEndian<qint64>(bytes.constData() + 16),
                                        qFromLittleEndian<qint64>(bytes.constData() + 24)} != stamp)
        return found;
    for (int machine = 0; machine < count; ++machine) {
        const char *offsets = bytes.constData() + HeaderBytes + qint64(machine) * 4;
        const quint32 begin = qFromLittleEndian<quint32>(offsets);
        const quint32 end = qFromLittleEndian<quint32>(offsets + 4);
        // A bad offset ends the scan, but machines found before it are still returned.
        if (end < begin || blobStart + end > bytes.size())
            break;
        const QByteArrayView record(bytes.constData() + blobStart + begin, end - begin);
        // Only device lines name extensions: their last field, a comma list.
        for (qsizetype at = 0; at < record.size();) {
            qsizetype lineEnd = record.indexOf('\n', at);
            if (lineEnd < 0)
                lineEnd = record.size();
            const QByteArrayView line = record.sliced(at, lineEnd - at);
            at = lineEnd + 1;
            if (!line.startsWith('d'))
                continue;
            // Without a separator lastIndexOf gives -1, so the list is then the whole line.
            const QByteArrayView list = line.sliced(line.lastIndexOf('\x1f') + 1);
            bool takes = false;
            // Whole entries are compared: "bin" matches in "zip,bin" but not in "zip,bin2".
            for (QByteArrayView one : QByteArray::fromRawData(list.data(), list.size()).split(','))
                takes = takes || one == wanted;
            if (takes) {
                found << machine;
                break;
            }
        }
    }
    return found;
}

} // namespace SetupStore
