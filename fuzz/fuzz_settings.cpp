// The settings reader on arbitrary bytes: it never crashes, reads at most five
// values, and what it read survives a save and a second read.
#include "core/settings/SettingsFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const SettingsFile::ReadResult read = SettingsFile::parse(bytes);
    if (read.valuesRead < 0 || read.valuesRead > Folders::Count)
        std::abort();
    if (read.complete() != read.problem.isEmpty())
        std::abort();

    // Quotes inside a value are the one thing the format cannot carry.
    bool quoted = false;
    for (int i = 0; i < Folders::Count; ++i)
        quoted = quoted || read.paths[i].contains(u'"');
    if (read.complete() && !quoted) {
        const SettingsFile::ReadResult again = SettingsFile::parse(SettingsFile::format(read.paths));
        if (!again.complete() || !(again.paths == read.paths))
            std::abort();
    }
    return 0;
}
