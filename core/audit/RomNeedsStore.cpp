// The needs file: a header that ties it to the catalogue it was made with,
// then the collector's body.
#include "core/audit/RomNeeds.h"

#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace RomNeedsStore {

namespace {

constexpr char Magic[8] = {'Q', 'N', 'R', 'O', 'M', '\x01', '\r', '\n'};
// 2: a device's ROMs keep their region.
constexpr quint32 FormatVersion = 2;
// Magic, format, the program's size and time, machine count.
constexpr qsizetype HeaderBytes = 8 + 4 + 8 + 8 + 4;
// The emulator's whole list needs some 25 MB; anything far past it is not ours.
constexpr qint64 MaxFileBytes = qint64(512) << 20;

} // namespace

QString pathFor(const QString &program)
{
    QString path = CatalogueStore::pathFor(program);
    path.chop(4); // ".bin"
    return path + QStringLiteral("-romneeds.bin");
}

QString save(const QString &program, CatalogueStore::ProgramStamp stamp, int machineCount, QByteArray &file)
{
    static_assert(HeaderBytes == RomNeedsCollector::HeaderRoom);
    if (file.size() < HeaderBytes)
        return QStringLiteral("no ROM needs were gathered");
    BinaryWriter header;
    header.raw(Magic, sizeof Magic);
    header.u32(FormatVersion);
    header.i64(stamp.size);
    header.i64(stamp.modified);
    header.u32(quint32(machineCount));
    std::memcpy(file.data(), header.bytes().constData(), size_t(HeaderBytes));
    QString problem;
    if (!CatalogueStore::ensureCacheDir(&problem))
        return problem;
    return SafeFile::replace(pathFor(program), file, 0600);
}

namespace {

// The machine count its header gives, when it is a needs file of this stamp.
std::optional<quint32> checkHeader(QByteArrayView file, std::optional<CatalogueStore::ProgramStamp> stamp, QString *problem)
{
    if (file.size() < HeaderBytes || std::memcmp(file.data(), Magic, sizeof Magic) != 0
        || qFromLittleEndian<quint32>(file.data() + 8) != FormatVersion) {
        *problem = QStringLiteral("the stored ROM needs are damaged or of another version; "
                                  "Update Game List writes them again");
        return std::nullopt;
    }
    const CatalogueStore::ProgramStamp made{qFromLittleEndian<qint64>(file.data() + 12),
                                            qFromLittleEndian<qint64>(file.data() + 20)};
    if (stamp && made != *stamp) {
        *problem = QStringLiteral("the stored ROM needs are of another game list; "
                                  "Update Game List writes them again");
        return std::nullopt;
    }
    const quint32 count = qFromLittleEndian<quint32>(file.data() + 28);
    // A machine takes at least 12 bytes (its record, a name, its end).
    if (count > (1 << 24) || qint64(count) * 12 > file.size() - HeaderBytes) {
        *problem = QStringLiteral("the stored ROM needs are damaged (they name more machines than they hold); "
                                  "Update Game List writes them again");
        return std::nullopt;
    }
    return count;
}

} // namespace

Read parse(const QByteArray &file, std::optional<CatalogueStore::ProgramStamp> stamp)
{
    Read result;
    const std::optional<quint32> count = checkHeader(file, stamp, &result.problem);
    if (!count)
        return result;
    result.needs = RomNeeds::decode(file, HeaderBytes, &result.problem, int(*count));
    if (result.needs && quint32(result.needs->count()) != *count) {
        result.needs.reset();
        result.problem = QStringLiteral("the stored ROM needs are cut short; Update Game List writes them again");
    }
    return result;
}

QString changedWhileRead()
{
    return QStringLiteral("the stored ROM needs were changed by another program while they were read; "
                          "Update Game List writes them again");
}

Read load(const QString &program, CatalogueStore::ProgramStamp stamp)
{
    // Mapped: an audit reads again only the machines whose sets are on the
    // shelf, so once decoding has walked the whole file its pages are let go,
    // and those read again come back from the page cache. We only replace
    // the file by a rename; one cut in place by another program (a cache
    // restored with cp) reads as zeros, and the audit says so.
    const SafeFile::Mapped file = SafeFile::mapRegular(pathFor(program), MaxFileBytes);
    if (!file.ok()) {
        Read result;
        result.problem = QStringLiteral("the ROM needs of the game list cannot be read (%1); "
                                        "Update Game List writes them")
                             .arg(file.problem);
        return result;
    }
    const QByteArrayView bytes = file.file->bytes();
    Read result = parse(QByteArray::fromRawData(bytes.data(), bytes.size()), stamp);
    if (file.file->damaged()) {
        result.needs.reset();
        result.problem = changedWhileRead();
    } else if (result.needs) {
        result.needs->keepAlive(file.file);
        result.needs->dropPages();
    }
    return result;
}

std::optional<RomNeeds::Names> parseNames(QByteArrayView file, std::optional<CatalogueStore::ProgramStamp> stamp,
                                          QString *problem)
{
    const std::optional<quint32> count = checkHeader(file, stamp, problem);
    return count ? RomNeeds::names(file, HeaderBytes, problem, int(*count)) : std::nullopt;
}

NamesRead loadNames(const QString &program, CatalogueStore::ProgramStamp stamp)
{
    NamesRead result;
    const SafeFile::Mapped file = SafeFile::mapRegular(pathFor(program), MaxFileBytes);
    if (!file.ok()) {
        result.problem = file.problem;
        return result;
    }
    std::optional<RomNeeds::Names> names = parseNames(file.file->bytes(), stamp, &result.problem);
    if (file.file->damaged()) {
        result.problem = changedWhileRead();
        return result;
    }
    if (names) {
        result.names = std::move(*names);
        result.file = file.file;
    }
    return result;
}

} // namespace RomNeedsStore
