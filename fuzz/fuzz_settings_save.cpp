// Save then read of the settings on arbitrary values: the input is the five
// directories separated by NUL bytes. Every value the format can store (no
// double quote, no CR or LF) comes back exactly.
#include "core/settings/SettingsFile.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *at = reinterpret_cast<const char *>(data);
    const char *end = at + size;
    Folders paths;
    for (int i = 0; i < Folders::Count && at < end; ++i) {
        const char *nul = static_cast<const char *>(std::memchr(at, 0, static_cast<size_t>(end - at)));
        const char *stop = nul ? nul : end;
        QString value = QString::fromUtf8(at, stop - at);
        value.remove(u'"');
        value.remove(u'\r');
        value.remove(u'\n');
        paths[i] = value;
        at = nul ? nul + 1 : end;
    }

    const SettingsFile::ReadResult read = SettingsFile::parse(SettingsFile::format(paths));
    if (!read.complete() || !(read.paths == paths))
        std::abort();
    return 0;
}
