// The picture pack index on arbitrary bytes: opening never crashes or reads
// past the end, and a member is read whole within its limit or not at all.
// Bytes that begin as a 7z does are read as a 7z pack, from a file.
#include "core/extras/ArchiveIndex.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

void checkSevenZip(const QByteArray &bytes)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_archive-%1.7z").arg(::getpid());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    QString problem;
    const auto pack = ArchiveIndex::open(path, &problem);
    if (!pack) {
        if (problem.isEmpty())
            std::abort();
        return;
    }
    for (const char *name : {"a", "pacman.png", "galaga.png", "zeros.bin"}) {
        QString why;
        const QByteArray member = pack->read(QString::fromLatin1(name), 4096, &why);
        if (member.size() > 4096 || (member.isEmpty() && why.isEmpty() && !pack->contains(QString::fromLatin1(name))))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith(QByteArray("7z\xbc\xaf\x27\x1c", 6))) {
        checkSevenZip(bytes);
        return 0;
    }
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
