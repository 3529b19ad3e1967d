// The list-file parser on arbitrary bytes: the input is gamedet.txt, a NUL byte,
// then games.txt. It never crashes, and a loaded table has one entry per game
// with every field at its exact width.
#include "core/catalogue/CatalogueParser.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(bytes, 0, size);
    const size_t split = nul ? static_cast<size_t>(static_cast<const char *>(nul) - bytes) : size;
    const QByteArrayView details(bytes, static_cast<qsizetype>(split));
    const QByteArrayView games = split < size ? QByteArrayView(bytes + split + 1, static_cast<qsizetype>(size - split - 1))
                                              : QByteArrayView();

    const CatalogueParser::Result result = CatalogueParser::parse(details, games);
    if (result.catalogue.has_value() == result.failure.has_value())
        std::abort();
    if (!result.catalogue)
        return 0;
    const CatalogueParser::Catalogue &c = *result.catalogue;
    if (c.gameCount < 1 || c.detailCount < 1 || c.table.count() != c.gameCount)
        std::abort();
    for (int i = 0; i <= c.gameCount; ++i) {
        const GameRecord &r = c.table.at(i);
        if (r.Name.text().size() != 8 || r.Description.text().size() != 120 || r.Year.text().size() != 4
            || r.Manufacturer.text().size() != 30)
            std::abort();
    }
    return 0;
}
