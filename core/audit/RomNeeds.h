#pragma once

#include "core/files/SafeFile.h"

#include "core/catalogue/CatalogueStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What each machine of the emulator's list needs to run: its ROM files,
// disks and samples, and where else the emulator looks for them (parent,
// BIOS, devices). Kept at Update Game List beside the stored catalogue, in a
// file of its own that only an audit reads.
struct RomNeed {
    enum Flag : quint8 { HasCrc = 1, HasSha1 = 2, BadDump = 4, NoDump = 8, Optional = 16 };
    QString name;
    QString merge; // its name in the parent or BIOS set, when it is shared
    QString bios;  // the BIOS choice it belongs to
    // Its region, kept only for a device's ROMs and for a machine's ROMs in
    // a device's region ("device:region"), which take the place of that
    // region of the device.
    QString region;
    qint64 size = 0;
    quint32 crc = 0;
    QByteArray sha1; // 20 bytes, or empty
    quint8 flags = 0;
};

struct DiskNeed {
    QString name;
    QString merge;
    QByteArray sha1; // 20 bytes, or empty
    quint8 flags = 0; // RomNeed's flags (no CRC)
};

struct MachineNeeds {
    QString name;
    QString cloneOf;
    QString romOf;
    QString sampleOf;
    bool isDevice = false;
    bool isBios = false;
    // What is known of its files before they are read.
    int fileCount = 0;     // ROMs and disks
    int requiredCount = 0; // of them, those with a good dump that are not optional
    bool hasSamples = false;
    // Each device_ref, once for every instance in the machine's order, as
    // its place in the needs (-1 for none): resolved once at decode, as
    // every device is asked for by many machines.
    std::vector<int> deviceIndices;

    // Its files, read from the body when first asked for (RomNeeds::find,
    // at, full); empty until then.
    bool filesRead = false;
    std::vector<RomNeed> roms;
    std::vector<DiskNeed> disks;
    QStringList samples;
    QStringList deviceRefs; // the names of deviceIndices
    qsizetype filesAt = 0;  // where its entries begin in the body
};

// The needs body: for each machine an 'M' record, then one record for each
// rom ('R'), disk ('D'), sample ('S') and device_ref ('V'), and 'E'. A rom's
// region, when it is kept, follows it as a 'G' record. Texts are UTF-8
// behind a 16-bit length; numbers little-endian.
namespace RomNeedsBody {
enum MachineFlag : quint8 { DeviceFlag = 1, BiosFlag = 2 };
constexpr size_t MaxText = 1024;
} // namespace RomNeedsBody

// The needs of every machine. Decoding only outlines each machine (its names,
// devices and how many files it has), checking the whole body; a machine's
// files are read when first asked for, so an audit of a shelf that holds few
// of the sets reads few of them. Not to be shared between threads.
class RomNeeds
{
public:
    // The body as RomNeedsCollector wrote it, from this byte on; nothing on
    // any fault, with why. expected: how many machines it should hold, when known.
    static std::optional<RomNeeds> decode(QByteArray body, qsizetype from, QString *problem, int expected = 0);
    // Only the machines' names (views into body), walking every entry as
    // decode() does, with the same faults: what a check of names needs.
    // expected: exactly how many it holds (-1: not known).
    using Names = std::unordered_set<std::string_view>;
    static std::optional<Names> names(QByteArrayView body, qsizetype from, QString *problem, int expected);

    int count() const { return int(m_machines.size()); }
    // A machine's outline: its files may not have been read.
    const MachineNeeds &outline(int index) const { return m_machines[size_t(index)]; }
    // The place of the first machine or device of this name, or -1.
    int indexOf(const QString &name) const { return m_index.value(name, -1); }
    // The machine or device of this name (or at this place), files read; or null.
    const MachineNeeds *find(const QString &name) const { return at(indexOf(name)); }
    const MachineNeeds *at(int index) const
    {
        return index >= 0 && size_t(index) < m_machines.size() ? &full(m_machines[size_t(index)]) : nullptr;
    }
    // This machine's outline (one of this object's own) with its files read.
    const MachineNeeds &full(const MachineNeeds &outline) const;
    // Keeps alive what a body decoded from raw bytes lies in: a file mapped
    // read-only, whose pages can be let go and read again when touched.
    void keepAlive(std::shared_ptr<const SafeFile::MappedFile> file)
    {
        m_file = std::move(file);
        m_mapped = m_file != nullptr;
    }
    // The mapped file was cut short by another program since: what was read
    // of it since then is not the needs (its lost pages read as zeros).
    bool damaged() const { return m_file && m_file->damaged(); }
    // Lets go of a mapped body's pages (nothing otherwise): an audit that has
    // moved on needs few of those it has read.
    void dropPages() const;
    // Its files are no longer needed (they are read again when asked for).
    void release(const MachineNeeds &machine) const;

private:
    void resolveDevices(const std::unordered_map<std::string_view, int> &byName);

    std::shared_ptr<const SafeFile::MappedFile> m_file;
    bool m_mapped = false;
    QByteArray m_body;
    // Filled in place as machines' files are read.
    mutable std::vector<MachineNeeds> m_machines;
    QHash<QString, int> m_index;
};

// Writes the needs of each machine and device as expat reports the list XML's
// elements; kept cheap, since it runs while the emulator writes its list: the
// attributes go into the body as they come, nothing is converted but numbers.
class RomNeedsCollector
{
public:
    void startMachine(const char **attributes); // <machine> or <game>
    // Any element directly inside a machine; only rom, disk, sample and
    // device_ref are kept.
    void element(const char *name, const char **attributes);
    void endMachine();

    // The body comes behind this many bytes kept free for the file's header,
    // so the store writes it without another copy of the body.
    static constexpr qsizetype HeaderRoom = 32;

    int machineCount() const { return m_count; }
    // The header room and the body; the collector starts afresh.
    QByteArray take();

private:
    void text(const char *value);

    QByteArray m_bytes = QByteArray(HeaderRoom, '\0');
    int m_count = 0;
    bool m_open = false;
    bool m_device = false;
};

namespace RomNeedsStore {

// Beside the stored catalogue of this emulator program.
QString pathFor(const QString &program);
// Atomic, mode 0600; the reason on failure, empty on success. file is what
// RomNeedsCollector::take() gave: its header room is filled in here.
QString save(const QString &program, CatalogueStore::ProgramStamp stamp, int machineCount, QByteArray &file);
// The whole file as save() wrote it, for decode(); or the reason.
struct Read {
    std::optional<RomNeeds> needs;
    QString problem;
};
// Only the needs made with the catalogue of this stamp count: others describe
// another emulator.
Read load(const QString &program, CatalogueStore::ProgramStamp stamp);
// Only the names of the machines in the same file, kept mapped while held:
// enough to tell whether a set is one of the list's.
struct NamesRead {
    std::shared_ptr<const SafeFile::MappedFile> file;
    RomNeeds::Names names;
    QString problem;
    bool ok() const { return file != nullptr; }
};
NamesRead loadNames(const QString &program, CatalogueStore::ProgramStamp stamp);
// The same for a file's bytes (tests and fuzzing): views into them.
std::optional<RomNeeds::Names> parseNames(QByteArrayView file, std::optional<CatalogueStore::ProgramStamp> stamp,
                                          QString *problem);
// The same for a file's bytes (tests and fuzzing).
Read parse(const QByteArray &file, std::optional<CatalogueStore::ProgramStamp> stamp);
// Why needs read from a file cut short in place since are not kept.
QString changedWhileRead();

} // namespace RomNeedsStore
