#include "core/catalogue/CatalogueStore.h"

#include "core/catalogue/CatalogueFormat.h"

#include "core/catalogue/GameFilter.h"
#include "core/files/BinaryWriter.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CatalogueStore {

namespace {

using namespace Format;

// Every read is checked against the end, so a damaged file ends in a problem,
// never in a read past the buffer.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool u32(quint32 *value)
    {
        if (!has(4))
            return false;
        *value = qFromLittleEndian<quint32>(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool i64(qint64 *value)
    {
        if (!has(8))
            return false;
        *value = qFromLittleEndian<qint64>(m_bytes.data() + m_pos);
        m_pos += 8;
        return true;
    }
    bool text(QString *value, quint32 maxSize)
    {
        quint32 size = 0;
        if (!u32(&size) || !has(qint64(size) * 2))
            return false;
        if (size > maxSize) {
            m_overLimit = true;
            return false;
        }
        if (size == 0) {
            value->clear();
            return true;
        }
        QString text(size, Qt::Uninitialized);
        std::memcpy(text.data(), m_bytes.data() + m_pos, size_t(size) * 2);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            for (QChar &c : text)
                c = QChar(qFromLittleEndian(c.unicode()));
        }
        *value = std::move(text);
        m_pos += qsizetype(size) * 2;
        return true;
    }
    bool raw(qsizetype size, const char **data)
    {
        if (size < 0 || !has(size))
            return false;
        *data = m_bytes.data() + m_pos;
        m_pos += size;
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    // A text was longer than the writer ever writes.
    bool overLimit() const { return m_overLimit; }
    qsizetype position() const { return m_pos; }

private:
    bool has(qint64 size) const { return size >= 0 && size <= m_bytes.size() - m_pos; }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_overLimit = false;
};

Loaded damaged(const QString &what)
{
    return Loaded{std::nullopt, what};
}

} // namespace

QString cacheDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/quarnel");
}

namespace {

// Whoever can write the cache folder decides what the Games window lists.
bool privateCacheDir(bool create, QString *problem)
{
    return Platform::ensurePrivateFolder(cacheDir(), create, QStringLiteral("could put a game list of their own into it"),
                                         problem);
}

} // namespace

bool ensureCacheDir(QString *problem)
{
    return privateCacheDir(true, problem);
}

QString pathFor(const QString &program)
{
    const QByteArray key = QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return cacheDir() + QStringLiteral("/catalogue-") + QString::fromLatin1(key) + QStringLiteral(".bin");
}

bool exists(const QString &program)
{
    // Whatever is there counts, so that a folder or a FIFO in its place is
    // reported when it is read, not passed over for the old lists.
    return QFileInfo::exists(pathFor(program));
}

ProgramStamp stampOf(const QString &program)
{
    struct stat info {};
    if (::stat(QFile::encodeName(program).constData(), &info) != 0)
        return {};
    return ProgramStamp{static_cast<qint64>(info.st_size),
                        static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

namespace {

Loaded headerProblem(const Reader &in)
{
    return damaged(in.overLimit() ? QStringLiteral("its header is damaged") : QStringLiteral("its header is cut short"));
}

// The header both formats share, up to the texts.
Loaded readHeader(Reader &in, quint32 *format)
{
    const char *magic = nullptr;
    if (!in.raw(sizeof Magic, &magic) || std::memcmp(magic, Magic, sizeof Magic) != 0)
        return damaged(QStringLiteral("it is not a Quarnel game list"));
    if (!in.u32(format)
        || (*format != FormatVersion && *format != NoPathsFormat && *format != NoCoinsFormat
            && *format != PreviousFormat))
        return damaged(QStringLiteral("it was written by another version of Quarnel"));

    Stored stored;
    quint32 optionCount = 0;
    if (!in.text(&stored.program, MaxProgram) || !in.i64(&stored.stamp.size) || !in.i64(&stored.stamp.modified)
        || !in.text(&stored.version, MaxVersion) || !in.u32(&optionCount))
        return headerProblem(in);
    if (optionCount > MaxOptions)
        return damaged(QStringLiteral("its header is damaged"));
    for (quint32 i = 0; i < optionCount; ++i) {
        QString option;
        if (!in.text(&option, MaxOption))
            return headerProblem(in);
        stored.options.append(option);
    }
    if (*format >= FormatVersion) {
        for (QString *path : {&stored.paths.romPath, &stored.paths.samplePath, &stored.paths.snapshotDirectory,
                              &stored.paths.snapName}) {
            if (!in.text(path, MaxPath))
                return headerProblem(in);
        }
    }
    return Loaded{std::move(stored), {}};
}

// The earlier layout, each text behind its length, rewritten in today's:
// the records are the same, the texts move behind them, each ending in a NUL.
std::optional<QByteArray> upgradePrevious(QByteArrayView bytes, Reader in, QString *problem)
{
    const qsizetype headerEnd = in.position();
    quint32 textCount = 0;
    if (!in.u32(&textCount) || textCount == 0 || textCount > quint32(bytes.size() / 4)
        || textCount > quint32(MachineTable::MaxMachines) * TextsPerRecord + 1) {
        *problem = QStringLiteral("its string table is damaged");
        return std::nullopt;
    }
    BinaryWriter offsets;
    BinaryWriter texts;
    quint32 offset = 0;
    for (quint32 i = 0; i < textCount; ++i) {
        quint32 size = 0;
        const char *data = nullptr;
        if (!in.u32(&size) || size > quint32(MachineTable::MaxTextAny) || !in.raw(qsizetype(size) * 2, &data)) {
            *problem = QStringLiteral("its string table is cut short");
            return std::nullopt;
        }
        offsets.u32(offset);
        texts.raw(data, qsizetype(size) * 2);
        texts.raw("\0\0", 2);
        offset += size + 1;
    }
    quint32 count = 0;
    const char *records = nullptr;
    if (!in.u32(&count) || count > quint32(MachineTable::MaxMachines)
        || !in.raw(qsizetype(count) * RecordBytes, &records) || !in.atEnd()) {
        *problem = QStringLiteral("its game records are cut short or followed by stray bytes");
        return std::nullopt;
    }
    BinaryWriter out;
    out.raw(bytes.data(), headerEnd);
    // The same layout as the format without coin slots, whose header it has.
    qToLittleEndian<quint32>(NoCoinsFormat, out.bytes().data() + sizeof Magic);
    out.u32(textCount);
    out.u32(offset);
    out.u32(count);
    out.raw(offsets.bytes().constData(), offsets.bytes().size());
    out.raw(records, qsizetype(count) * RecordBytes);
    out.raw(texts.bytes().constData(), texts.bytes().size());
    return std::move(out.bytes());
}

// owner keeps bytes alive for as long as the machines are served from them.
Loaded parse(std::shared_ptr<const void> owner, QByteArrayView bytes)
{
    Reader in(bytes);
    quint32 format = 0;
    Loaded loaded = readHeader(in, &format);
    if (!loaded.catalogue)
        return loaded;
    if (format == PreviousFormat) {
        QString problem;
        std::optional<QByteArray> upgraded = upgradePrevious(bytes, in, &problem);
        if (!upgraded)
            return damaged(problem);
        return deserialize(*upgraded);
    }

    quint32 textCount = 0;
    quint32 charCount = 0;
    quint32 count = 0;
    const char *offsets = nullptr;
    const char *records = nullptr;
    const char *texts = nullptr;
    const bool counted = in.u32(&textCount) && in.u32(&charCount) && in.u32(&count);
    if (counted && count > quint32(MachineTable::MaxMachines))
        return damaged(QStringLiteral("its tables have impossible sizes"));
    if (!counted || !in.raw(qsizetype(textCount) * 4, &offsets)
        || !in.raw(qsizetype(count) * RecordBytes, &records) || !in.raw(qsizetype(charCount) * 2, &texts))
        return damaged(QStringLiteral("its game records are cut short or followed by stray bytes"));
    if (format >= FormatVersion) {
        quint32 orderCount = 0;
        const char *order = nullptr;
        if (!in.u32(&orderCount) || orderCount != count || !in.raw(qsizetype(count) * 4, &order))
            return damaged(QStringLiteral("its title order is cut short"));
        // Each machine exactly once.
        std::vector<bool> seen(size_t(count) + 1);
        for (quint32 i = 0; i < count; ++i) {
            const quint32 entry = qFromLittleEndian<quint32>(order + qsizetype(i) * 4);
            if (entry == 0 || entry > count || seen[entry])
                return damaged(QStringLiteral("its title order is damaged"));
            seen[entry] = true;
        }
        loaded.catalogue->titleOrder = StoredOrder(owner, order, count);
    }
    if (!in.atEnd())
        return damaged(QStringLiteral("its game records are cut short or followed by stray bytes"));
    const QString problem = MachineTable::adopt(std::move(owner), QByteArrayView(offsets, qsizetype(textCount) * 4),
                                                QByteArrayView(records, qsizetype(count) * RecordBytes),
                                                QByteArrayView(texts, qsizetype(charCount) * 2),
                                                &loaded.catalogue->machines);
    if (!problem.isEmpty())
        return damaged(problem);
    return loaded;
}

} // namespace

Catalogue Stored::toCatalogue() const
{
    Catalogue catalogue;
    catalogue.program = program;
    catalogue.stamp = stamp;
    catalogue.version = version;
    catalogue.options = options;
    catalogue.paths = paths;
    catalogue.machines.reserve(size_t(machines.count()));
    for (int i = 0; i < machines.count(); ++i)
        catalogue.machines.push_back(machines.info(i));
    return catalogue;
}

Loaded deserialize(const QByteArray &bytes)
{
    auto owner = std::make_shared<const QByteArray>(bytes);
    const QByteArrayView view(*owner);
    return parse(std::move(owner), view);
}

Loaded deserialize(QByteArrayView bytes)
{
    return deserialize(bytes.toByteArray());
}

Loaded load(const QString &program)
{
    if (QString problem; !privateCacheDir(false, &problem))
        return damaged(problem);
    const QString path = pathFor(program);
    // Copied, not mapped: the list is served from these bytes for as long as
    // it is shown, and a mapped file cut short or written over in place (by a
    // copy, another Quarnel, another user) would end the program at the next
    // scroll.
    const SafeFile::Mapped copied = SafeFile::copyRegular(path, SafeFile::ListLimit);
    if (!copied.ok())
        return damaged(copied.problem);
    const QByteArrayView bytes = copied.file->bytes();
    Loaded loaded = parse(copied.file, bytes);
    if (loaded.catalogue && loaded.catalogue->program != program)
        return damaged(QStringLiteral("it belongs to another emulator (%1)").arg(loaded.catalogue->program));
    // A list kept in the earlier layout is stored again in today's, so that
    // the next start reads it as it is instead of rewriting it in memory. Should that
    // fail, the earlier file stays and is read as it is.
    quint32 format = 0;
    if (loaded.catalogue && bytes.size() >= qsizetype(sizeof Magic) + 4)
        format = qFromLittleEndian<quint32>(bytes.data() + sizeof Magic);
    if (format == PreviousFormat)
        save(program, serialize(loaded.catalogue->toCatalogue()));
    return loaded;
}

Loaded loadHeader(const QString &program)
{
    if (QString problem; !privateCacheDir(false, &problem))
        return damaged(problem);
    // Every header this version writes fits in far less. Not waited on: a
    // FIFO in the file's place is no list.
    constexpr qsizetype Part = qsizetype(1) << 20;
    const int fd = ::open(QFile::encodeName(pathFor(program)).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QByteArray bytes(std::min<qsizetype>(Part, qsizetype(st.st_size)), Qt::Uninitialized);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        bytes.truncate(got);
        ::close(fd);
        Reader in(bytes);
        quint32 format = 0;
        Loaded loaded = readHeader(in, &format);
        if (loaded.catalogue && format == FormatVersion && loaded.catalogue->program == program)
            return loaded;
    } else if (fd >= 0) {
        ::close(fd);
    }
    Loaded loaded = load(program);
    if (loaded.catalogue)
        loaded.catalogue->machines = MachineTable();
    return loaded;
}

} // namespace CatalogueStore
