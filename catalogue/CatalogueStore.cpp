/*
 * Stores an emulator's game list as a binary file in the user's cache folder and reads it back.
 * Saving makes the folder, turns the catalogue into bytes and hands them to SafeFile; loading
 * checks the bytes, then compares the program path stored inside with the one asked for. The order
 * is fixed: magic, format version, header, a table of distinct strings, then 36-byte records that
 * refer to strings by number. serialize and deserialize must agree on it byte for byte. A failed
 * load gives a problem text and no catalogue.
 */
#include "catalogue/CatalogueStore.h"

#include "app/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>

namespace CatalogueStore {

namespace {

constexpr char Magic[8] = {'Q', 'N', 'C', 'A', 'T', '\x01', '\r', '\n'};
// deserialize accepts this number alone. A change to the header, the order of the strings, the
// enum values or the flag bits needs a new one, or older files would be read with the wrong
// layout.
constexpr quint32 FormatVersion = 2;
constexpr int StringsPerRecord = 8;
constexpr int RecordBytes = StringsPerRecord * 4 + 4;

// Numbers go out little-endian, so a file reads the same on machines of either byte order. Nothing
// marks a value's type: Reader must ask for the same types in the same order.
class Writer
{
public:
    void u32(quint32 value)
    {
        const quint32 le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&le), 4);
    }
    void i64(qint64 value)
    {
        const qint64 le = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char *>(&le), 8);
    }
    void byte(quint8 value) { m_bytes.append(static_cast<char>(value)); }
    // UTF-16 as the strings are held in memory: loading one is one copy.
    void text(const QString &value)
    {
        u32(static_cast<quint32>(value.size()));
        for (QChar c : value) {
            const quint16 le = qToLittleEndian(c.unicode());
            m_bytes.append(reinterpret_cast<const char *>(&le), 2);
        }
    }
    void raw(const char *data, qsizetype size) { m_bytes.append(data, size); }
    QByteArray &bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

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
    bool text(QString *value)
    {
        quint32 size = 0;
        // Widened before doubling: a damaged length of 0x80000000 would wrap to 0 in 32 bits and
        // pass the check.
        if (!u32(&size) || !has(qint64(size) * 2))
            return false;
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

private:
    // Compares with what is left instead of adding to m_pos, so a huge size cannot overflow the
    // sum.
    bool has(qint64 size) const { return size >= 0 && size <= m_bytes.size() - m_pos; }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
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

bool ensureCacheDir(QString *problem)
{
    const QString dir = cacheDir();
    if (QFileInfo(dir).isDir())
        return true;
    // Every folder made on the way is the user's alone.
    const QByteArray native = QFile::encodeName(dir);
    // The search starts at 1 to skip the root slash. /home/u/.cache/quarnel is tried as /home,
    // /home/u, /home/u/.cache and, once no slash is left, whole. Existing folders give EEXIST and
    // keep their modes.
    for (qsizetype slash = native.indexOf('/', 1); ; slash = native.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? native : native.left(slash);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            break;
        if (slash < 0)
            break;
    }
    // The folder itself decides, not the last mkdir, since a plain file of that name gives EEXIST
    // too.
    if (QFileInfo(dir).isDir())
        return true;
    if (problem)
        *problem = QStringLiteral("cannot create the folder %1").arg(dir);
    return false;
}

QString pathFor(const QString &program)
{
    // Sixteen hex digits keep only 64 bits of the hash, so two programs could in principle share a
    // file name; load therefore compares the stored path as well.
    const QByteArray key = QCryptographicHash::hash(program.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return cacheDir() + QStringLiteral("/catalogue-") + QString::fromLatin1(key) + QStringLiteral(".bin");
}

bool exists(const QString &program)
{
    return QFileInfo(pathFor(program)).isFile();
}

// The time is in milliseconds: 5 s and 250,000,000 ns give 5250. stat follows symbolic links, so
// the target is what gets stamped. On failure the stamp is a default one.
ProgramStamp stampOf(const QString &program)
{
    struct stat info {};
    if (::stat(QFile::encodeName(program).constData(), &info) != 0)
        return {};
    return ProgramStamp{static_cast<qint64>(info.st_size),
                        static_cast<qint64>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

QByteArray serialize(const Catalogue &catalogue)
{
    // Years, makers and source files repeat thousands of times: each distinct
    // string is stored once, and loading shares it.
    QHash<QString, quint32> index;
    QList<QString> strings;
    auto id = [&](const QString &value) {
        auto found = index.constFind(value);
        if (found != index.constEnd())
            return *found;
        const auto next = static_cast<quint32>(strings.size());
        index.insert(value, next);
        strings.append(value);
        return next;
    };
    // The empty string takes number 0, so the table has at least one entry, and deserialize can
    // refuse a count of 0. Null and empty strings are equal as keys and share it.
    id(QString());

    // The table is written before the records, so the machines are walked once here to fill it.
    // String k of machine i has its number at i * 8 + k.
    std::vector<quint32> refs;
    refs.reserve(catalogue.machines.size() * StringsPerRecord);
    for (const MachineInfo &m : catalogue.machines) {
        // This order is part of the format: deserialize hands out ref[0] to ref[7] in the same
        // one.
        for (const QString *s : {&m.name, &m.description, &m.year, &m.manufacturer, &m.cloneOf, &m.romOf,
                                 &m.sourceFile, &m.sampleOf})
            refs.push_back(id(*s));
    }

    Writer out;
    out.raw(Magic, sizeof Magic);
    out.u32(FormatVersion);
    out.text(catalogue.program);
    out.i64(catalogue.stamp.size);
    out.i64(catalogue.stamp.modified);
    out.text(catalogue.version);
    out.u32(static_cast<quint32>(catalogue.options.size()));
    for (const QString &option : catalogue.options)
        out.text(option);

    out.u32(static_cast<quint32>(strings.size()));
    for (const QString &s : strings)
        out.text(s);

    out.u32(static_cast<quint32>(catalogue.machines.size()));
    for (size_t i = 0; i < catalogue.machines.size(); ++i) {
        const MachineInfo &m = catalogue.machines[i];
        for (int k = 0; k < StringsPerRecord; ++k)
            out.u32(refs[i * StringsPerRecord + static_cast<size_t>(k)]);
        out.byte(static_cast<quint8>(m.status));
        out.byte(static_cast<quint8>(m.romCheck));
        out.byte(static_cast<quint8>((m.isBios ? 1 : 0) | (m.isMechanical ? 2 : 0) | (m.needsFiles ? 4 : 0)));
        out.byte(0);
    }
    return std::move(out.bytes());
}

// Gives up at the first fault, so the caller gets a whole catalogue or none. The string table is
// walked twice: once to check and measure it, once to copy it into a single block.
Loaded deserialize(QByteArrayView bytes)
{
    Reader in(bytes);
    const char *magic = nullptr;
    if (!in.raw(sizeof Magic, &magic) || std::memcmp(magic, Magic, sizeof Magic) != 0)
        return damaged(QStringLiteral("it is not a Quarnel game list"));
    quint32 format = 0;
    if (!in.u32(&format) || format != FormatVersion)
        return damaged(QStringLiteral("it was written by another version of Quarnel"));

    Catalogue catalogue;
    quint32 optionCount = 0;
    if (!in.text(&catalogue.program) || !in.i64(&catalogue.stamp.size) || !in.i64(&catalogue.stamp.modified)
        || !in.text(&catalogue.version) || !in.u32(&optionCount))
        return damaged(QStringLiteral("its header is cut short"));
    for (quint32 i = 0; i < optionCount; ++i) {
        QString option;
        if (!in.text(&option))
            return damaged(QStringLiteral("its header is cut short"));
        catalogue.options.append(option);
    }

    quint32 stringCount = 0;
    // Each string takes at least its 4-byte length, so a count above a quarter of the file's bytes
    // cannot be real. This bounds the vector allocated below.
    if (!in.u32(&stringCount) || stringCount == 0 || stringCount > quint32(bytes.size() / 4))
        return damaged(QStringLiteral("its string table is damaged"));
    // All strings live in one block that each of them shares (the last one
    // left frees it): one allocation instead of one per string, which was
    // most of a load's time.
    const Reader tableStart = in;
    qsizetype totalChars = 0;
    for (quint32 i = 0; i < stringCount; ++i) {
        quint32 size = 0;
        const char *data = nullptr;
        if (!in.u32(&size) || !in.raw(qsizetype(size) * 2, &data))
            return damaged(QStringLiteral("its string table is cut short"));
        totalChars += size;
    }
    // Each string ends in a NUL of its own, as every QString's text does.
    QString block(totalChars + stringCount, Qt::Uninitialized);
    QStringPrivate &shared = block.data_ptr();
    std::vector<QString> strings(stringCount);
    Reader table = tableStart;
    // Position of the next text, in UTF-16 units. For "", "1980" and "Namco" the block has 9 + 3 =
    // 12 units: "1980" starts at 0 and "Namco" at 5, after the NUL. Empty strings stay null and
    // take no room, so one unit is left over.
    qsizetype at = 0;
    for (QString &s : strings) {
        quint32 size = 0;
        const char *data = nullptr;
        // The first pass has checked these same bytes, so the results need no test.
        table.u32(&size);
        table.raw(qsizetype(size) * 2, &data);
        if (size == 0)
            continue;
        char16_t *text = shared.data() + at;
        std::memcpy(text, data, size_t(size) * 2);
        if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
            for (quint32 k = 0; k < size; ++k)
                text[k] = qFromLittleEndian(text[k]);
        }
        text[size] = u'\0';
        // The QStringPrivate built next takes over a reference without adding one. Without this
        // line the block would be freed while other strings still point into it.
        shared.d_ptr()->ref();
        s = QString(QStringPrivate(shared.d_ptr(), text, size));
        at += qsizetype(size) + 1;
    }

    quint32 count = 0;
    const char *records = nullptr;
    // The records must fill the rest of the file exactly, which also ties count to bytes really
    // present before the machines are allocated.
    if (!in.u32(&count) || !in.raw(qsizetype(count) * RecordBytes, &records) || !in.atEnd())
        return damaged(QStringLiteral("its game records are cut short or followed by stray bytes"));

    catalogue.machines.resize(count);
    for (quint32 i = 0; i < count; ++i) {
        const char *r = records + qsizetype(i) * RecordBytes;
        quint32 ref[StringsPerRecord];
        for (int k = 0; k < StringsPerRecord; ++k) {
            ref[k] = qFromLittleEndian<quint32>(r + 4 * k);
            if (ref[k] >= stringCount)
                return damaged(QStringLiteral("game %1 points outside the string table").arg(i + 1));
        }
        const auto status = static_cast<quint8>(r[32]);
        const auto romCheck = static_cast<quint8>(r[33]);
        const auto flags = static_cast<quint8>(r[34]);
        // Preliminary and Missing are the last values of their enums; one added after them must
        // replace them here or its records are refused. Flags above 7 have a bit set that
        // serialize does not write.
        if (status > quint8(MachineInfo::Status::Preliminary) || romCheck > quint8(MachineInfo::RomCheck::Missing)
            || flags > 7)
            return damaged(QStringLiteral("game %1 has a damaged record").arg(i + 1));
        MachineInfo &m = catalogue.machines[i];
        m.name = strings[ref[0]];
        // GameRecord reads an empty machine name as a sign that its fixed fields hold the data, so
        // a nameless machine would show blank columns.
        if (m.name.isEmpty() || m.name.size() > 16)
            return damaged(QStringLiteral("game %1 has no valid name").arg(i + 1));
        m.description = strings[ref[1]];
        m.year = strings[ref[2]];
        m.manufacturer = strings[ref[3]];
        m.cloneOf = strings[ref[4]];
        m.romOf = strings[ref[5]];
        m.sourceFile = strings[ref[6]];
        m.sampleOf = strings[ref[7]];
        m.status = static_cast<MachineInfo::Status>(status);
        m.romCheck = static_cast<MachineInfo::RomCheck>(romCheck);
        m.isBios = flags & 1;
        m.isMechanical = flags & 2;
        m.needsFiles = flags & 4;
    }
    return Loaded{std::move(catalogue), {}};
}

QString save(const Catalogue &catalogue)
{
    QString problem;
    if (!ensureCacheDir(&problem))
        return problem;
    return SafeFile::replace(pathFor(catalogue.program), serialize(catalogue), 0600);
}

Loaded load(const QString &program)
{
    const QString path = pathFor(program);
    const SafeFile::Read read = SafeFile::readRegular(path, SafeFile::ListLimit);
    if (!read.ok())
        return damaged(read.problem);
    Loaded loaded = deserialize(read.bytes);
    // Only a catalogue that came through whole is compared; otherwise deserialize's own problem is
    // passed on.
    if (loaded.catalogue && loaded.catalogue->program != program)
        return damaged(QStringLiteral("it belongs to another emulator (%1)").arg(loaded.catalogue->program));
    return loaded;
}

} // namespace CatalogueStore
