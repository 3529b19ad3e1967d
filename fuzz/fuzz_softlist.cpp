// The software list reader on arbitrary bytes, fed in chunks whose size the
// first byte chooses: it never crashes, every entry it keeps has a plain name
// and a title, how the bytes were cut makes no difference, and each list
// comes back whole from its cache form.
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareListReader.h"

#include <cstdlib>

namespace {

struct Outcome {
    bool ok;
    std::vector<SoftwareList> lists;
};

Outcome read(const char *data, qsizetype size, qsizetype chunk)
{
    SoftwareListReader reader;
    bool ok = true;
    for (qsizetype at = 0; ok && at < size; at += chunk)
        ok = reader.feed(data + at, std::min(chunk, size - at));
    ok = ok && reader.finish();
    if (ok != reader.error().isEmpty())
        std::abort(); // a failure always says why, a success never does
    return {ok, reader.takeLists()};
}

bool same(const Software &a, const Software &b)
{
    return a.name == b.name && a.description == b.description && a.year == b.year && a.publisher == b.publisher
           && a.cloneOf == b.cloneOf && a.parts == b.parts && a.supported == b.supported;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 1 + data[0] % 64;
    const char *xml = reinterpret_cast<const char *>(data + 1);
    const auto length = static_cast<qsizetype>(size - 1);

    const Outcome pieces = read(xml, length, chunk);
    const Outcome whole = read(xml, length, length > 0 ? length : 1);
    if (pieces.ok != whole.ok || pieces.lists.size() != whole.lists.size())
        std::abort();
    for (size_t l = 0; l < whole.lists.size(); ++l) {
        const SoftwareList &list = whole.lists[l];
        if (list.software.size() != pieces.lists[l].software.size() || list.refused != pieces.lists[l].refused)
            std::abort();
        for (size_t i = 0; i < list.software.size(); ++i) {
            const Software &s = list.software[i];
            if (!SoftwareNames::isPlain(s.name) || s.description.isEmpty()
                || s.description.size() > SoftwareListReader::MaxDescription || !same(s, pieces.lists[l].software[i]))
                std::abort();
            for (const Software::Part &part : s.partList()) {
                if (!SoftwareNames::isPlain(part.name) || !SoftwareNames::isPlain(part.interface))
                    std::abort();
            }
        }
        const SoftwareCatalogue::ParsedList back =
            SoftwareCatalogue::parseList(SoftwareCatalogue::serializeList("/hash/x.xml", {1, 2}, list));
        if (!back.list || back.list->software.size() != list.software.size())
            std::abort();
        for (size_t i = 0; i < list.software.size(); ++i) {
            if (!same(back.list->software[i], list.software[i]))
                std::abort();
        }
    }
    return 0;
}
