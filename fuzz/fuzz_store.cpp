// The stored catalogue reader on arbitrary bytes (behind the right magic, so
// that the fuzzer spends its time inside the format): it never crashes or reads
// past the end, and whatever it accepts is written back and read again as the
// same catalogue.
#include "catalogue/CatalogueStore.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char header[] = {'Q', 'N', 'C', 'A', 'T', '\x01', '\r', '\n', 2, 0, 0, 0};
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (!bytes.startsWith(QByteArrayView(header, 8)))
        bytes.prepend(header, sizeof header);

    const CatalogueStore::Loaded loaded = CatalogueStore::deserialize(bytes);
    if (loaded.catalogue.has_value() == !loaded.problem.isEmpty())
        std::abort();
    if (!loaded.catalogue)
        return 0;
    const CatalogueStore::Catalogue &c = *loaded.catalogue;
    const CatalogueStore::Loaded again = CatalogueStore::deserialize(CatalogueStore::serialize(c));
    if (!again.catalogue || again.catalogue->machines.size() != c.machines.size()
        || again.catalogue->program != c.program || again.catalogue->options != c.options)
        std::abort();
    for (size_t i = 0; i < c.machines.size(); ++i) {
        const MachineInfo &a = c.machines[i];
        const MachineInfo &b = again.catalogue->machines[i];
        if (a.name != b.name || a.description != b.description || a.cloneOf != b.cloneOf
            || a.status != b.status || a.romCheck != b.romCheck || a.needsFiles != b.needsFiles)
            std::abort();
    }
    return 0;
}
