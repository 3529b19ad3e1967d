// A zip picture pack of a million members, as a whole MAME snapshot set
// would be in one zip: the time to open it (index its central directory) and
// the memory its index keeps. The zip is written into a temporary folder:
// 240 MB, names of 62 characters, stored members of 40 bytes.
//   build/bin/bench_packs
#include "core/extras/ArchiveIndex.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Members = 1000000;

void putLe(QByteArray &to, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        to.append(char(value >> (8 * i) & 0xff));
}

QByteArray memberName(int i)
{
    return "snapshots-of-every-machine/" + QByteArray::number(i).rightJustified(9, '0') + "-some-descriptive-part.png";
}

// Written once, without a zip64 record: the end record counts 0xffff.
const QString &packPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString path = folder.path() + QStringLiteral("/snap.zip");
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QByteArray directory;
        qint64 offset = 0;
        for (int i = 0; i < Members; ++i) {
            const QByteArray name = memberName(i);
            const QByteArray bytes(40, char('a' + i % 26));
            const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
            QByteArray local;
            for (QByteArray *to : {&local, &directory}) {
                const bool central = to == &directory;
                putLe(*to, central ? 0x02014b50 : 0x04034b50, 4);
                if (central)
                    putLe(*to, 20, 2);
                putLe(*to, 20, 2);
                putLe(*to, 0, 8); // flags, stored, time and date
                putLe(*to, crc, 4);
                putLe(*to, bytes.size(), 4);
                putLe(*to, bytes.size(), 4);
                putLe(*to, name.size(), 2);
                putLe(*to, 0, 2);
                if (central) {
                    putLe(*to, 0, 10); // comment, disk, attributes
                    putLe(*to, offset, 4);
                }
                *to += name;
            }
            local += bytes;
            out.write(local);
            offset += local.size();
        }
        out.write(directory);
        QByteArray end;
        putLe(end, 0x06054b50, 4);
        putLe(end, 0, 4);
        putLe(end, 0xffff, 2);
        putLe(end, 0xffff, 2);
        putLe(end, directory.size(), 4);
        putLe(end, offset, 4);
        putLe(end, 0, 2);
        out.write(end);
        return path;
    }();
    return path;
}

long residentKb()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atol(line + 6);
    }
    if (status)
        std::fclose(status);
    return kb;
}

void BM_OpenMillionMemberZip(benchmark::State &state)
{
    const QString path = packPath();
    long kept = 0;
    int count = 0;
    for (auto _ : state) {
        const long before = residentKb();
        QString problem;
        const auto index = ArchiveIndex::open(path, &problem);
        if (!index)
            qFatal("%s", qPrintable(problem));
        kept = residentKb() - before;
        count = index->count();
        if (index->read(QString::fromLatin1(memberName(Members - 1)), 1 << 20, &problem).size() != 40)
            qFatal("%s", qPrintable(problem));
    }
    state.counters["members"] = count;
    state.counters["kept_MiB"] = double(kept) / 1024;
}
BENCHMARK(BM_OpenMillionMemberZip)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
