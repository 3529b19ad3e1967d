// The stored catalogue reader on arbitrary bytes (behind the right magic, so
// that the fuzzer spends its time inside the format): it never crashes or reads
// past the end, and whatever it accepts is written back and read again as the
// same catalogue.
#include "core/catalogue/CatalogueStore.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both layouts the reader takes: the earlier one is rewritten in today's.
    static const char header[] = {'Q', 'N', 'C', 'A', 'T', '\x01', '\r', '\n', 3, 0, 0, 0};
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith(QByteArrayView(header, 8)))
        bytes.prepend(header, sizeof header);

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
