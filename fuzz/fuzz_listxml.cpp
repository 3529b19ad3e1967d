// The list XML reader on arbitrary bytes, fed in chunks whose size the first
// byte chooses: it never crashes, every machine it keeps has a name of 1 to 16
// characters and a title, each has a details record that reads back as it was
// written, and how the bytes were cut makes no difference.
#include "core/catalogue/ListXmlReader.h"

#include <cstdlib>

namespace {

struct Outcome {
    bool ok;
    std::vector<MachineInfo> machines;
};

Outcome read(const char *data, qsizetype size, qsizetype chunk)
{
    ListXmlReader reader;
    bool ok = true;
    for (qsizetype at = 0; ok && at < size; at += chunk)
        ok = reader.feed(data + at, std::min(chunk, size - at));
    ok = ok && reader.finish();
    if (ok != reader.error().isEmpty())
        std::abort(); // a failure always says why, a success never does
    std::vector<MachineInfo> machines = reader.takeMachines();
    const std::vector<QByteArray> details = reader.takeDetails();
    if (details.size() != machines.size())
        std::abort();
    for (const QByteArray &record : details) {
        const std::optional<MachineDetails> read = MachineDetails::decode(record);
        if (!read || read->encode() != record)
            std::abort();
    }
    return {ok, std::move(machines)};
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
    if (pieces.ok != whole.ok || pieces.machines.size() != whole.machines.size())
        std::abort();
    for (size_t i = 0; i < whole.machines.size(); ++i) {
        const MachineInfo &m = whole.machines[i];
        if (m.name.isEmpty() || m.name.size() > ListXmlReader::MaxName || m.description.isEmpty()
            || m.description.size() > ListXmlReader::MaxDescription || m.name != pieces.machines[i].name
            || m.description != pieces.machines[i].description)
            std::abort();
    }
    return 0;
}
