// Writing the needs body (RomNeedsBody in the header says its records).
#include "core/audit/RomNeeds.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

using namespace RomNeedsBody;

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
        // A failed high digit skips reading the low one, so a text that ends early is never read
        // past its terminating null. "1A" gives 1 << 4 | 10 = 26. On false, out may already hold
        // the leading bytes.
        const int low = high < 0 ? -1 : hexDigit(text[2 * i + 1]);
        if (low < 0)
            return false;
        out[i] = static_cast<unsigned char>(high << 4 | low);
    }
    // Longer texts fail too: nine digits are no CRC-32.
    return text[2 * bytes] == '\0';
}

} // namespace

void RomNeedsCollector::text(const char *value)
{
    // The reader refuses a text longer than MaxText as damage to the whole body, so a longer one
    // is cut here to 1024 bytes.
    const size_t n = std::min(std::strlen(value), MaxText);
    const quint16 le = qToLittleEndian(quint16(n));
    m_bytes.append(reinterpret_cast<const char *>(&le), 2);
    m_bytes.append(value, n);
}

void RomNeedsCollector::startMachine(const char **attributes)
{
    const char *name = "", *cloneOf = "", *romOf = "", *sampleOf = "";
    quint8 flags = 0;
    // expat hands over name and value pointers in turn, ended by a null name.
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
    // Kept until the next machine starts, since element() stores the region of every ROM of a
    // device.
    m_device = flags & DeviceFlag;
    // walkMachine() reads these four by position, so an absent attribute still goes in as an empty
    // text.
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
        // A disk's record has no room for a CRC, so its flags must not claim one.
        if (!rom)
            flags &= quint8(~RomNeed::HasCrc);
        m_bytes += rom ? 'R' : 'D';
        m_bytes += char(flags);
        text(file);
        text(merge);
        if (rom) {
            text(bios);
            // walkMachine() rejects sizes above 2^40. A number too large for strtoull comes back
            // as the largest quint64 and is capped here as well.
            const quint64 sizeLe = qToLittleEndian(std::min<quint64>(size, quint64(1) << 40));
            m_bytes.append(reinterpret_cast<const char *>(&sizeLe), 8);
            // These four bytes are written even without HasCrc, as the reader always steps over
            // them. They stay in the order of the digits: "1a2b3c4d" is stored as 1a 2b 3c 4d and
            // read back big-endian as 0x1a2b3c4d.
            m_bytes.append(reinterpret_cast<const char *>(crc), 4);
        }
        // Present only with its flag, which is how the reader knows whether to step over 20 bytes.
        if (flags & RomNeed::HasSha1)
            m_bytes.append(reinterpret_cast<const char *>(sha1), 20);
        // Must come straight after its ROM's record: full() gives a region to the last ROM read.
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
    // The next body needs its own header room in front, or its first records would lie where the
    // header goes.
    QByteArray bytes = std::move(m_bytes);
    m_bytes = QByteArray(HeaderRoom, '\0');
    m_count = 0;
    return bytes;
}
