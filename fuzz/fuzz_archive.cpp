// The picture pack index on arbitrary bytes: opening never crashes or reads
// past the end, and a member is read whole within its limit or not at all.
#include "core/extras/ArchiveIndex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    QString problem;
    const auto pack = ArchiveIndex::openZip(bytes, &problem);
    if (!pack) {
        if (problem.isEmpty())
            std::abort();
        return 0;
    }
    for (const char *name : {"a", "a.png", "b.png"}) {
        QString why;
        const QByteArray member = pack->read(QString::fromLatin1(name), 4096, &why);
        if (member.size() > 4096 || (member.isEmpty() && !pack->contains(QString::fromLatin1(name)) && why.isEmpty()))
            std::abort();
    }
    return 0;
}
