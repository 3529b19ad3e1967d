// The reader of the audit's archive results on arbitrary bytes behind its
// magic: it never crashes or reads past the end, and whatever it accepts is
// written back and read again with as many entries.
#include "core/audit/ArchiveCache.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray file("QNARC\x01\r\n", 8);
    const quint32 version = qToLittleEndian(quint32(1));
    file.append(reinterpret_cast<const char *>(&version), 4);
    file.append(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<ArchiveCache> cache = ArchiveCache::parse(file);
    if (cache) {
        const std::optional<ArchiveCache> again = ArchiveCache::parse(cache->serialize());
        if (!again || again->count() != cache->count())
            __builtin_trap();
    }
    return 0;
}
