/*
 * Stores and loads two kinds of binary cache file: one per emulator program with its machines'
 * list names and media slots, and one per hash file with the software in it. The serialize
 * functions write fields in a fixed order, and the parse functions read the same order through
 * Reader, giving either a complete result or a problem text. loadList ties the second kind
 * together: it finds the hash file in the folders, uses the cache if path and stamp still match,
 * and otherwise reads the XML and writes the cache anew.
 */
#include "core/software/SoftwareCatalogue.h"

#include "core/emulator/EmulatorConfig.h"
#include "core/files/BinaryWriter.h"
#include "core/files/SafeFile.h"
#include "core/software/SoftwareListReader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>

namespace SoftwareCatalogue {

namespace {

constexpr char SystemsMagic[8] = {'Q', 'N', 'S', 'Y', 'S', '\x01', '\r', '\n'};
constexpr char ListMagic[8] = {'Q', 'N', 'S', 'W', 'L', '\x01', '\r', '\n'};
// Shared by both formats, and compared for equality: changing it makes parseSystems and parseList
// turn down the files already written. It has to change whenever a field is added, removed or
// moved in either format.
constexpr quint32 FormatVersion = 1;

// Every read is checked against the end: a damaged file gives a problem,
// never a read past it or a huge allocation.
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
    // A text is a 32-bit count of UTF-16 units followed by two bytes for each: a count of 3 needs
    // 6 more bytes. The count is widened to 64 bits before doubling, since 0x80000000 * 2 would
    // wrap to 0 in 32 bits and pass the check. The value is resized only after the check.
    bool text(QString *value)
    {
        quint32 size = 0;
        if (!u32(&size) || !has(qint64(size) * 2))
            return false;
        value->resize(size);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(value->data(), m_bytes.data() + m_pos, size_t(size) * 2);
        } else {
            for (quint32 i = 0; i < size; ++i)
                (*value)[i] = QChar(qFromLittleEndian<quint16>(m_bytes.data() + m_pos + 2 * i));
        }
        m_pos += qsizetype(size) * 2;
        return true;
    }
    // A count of items that each take at least minBytes: more than the rest
    // of the file could hold is damage.
    bool count(quint32 *value, int minBytes)
    {
        return u32(value) && qint64(*value) * minBytes <= m_bytes.size() - m_pos;
    }
    bool magic(const char (&expected)[8])
    {
        if (!has(8) || std::memcmp(m_bytes.data() + m_pos, expected, 8) != 0)
            return false;
        m_pos += 8;
        return true;
    }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    // Compares with what is left instead of adding to m_pos, so a huge size cannot overflow. m_pos
    // moves only after this check and so stays within the bytes.
    bool has(qint64 size) const { return size >= 0 && size <= m_bytes.size() - m_pos; }
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

// The first 16 hex digits of the SHA-1, which is 64 of its 160 bits, make a short file name of
// fixed length from a path of any length. Two paths could share a key, so the full path is stored
// in the file and compared after loading.
QString keyOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// The size and the modification time in milliseconds: 5 s and 250000000 ns give 5250. A path that
// cannot be examined or is not a regular file gives the default stamp, whose size of -1 tells
// loadList to leave the cache alone. stat follows links, so a linked hash file is stamped by its
// target.
FileStamp stampOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return FileStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000};
}

// Gives back the problem from making the folder, or else whatever the replacement reports. Mode
// 0600 lets only the owner read or write the file.
QString saveCache(const QString &path, QByteArrayView bytes)
{
    QString problem;
    if (!CatalogueStore::ensureCacheDir(&problem))
        return problem;
    return SafeFile::replace(path, bytes, 0600);
}

} // namespace

// Built on the first lookup and kept, so systems must be filled before then and left unchanged
// after. The first call writes m_index although the method is const, so it must not run on two
// threads at once. Positions are stored, not pointers, and therefore stay right when a Systems is
// copied or moved. If a machine appears twice, the later entry wins.
const QHash<QString, int> &Systems::index() const
{
    if (m_index.isEmpty() && !systems.empty()) {
        m_index.reserve(qsizetype(systems.size()));
        for (size_t i = 0; i < systems.size(); ++i)
            m_index.insert(systems[i].machine, int(i));
    }
    return m_index;
}

// The pointer leads into the systems vector and is good only while that vector is neither changed
// nor destroyed.
const SystemSoftware *Systems::find(const QString &machine) const
{
    const auto found = index().constFind(machine);
    return found == index().constEnd() ? nullptr : &systems[size_t(*found)];
}

QString systemsPathFor(const QString &program)
{
    return CatalogueStore::cacheDir() + QStringLiteral("/software-") + keyOf(program) + QStringLiteral(".bin");
}

// The order here is the format: parseSystems has to read the same fields in the same order. Each
// group is preceded by its count, and compatible takes a full 32-bit value.
QByteArray serializeSystems(const Systems &systems)
{
    BinaryWriter out;
    out.raw(SystemsMagic, sizeof SystemsMagic);
    out.u32(FormatVersion);
    out.text(systems.program);
    out.i64(systems.stamp.size);
    out.i64(systems.stamp.modified);
    out.text(systems.hashPath);
    out.u32(quint32(systems.systems.size()));
    for (const SystemSoftware &system : systems.systems) {
        out.text(system.machine);
        out.u32(quint32(system.lists.size()));
        for (const SoftwareListUse &use : system.lists) {
            out.text(use.tag);
            out.text(use.list);
            out.text(use.filter);
            out.u32(use.compatible ? 1 : 0);
        }
        out.u32(quint32(system.media.size()));
        for (const MediaSlot &slot : system.media) {
            out.text(slot.briefName);
            out.text(slot.interfaces);
        }
        out.u32(quint32(system.refusedLists.size()));
        for (const QString &refused : system.refusedLists)
            out.text(refused);
    }
    return std::move(out.bytes());
}

// Stops at the first fault and returns no systems at all, never the part read so far. The minimum
// sizes given to count() follow from the format with empty texts at 4 bytes each; adding a field
// means raising them.
LoadedSystems parseSystems(QByteArrayView bytes)
{
    const auto damaged = [](const QString &what) { return LoadedSystems{std::nullopt, what}; };
    Reader in(bytes);
    quint32 version = 0;
    if (!in.magic(SystemsMagic))
        return damaged(QStringLiteral("it is not a Quarnel software index"));
    if (!in.u32(&version) || version != FormatVersion)
        return damaged(QStringLiteral("it was written by another version of Quarnel"));
    Systems systems;
    quint32 count = 0;
    // A system takes at least 16 bytes: its machine text and the counts of its lists, media and
    // refused lists, at 4 bytes each.
    if (!in.text(&systems.program) || !in.i64(&systems.stamp.size) || !in.i64(&systems.stamp.modified)
        || !in.text(&systems.hashPath) || !in.count(&count, 16))
        return damaged(QStringLiteral("its header is cut short"));
    systems.systems.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        SystemSoftware system;
        quint32 lists = 0, mediaCount = 0, refused = 0;
        // A list use also takes at least 16: three texts and the compatible value.
        if (!in.text(&system.machine) || !in.count(&lists, 16))
            return damaged(QStringLiteral("it is cut short"));
        for (quint32 k = 0; k < lists; ++k) {
            SoftwareListUse use;
            quint32 compatible = 0;
            if (!in.text(&use.tag) || !in.text(&use.list) || !in.text(&use.filter) || !in.u32(&compatible))
                return damaged(QStringLiteral("it is cut short"));
            use.compatible = compatible != 0;
            // Checked again: a name from this file still goes onto a command line.
            if (SoftwareNames::isPlain(use.list))
                system.lists.append(use);
        }
        if (!in.count(&mediaCount, 8))
            return damaged(QStringLiteral("it is cut short"));
        for (quint32 k = 0; k < mediaCount; ++k) {
            MediaSlot slot;
            if (!in.text(&slot.briefName) || !in.text(&slot.interfaces))
                return damaged(QStringLiteral("it is cut short"));
            // A slot whose name is not plain is dropped on its own; the rest of the system is
            // kept.
            if (SoftwareNames::isPlain(slot.briefName))
                system.media.append(slot);
        }
        if (!in.count(&refused, 4))
            return damaged(QStringLiteral("it is cut short"));
        for (quint32 k = 0; k < refused; ++k) {
            QString name;
            if (!in.text(&name))
                return damaged(QStringLiteral("it is cut short"));
            system.refusedLists.append(name);
        }
        systems.systems.push_back(std::move(system));
    }
    // Bytes left over mean that the counts and the contents disagree, so the file is refused even
    // though its fields could be read.
    if (!in.atEnd())
        return damaged(QStringLiteral("stray bytes follow its end"));
    return LoadedSystems{std::move(systems), {}};
}

QString saveSystems(const Systems &systems)
{
    return saveCache(systemsPathFor(systems.program), serializeSystems(systems));
}

LoadedSystems loadSystems(const QString &program)
{
    const QString path = systemsPathFor(program);
    const QFileInfo info(path);
    // exists() follows links and is false for a broken one. The link test sends that case on to
    // readRegular, so that it is not taken for a catalogue without software.
    if (!info.exists() && !info.isSymLink())
        return {};
    const SafeFile::Read read = SafeFile::readRegular(path, SafeFile::ListLimit);
    if (!read.ok())
        return {std::nullopt, read.problem};
    LoadedSystems loaded = parseSystems(read.bytes);
    // The file name holds only a shortened hash of the program's path, so the path stored inside
    // decides whether the file belongs to it.
    if (loaded.systems && loaded.systems->program != program)
        return {std::nullopt, QStringLiteral("it belongs to another emulator (%1)").arg(loaded.systems->program)};
    return loaded;
}

QStringList hashFolders(const QString &hashPath, const QString &emulatorFolder)
{
    return EmulatorConfig::folders(hashPath, emulatorFolder);
}

QString hashPathFromConfig(QByteArrayView showConfig)
{
    return EmulatorConfig::value(showConfig, "hashpath");
}

QString listCachePathFor(const QString &hashFile)
{
    return CatalogueStore::cacheDir() + QStringLiteral("/softlist-") + keyOf(hashFile) + QStringLiteral(".bin");
}

// The hash file's path and stamp go in ahead of the list, because loadList compares them to decide
// whether the cache still holds. parseList must follow this order field by field.
QByteArray serializeList(const QString &hashFile, FileStamp stamp, const SoftwareList &list)
{
    BinaryWriter out;
    out.raw(ListMagic, sizeof ListMagic);
    out.u32(FormatVersion);
    out.text(hashFile);
    out.i64(stamp.size);
    out.i64(stamp.modified);
    out.text(list.name);
    out.text(list.description);
    out.u32(quint32(list.refused));
    out.u32(quint32(list.refusedNames.size()));
    for (const QString &name : list.refusedNames)
        out.text(name);
    out.u32(quint32(list.software.size()));
    for (const Software &s : list.software) {
        for (const QString *text : {&s.name, &s.description, &s.year, &s.publisher, &s.cloneOf, &s.parts})
            out.text(*text);
        out.u32(quint32(s.supported));
    }
    return std::move(out.bytes());
}

// After a failure hashFile and stamp may already be filled in, so callers have to test list, which
// is set only once the whole file has been read.
ParsedList parseList(QByteArrayView bytes)
{
    ParsedList parsed;
    const auto damaged = [&](const QString &what) {
        parsed.problem = what;
        return parsed;
    };
    Reader in(bytes);
    quint32 version = 0, refused = 0, refusedNames = 0, count = 0;
    if (!in.magic(ListMagic))
        return damaged(QStringLiteral("it is not a Quarnel software list"));
    if (!in.u32(&version) || version != FormatVersion)
        return damaged(QStringLiteral("it was written by another version of Quarnel"));
    SoftwareList list;
    if (!in.text(&parsed.hashFile) || !in.i64(&parsed.stamp.size) || !in.i64(&parsed.stamp.modified)
        || !in.text(&list.name) || !in.text(&list.description) || !in.u32(&refused) || !in.count(&refusedNames, 4))
        return damaged(QStringLiteral("its header is cut short"));
    // The file holds an unsigned value but the field is an int: 3000000000 becomes INT_MAX,
    // 2147483647, where a plain conversion would turn negative.
    list.refused = int(std::min<quint32>(refused, INT_MAX));
    for (quint32 i = 0; i < refusedNames; ++i) {
        QString name;
        if (!in.text(&name))
            return damaged(QStringLiteral("its header is cut short"));
        list.refusedNames.append(name);
    }
    // Six texts and the supported value, 4 bytes each at the least, make 28.
    if (!in.count(&count, 28))
        return damaged(QStringLiteral("it is cut short"));
    list.software.resize(count);
    for (Software &s : list.software) {
        quint32 supported = 0;
        // supported is limited to 0, 1 and 2 before it is cast to the enum below.
        if (!in.text(&s.name) || !in.text(&s.description) || !in.text(&s.year) || !in.text(&s.publisher)
            || !in.text(&s.cloneOf) || !in.text(&s.parts) || !in.u32(&supported) || supported > 2)
            return damaged(QStringLiteral("it is cut short"));
        // One such name refuses the whole list, where parseSystems only drops the entry: loadList
        // can read the hash file again and replace this cache.
        if (!SoftwareNames::isPlain(s.name))
            return damaged(QStringLiteral("it holds a software name that is not plain"));
        s.supported = Software::Supported(supported);
    }
    if (!in.atEnd())
        return damaged(QStringLiteral("stray bytes follow its end"));
    parsed.list = std::move(list);
    return parsed;
}

// The first folder that holds the file decides. If that file cannot be read, the search ends as
// Unreadable and later folders are not tried, so a different list of the same name does not
// quietly take its place.
ListLoad loadList(const QStringList &folders, const QString &listName, const std::function<bool()> &stopped)
{
    ListLoad load;
    // Checked before the folders are looked at, because the name becomes part of a file path
    // below.
    if (!SoftwareNames::isPlain(listName)) {
        load.source = ListLoad::Source::Unreadable;
        load.problem = QStringLiteral("The list name \"%1\" is not a plain name and was left out.").arg(listName);
        return load;
    }
    bool folderRead = false;
    for (const QString &folder : folders) {
        if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isReadable())
            continue;
        // Remembers that at least one folder could be opened, which separates Missing from
        // NoFolder at the end.
        folderRead = true;
        const QString path = folder + u'/' + listName + QStringLiteral(".xml");
        const QFileInfo file(path);
        if (!file.exists() && !file.isSymLink())
            continue;
        load.hashFile = path;
        // Taken before the file is read. If the file changes during the read, the cache carries
        // the old stamp, fails the comparison next time and is replaced; a stamp taken afterwards
        // could mark old contents as current.
        const FileStamp stamp = stampOf(path);
        const QString cachePath = listCachePathFor(path);
        if (stamp.size >= 0) {
            const SafeFile::Mapped cached = SafeFile::mapRegular(cachePath, SafeFile::ListLimit);
            if (cached.ok()) {
                ParsedList parsed = parseList(cached.file->bytes());
                // The path is compared because two hash files could share a shortened key.
                // damaged() is asked last, after parsing has gone through the mapped bytes. The
                // parsed texts are copies, so the list can outlive the mapping.
                if (parsed.list && parsed.hashFile == path && parsed.stamp == stamp && !cached.file->damaged()) {
                    load.source = ListLoad::Source::Cache;
                    load.list = std::move(parsed.list);
                    return load;
                }
            }
        }
        SoftwareListReader::FileResult read = SoftwareListReader::readFile(path, stopped);
        if (!read.list) {
            load.source = ListLoad::Source::Unreadable;
            load.problem = QStringLiteral("The software list %1 cannot be read: %2.").arg(path, read.problem);
            return load;
        }
        // Set before the cache is written, so that a list from the cache and one from the file
        // carry the same name, the one that was asked for.
        read.list->name = listName;
        // A cache that cannot be written only costs the next read.
        if (stamp.size >= 0)
            saveCache(cachePath, serializeList(path, stamp, *read.list));
        load.source = ListLoad::Source::File;
        load.list = std::move(read.list);
        return load;
    }
    load.source = folderRead ? ListLoad::Source::Missing : ListLoad::Source::NoFolder;
    load.problem = folderRead ? QStringLiteral("The software list %1 is not in the emulator's hash folder (%2).")
                                    .arg(listName, folders.join(QStringLiteral("; ")))
                              : QStringLiteral("The emulator's hash folder (%1) cannot be read.")
                                    .arg(folders.isEmpty() ? QStringLiteral("none set") : folders.join(QStringLiteral("; ")));
    return load;
}

} // namespace SoftwareCatalogue
