// The stored catalogue reader on arbitrary bytes (behind the right magic, so
// that the fuzzer spends its time inside the format): it never crashes or reads
// past the end, and whatever it accepts is written back and read again as the
// same catalogue. Half the inputs instead carry a whole, valid header and take
// only the counts and lengths after it from the fuzzer, with the bytes those
// counts announce behind them (up to a size), so that counts far past the
// writer's limits reach the reader as a file that could hold them.
#include "core/catalogue/CatalogueStore.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace {

void u32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

void text(QByteArray &out, const QString &value)
{
    u32(out, quint32(value.size()));
    out.append(reinterpret_cast<const char *>(value.utf16()), value.size() * 2);
}

quint32 take(const uint8_t *&data, size_t &size)
{
    quint32 value = 0;
    const size_t n = std::min<size_t>(size, 4);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return qFromLittleEndian(value);
}

// A valid header, then the three counts from the input, the input's bytes and
// zeros up to what the counts announce (at most 32 KiB: every limit but the
// machine count is passed well within that, and that one is checked first).
QByteArray hostileCounts(const uint8_t *data, size_t size)
{
    QByteArray out("QNCAT\x01\r\n", 8);
    u32(out, 3);
    text(out, QStringLiteral("/usr/games/mame"));
    out.append(QByteArray(16, '\0'));
    // The header's own counts and lengths, or good ones, as the input says.
    const quint32 choice = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    if (choice & 1) {
        const quint32 length = take(data, size);
        u32(out, length);
        out.append(QByteArray(qsizetype(std::min<quint32>(length, 4096u)) * 2, 'v'));
    } else {
        text(out, QStringLiteral("0.251"));
    }
    if (choice & 2) {
        const quint32 options = take(data, size);
        u32(out, options);
        out.append(QByteArray(qsizetype(std::min<quint32>(options, 5000u)) * 4, '\0'));
    } else {
        u32(out, 1);
        text(out, QStringLiteral("rompath"));
    }
    const quint32 textCount = take(data, size);
    const quint32 charCount = take(data, size);
    const quint32 count = take(data, size);
    u32(out, textCount);
    u32(out, charCount);
    u32(out, count);
    out.append(reinterpret_cast<const char *>(data), qsizetype(size));
    const quint64 announced = quint64(textCount) * 4 + quint64(count) * 36 + quint64(charCount) * 2;
    if (choice & 4 && announced > size && announced - size <= (1u << 15))
        out.append(QByteArray(qsizetype(announced - size), '\0'));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes;
    if (size > 0 && data[0] & 0x80) {
        bytes = hostileCounts(data + 1, size - 1);
    } else {
        // Both layouts the reader takes: the earlier one is rewritten in today's.
        static const char header[] = {'Q', 'N', 'C', 'A', 'T', '\x01', '\r', '\n', 3, 0, 0, 0};
        bytes = QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
        if (!bytes.startsWith(QByteArrayView(header, 8)))
            bytes.prepend(header, sizeof header);
    }

    const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bytes);
    if (loaded.catalogue.has_value() == !loaded.problem.isEmpty())
        std::abort();
    if (!loaded.catalogue)
        return 0;
    const CatalogueStore::Catalogue c = loaded.catalogue->toCatalogue();
    const CatalogueStore::Loaded again = CatalogueStore::deserialize(CatalogueStore::serialize(c));
    if (!again.catalogue || again.catalogue->machines.count() != int(c.machines.size())
        || again.catalogue->program != c.program || again.catalogue->options != c.options)
        std::abort();
    const MachineTable &b = again.catalogue->machines;
    for (size_t i = 0; i < c.machines.size(); ++i) {
        const MachineInfo &a = c.machines[i];
        const int k = int(i);
        if (a.name != b.name(k) || a.description != b.description(k) || a.cloneOf != b.cloneOf(k)
            || a.sampleOf != b.sampleOf(k) || a.status != b.status(k) || a.romCheck != b.romCheck(k)
            || a.needsFiles != b.needsFiles(k) || a.isBios != b.isBios(k))
            std::abort();
    }
    return 0;
}
