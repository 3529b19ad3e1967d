// The needs body: for each machine an 'M' record, then one record for each
// rom ('R'), disk ('D'), sample ('S') and device_ref ('V'), and 'E'. A rom's
// region, when it is kept, follows it as a 'G' record. Texts are UTF-8
// behind a 16-bit length; numbers little-endian.
#include "core/audit/RomNeeds.h"

#include "core/files/BinaryReader.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr size_t MaxText = 1024;
enum MachineFlag : quint8 { DeviceFlag = 1, BiosFlag = 2 };

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Exactly bytes * 2 hex digits into out, or false.
bool hex(const char *text, unsigned char *out, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = high < 0 ? -1 : hexDigit(text[2 * i + 1]);
        if (low < 0)
            return false;
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    return text[2 * bytes] == '\0';
}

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

} // namespace

void RomNeedsCollector::text(const char *value)
{
    const size_t n = std::min(std::strlen(value), MaxText);
    const quint16 le = qToLittleEndian(quint16(n));
    m_bytes.append(reinterpret_cast<const char *>(&le), 2);
    m_bytes.append(value, n);
}

void RomNeedsCollector::startMachine(const char **attributes)
{
    const char *name = "", *cloneOf = "", *romOf = "", *sampleOf = "";
    quint8 flags = 0;
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], "name"))
            name = a[1];
        else if (is(a[0], "cloneof"))
            cloneOf = a[1];
        else if (is(a[0], "romof"))
            romOf = a[1];
        else if (is(a[0], "sampleof"))
            sampleOf = a[1];
        else if (is(a[0], "isdevice") && is(a[1], "yes"))
            flags |= DeviceFlag;
        else if (is(a[0], "isbios") && is(a[1], "yes"))
            flags |= BiosFlag;
    }
    m_bytes += 'M';
    m_bytes += char(flags);
    m_device = flags & DeviceFlag;
    for (const char *value : {name, cloneOf, romOf, sampleOf})
        text(value);
    m_open = true;
}

void RomNeedsCollector::element(const char *name, const char **attributes)
{
    if (!m_open)
        return;
    const bool rom = is(name, "rom");
    if (rom || is(name, "disk")) {
        const char *file = "", *merge = "", *bios = "", *region = "";
        quint8 flags = 0;
        quint64 size = 0;
        unsigned char crc[4] = {};
        unsigned char sha1[20] = {};
        for (const char **a = attributes; *a; a += 2) {
            const char *key = a[0];
            const char *value = a[1];
            if (is(key, "name"))
                file = value;
            else if (is(key, "size"))
                size = std::strtoull(value, nullptr, 10);
            else if (is(key, "crc") && hex(value, crc, 4))
                flags |= RomNeed::HasCrc;
            else if (is(key, "sha1") && hex(value, sha1, 20))
                flags |= RomNeed::HasSha1;
            else if (is(key, "merge"))
                merge = value;
            else if (is(key, "bios"))
                bios = value;
            else if (is(key, "region"))
                region = value;
            else if (is(key, "status"))
                flags |= is(value, "nodump") ? RomNeed::NoDump : is(value, "baddump") ? RomNeed::BadDump : 0;
            else if (is(key, "optional") && is(value, "yes"))
                flags |= RomNeed::Optional;
        }
        if (!rom)
            flags &= quint8(~RomNeed::HasCrc);
        m_bytes += rom ? 'R' : 'D';
        m_bytes += char(flags);
        text(file);
        text(merge);
        if (rom) {
            text(bios);
            const quint64 sizeLe = qToLittleEndian(std::min<quint64>(size, quint64(1) << 40));
            m_bytes.append(reinterpret_cast<const char *>(&sizeLe), 8);
            m_bytes.append(reinterpret_cast<const char *>(crc), 4);
        }
        if (flags & RomNeed::HasSha1)
            m_bytes.append(reinterpret_cast<const char *>(sha1), 20);
        if (rom && (m_device || std::strchr(region, ':'))) {
            m_bytes += 'G';
            text(region);
        }
        return;
    }
    const bool sample = is(name, "sample");
    if (!sample && !is(name, "device_ref"))
        return;
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], "name")) {
            m_bytes += sample ? 'S' : 'V';
            text(a[1]);
            return;
        }
    }
}

void RomNeedsCollector::endMachine()
{
    if (!m_open)
        return;
    m_bytes += 'E';
    m_open = false;
    ++m_count;
}

QByteArray RomNeedsCollector::take()
{
    QByteArray bytes = std::move(m_bytes);
    m_bytes = QByteArray(HeaderRoom, '\0');
    m_count = 0;
    return bytes;
}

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
        *problem = QStringLiteral("the stored ROM needs are damaged (%1 at byte %2)").arg(QLatin1String(why)).arg(in.at - from);
        return std::nullopt;
    };
    // Every entry is walked here, so that reading a machine's files later cannot fail.
    while (in.at < bytes.size()) {
        if (in.byte() != 'M')
            return fail("no machine");
        MachineNeeds m;
        const quint8 flags = in.byte();
        m.isDevice = flags & DeviceFlag;
        m.isBios = flags & BiosFlag;
        const QByteArrayView name = in.view();
        m.name = QString::fromUtf8(name);
        m.cloneOf = in.text();
        m.romOf = in.text();
        m.sampleOf = in.text();
        m.filesAt = in.at;
        for (bool open = true; open && in.ok;) {
            const char kind = char(in.byte());
            const quint8 fileFlags = kind == 'R' || kind == 'D' ? in.byte() : 0;
            switch (kind) {
            case 'R':
                in.view(), in.view(), in.view();
                if (const qint64 size = in.i64(); size < 0 || size > (qint64(1) << 40))
                    return fail("a ROM's size");
                in.at += in.has(4) ? 4 : 0;
                break;
            case 'D': in.view(), in.view(); break;
            case 'S': in.view(), m.hasSamples = true; break;
            case 'G': in.view(); break;
            case 'V':
                // Where its name is, until every machine's name is known.
                m.deviceIndices.push_back(int(in.at));
                in.view();
                break;
            case 'E': open = false; break;
            default: return fail("an unknown entry");
            }
            if (kind == 'R' || kind == 'D') {
                if (fileFlags & RomNeed::HasSha1)
                    in.at += in.has(20) ? 20 : 0;
                ++m.fileCount;
                m.requiredCount += !(fileFlags & (RomNeed::NoDump | RomNeed::Optional));
            }
        }
        if (!in.ok)
            return fail("a cut entry");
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
