// The options file and the stored machine setups on arbitrary bytes: whatever
// the reader keeps, written again and read back, is the same and whole; a
// setup record that decodes encodes to one that decodes the same.
#include "core/catalogue/MachineSetup.h"
#include "core/settings/MachineOptionsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    int bad = 0;
    QString why;
    const QList<MachineOptionsFile::Line> lines = MachineOptionsFile::parse(bytes, &bad, &why);
    if ((bad == 0) != why.isEmpty())
        std::abort();
    int again = 0;
    if (MachineOptionsFile::parse(MachineOptionsFile::serialize(lines), &again, &why) != lines || again != 0)
        std::abort();

    if (const std::optional<MachineSetup> setup = MachineSetup::decode(bytes)) {
        const std::optional<MachineSetup> back = MachineSetup::decode(setup->encode());
        if (!back || *back != *setup)
            std::abort();
    }
    return 0;
}
