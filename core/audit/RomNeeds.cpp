// Reading the needs body (RomNeedsBody in the header says its records).
#include "core/audit/RomNeeds.h"

#include "core/files/BinaryReader.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace RomNeedsBody;

// A reader of the body that refuses to read past its end; its texts are
// UTF-8 behind a 16-bit length.
struct Cursor : BinaryReader {
    QString text() { return QString::fromUtf8(view()); }
    // A text's UTF-8 bytes, left as they are in the body.
    QByteArrayView view()
    {
        if (!has(2))
            return {};
        const quint16 n = qFromLittleEndian<quint16>(bytes.data() + at);
        at += 2;
        if (n > MaxText || !has(n))
            return (ok = false, QByteArrayView());
        const QByteArrayView value = bytes.sliced(at, n);
        at += n;
        return value;
    }
    QByteArray raw(qsizetype n)
    {
        if (!has(n))
            return {};
        const QByteArray value(bytes.data() + at, n);
        at += n;
        return value;
    }
};

QString damage(const char *why, qsizetype at)
{
    return QStringLiteral("the stored ROM needs are damaged (%1 at byte %2)").arg(QLatin1String(why)).arg(at);
}

// One machine's entry, from its 'M' to its 'E': its name, and (into m, when
// given) its outline. The fault, or null.
const char *walkMachine(Cursor &in, MachineNeeds *m, QByteArrayView &name)
{
    if (in.byte() != 'M')
        return "no machine";
    const quint8 flags = in.byte();
    name = in.view();
    if (m) {
        m->isDevice = flags & DeviceFlag;
        m->isBios = flags & BiosFlag;
        m->name = QString::fromUtf8(name);
        m->cloneOf = in.text();
        m->romOf = in.text();
        m->sampleOf = in.text();
        m->filesAt = in.at;
    } else {
        in.view(), in.view(), in.view();
    }
    for (bool open = true; open && in.ok;) {
        const char kind = char(in.byte());
        const quint8 fileFlags = kind == 'R' || kind == 'D' ? in.byte() : 0;
        switch (kind) {
        case 'R':
            in.view(), in.view(), in.view();
            if (const qint64 size = in.i64(); size < 0 || size > (qint64(1) << 40))
                return "a ROM's size";
            in.at += in.has(4) ? 4 : 0;
            break;
        case 'D': in.view(), in.view(); break;
        case 'S':
            in.view();
            if (m)
                m->hasSamples = true;
            break;
        case 'G': in.view(); break;
        case 'V':
            // Where its name is, until every machine's name is known.
            if (m)
                m->deviceIndices.push_back(int(in.at));
            in.view();
            break;
        case 'E': open = false; break;
        default: return "an unknown entry";
        }
        if ((kind == 'R' || kind == 'D') && (fileFlags & RomNeed::HasSha1))
            in.at += in.has(20) ? 20 : 0;
        if ((kind == 'R' || kind == 'D') && m) {
            ++m->fileCount;
            m->requiredCount += !(fileFlags & (RomNeed::NoDump | RomNeed::Optional));
        }
    }
    return in.ok ? nullptr : "a cut entry";
}

} // namespace

std::optional<RomNeeds> RomNeeds::decode(QByteArray body, qsizetype from, QString *problem, int expected)
{
    RomNeeds needs;
    needs.m_body = std::move(body);
    const QByteArrayView bytes(needs.m_body);
    // Else: the emulator's list takes some 640 bytes a machine, so growing is rare.
    const qsizetype guess = bytes.size() / 640 + 16;
    needs.m_machines.reserve(size_t(expected > 0 && expected <= guess * 4 ? expected : guess));
    needs.m_index.reserve(qsizetype(needs.m_machines.capacity()));
    // The same by the name's bytes in the body: a cheaper key for the many device references.
    std::unordered_map<std::string_view, int> byName;
    byName.reserve(needs.m_machines.capacity());
    Cursor in{{bytes, std::clamp<qsizetype>(from, 0, bytes.size())}};
    auto fail = [&](const char *why) {
        *problem = damage(why, in.at - from);
        return std::nullopt;
    };
    // Every entry is walked here, so that reading a machine's files later cannot fail.
    while (in.at < bytes.size()) {
        MachineNeeds m;
        QByteArrayView name;
        if (const char *fault = walkMachine(in, &m, name))
            return fail(fault);
        // More than it said it holds: what follows is not read at all.
        if (expected > 0 && needs.m_machines.size() >= size_t(expected))
            return fail("more machines than its header says");
        m.deviceIndices.shrink_to_fit(); // kept for every machine
        if (m.name.isEmpty())
            return fail("a machine without a name");
        // The first of a name is the emulator's; a later one is no machine.
        if (!needs.m_index.contains(m.name)) {
            needs.m_index.insert(m.name, int(needs.m_machines.size()));
            byName.emplace(std::string_view(name.data(), size_t(name.size())), int(needs.m_machines.size()));
        }
        needs.m_machines.push_back(std::move(m));
    }
    needs.resolveDevices(byName);
    return needs;
}

std::optional<RomNeeds::Names> RomNeeds::names(QByteArrayView bytes, qsizetype from, QString *problem, int expected)
{
    Names names;
    names.reserve(size_t(expected >= 0 ? expected : bytes.size() / 640 + 16));
    Cursor in{{bytes, std::clamp<qsizetype>(from, 0, bytes.size())}};
    int count = 0;
    while (in.at < bytes.size()) {
        QByteArrayView name;
        const char *fault = walkMachine(in, nullptr, name);
        if (!fault && expected >= 0 && count >= expected)
            fault = "more machines than its header says";
        if (!fault && name.isEmpty())
            fault = "a machine without a name";
        if (fault) {
            *problem = damage(fault, in.at - from);
            return std::nullopt;
        }
        names.emplace(name.data(), size_t(name.size()));
        ++count;
    }
    if (expected >= 0 && count != expected) {
        *problem = QStringLiteral("the stored ROM needs are cut short; Update Game List writes them again");
        return std::nullopt;
    }
    return names;
}

void RomNeeds::resolveDevices(const std::unordered_map<std::string_view, int> &byName)
{
    for (MachineNeeds &machine : m_machines) {
        for (int &index : machine.deviceIndices) {
            Cursor in{{QByteArrayView(m_body), index}};
            const QByteArrayView name = in.view(); // read once already: whole
            const auto known = byName.find(std::string_view(name.data(), size_t(name.size())));
            // Bytes that are no valid UTF-8 can still name a machine as text.
            index = known != byName.end() ? known->second : m_index.value(QString::fromUtf8(name), -1);
        }
    }
}

void RomNeeds::dropPages() const
{
    const long page = sysconf(_SC_PAGESIZE);
    if (m_mapped && page > 0 && quintptr(m_body.constData()) % quintptr(page) == 0)
        madvise(const_cast<char *>(m_body.constData()), size_t(m_body.size()), MADV_DONTNEED);
}

void RomNeeds::release(const MachineNeeds &machine) const
{
    if (&machine < m_machines.data() || &machine >= m_machines.data() + m_machines.size())
        return;
    MachineNeeds &m = m_machines[size_t(&machine - m_machines.data())];
    m.filesRead = false;
    m.roms = {};
    m.disks = {};
    m.samples = {};
    m.deviceRefs = {};
}

const MachineNeeds &RomNeeds::full(const MachineNeeds &outline) const
{
    // Only this object's own outlines have files to read here.
    if (&outline < m_machines.data() || &outline >= m_machines.data() + m_machines.size() || outline.filesRead)
        return outline;
    MachineNeeds &m = m_machines[size_t(&outline - m_machines.data())];
    m.filesRead = true;
    m.roms.reserve(size_t(m.fileCount));
    m.deviceRefs.reserve(qsizetype(m.deviceIndices.size()));
    Cursor in{{QByteArrayView(m_body), m.filesAt}};
    size_t device = 0;
    // decode() walked these very entries: they are whole.
    for (bool open = true; open && in.ok;) {
        switch (in.byte()) {
        case 'R': {
            RomNeed rom;
            rom.flags = in.byte();
            rom.name = in.text();
            rom.merge = in.text();
            rom.bios = in.text();
            rom.size = in.i64();
            rom.crc = in.has(4) ? qFromBigEndian<quint32>(m_body.constData() + in.at) : 0;
            in.at += in.ok ? 4 : 0;
            if (rom.flags & RomNeed::HasSha1)
                rom.sha1 = in.raw(20);
            m.roms.push_back(std::move(rom));
            break;
        }
        case 'D': {
            DiskNeed disk;
            disk.flags = in.byte() & quint8(~RomNeed::HasCrc);
            disk.name = in.text();
            disk.merge = in.text();
            if (disk.flags & RomNeed::HasSha1)
                disk.sha1 = in.raw(20);
            m.disks.push_back(std::move(disk));
            break;
        }
        case 'S': m.samples.append(in.text()); break;
        case 'G': {
            const QString region = in.text();
            if (!m.roms.empty())
                m.roms.back().region = region;
            break;
        }
        case 'V': {
            const QString name = in.text();
            const int index = device < m.deviceIndices.size() ? m.deviceIndices[device++] : -1;
            m.deviceRefs.append(index < 0 ? name : m_machines[size_t(index)].name); // shared, not copied
            break;
        }
        default: open = false; break;
        }
    }
    return m;
}
