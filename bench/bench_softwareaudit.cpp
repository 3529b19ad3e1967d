// The Software tab's check of a list's sets, on the emulator's real lists:
// reading what each software needs from the largest hash file (by bytes), and
// checking the list with the most entries against a ROM folder that holds
// none of its sets, then one that holds a zip for every software (each file
// there by name, of the wrong contents), with the archive cache empty and kept.
//   build-rel/bin/bench_softwareaudit [--hash <folder>]   (default /usr/share/games/mame/hash)
#include "Packs.h"

#include "core/audit/SoftwareAudit.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include "BenchInputs.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

QString hashFolder = QStringLiteral("/usr/share/games/mame/hash");

void BM_ReadNeeds(benchmark::State &state)
{
    const QString list = BenchInputs::largestList(hashFolder);
    size_t software = 0, roms = 0;
    for (auto _ : state) {
        const SoftwareAudit::Needs read = SoftwareAudit::readNeedsFile(hashFolder + u'/' + list + ".xml");
        if (!read.needs) {
            state.SkipWithError(qPrintable(read.problem));
            return;
        }
        software = size_t(read.needs->count());
        roms = 0;
        for (int index = 0; index < read.needs->count(); ++index)
            roms += size_t(read.needs->outline(index).fileCount);
    }
    state.counters["software"] = double(software);
    state.counters["files"] = double(roms);
    state.SetLabel(list.toStdString());
}
BENCHMARK(BM_ReadNeeds)->Unit(benchmark::kMillisecond)->UseRealTime();

struct Shelf {
    QTemporaryDir roms;
    QString list = BenchInputs::mostEntries(hashFolder);
    RomNeeds needs;
};

// A ROM folder with the list's folder, empty or with a zip for every software.
void fill(Shelf &one, bool filled)
{
    QDir().mkpath(one.roms.path() + u'/' + one.list);
    one.needs = *SoftwareAudit::readNeedsFile(hashFolder + u'/' + one.list + ".xml").needs;
    for (int index = 0; filled && index < one.needs.count(); ++index) {
        const MachineNeeds &software = *one.needs.at(index);
        Members members;
        for (const RomNeed &rom : software.roms)
            members.append({rom.name, QByteArray(16, '\0')});
        makeZip(one.roms.path() + u'/' + one.list + u'/' + software.name + ".zip", members);
    }
}

void audit(benchmark::State &state, bool filled, bool keepCache)
{
    Shelf one;
    fill(one, filled);
    ArchiveCache kept;
    if (keepCache)
        SoftwareAudit::audit(one.needs, one.list, {one.roms.path()}, kept);
    int notFound = 0;
    for (auto _ : state) {
        ArchiveCache fresh;
        const SoftwareAudit::Verdicts verdicts =
            SoftwareAudit::audit(one.needs, one.list, {one.roms.path()}, keepCache ? kept : fresh);
        notFound = int(std::count(verdicts.bySoftware.cbegin(), verdicts.bySoftware.cend(), SetVerdict::Summary::NotFound));
    }
    state.counters["software"] = double(one.needs.count());
    state.counters["not_found"] = notFound;
    state.SetLabel(one.list.toStdString());
}

void BM_AuditNoneThere(benchmark::State &state)
{
    audit(state, false, false);
}
BENCHMARK(BM_AuditNoneThere)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_AuditEveryZipFirstTime(benchmark::State &state)
{
    audit(state, true, false);
}
BENCHMARK(BM_AuditEveryZipFirstTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_AuditEveryZipCached(benchmark::State &state)
{
    audit(state, true, true);
}
BENCHMARK(BM_AuditEveryZipCached)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    BenchInputs::takeHashFolder(argc, argv, hashFolder);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
