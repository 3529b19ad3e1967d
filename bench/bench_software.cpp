// The Software tab on the emulator's real lists: the largest hash file (by
// bytes) read into the panel the first time and from the cache, and search
// keystrokes in it, each until the panel is drawn. The list with the most
// entries is measured too, as the search's worst case. Last, choosing the NES
// with its lists not yet cached: the panel is drawn at once, saying it reads
// them, and the longest pause of the event loop while a worker reads them is
// counted.
//   build-rel/bin/bench_software [--hash <folder>]   (default /usr/share/games/mame/hash)
#include "Sandbox.h"

#include "core/Session.h"
#include "core/software/SoftwareCatalogue.h"
#include "gui/games/SoftwarePane.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTreeView>

#include "BenchInputs.h"

#include <benchmark/benchmark.h>

namespace {

QString hashFolder = QStringLiteral("/usr/share/games/mame/hash");

SystemSoftware systemFor(const QString &list)
{
    return SystemSoftware{QStringLiteral("bench"), {{QStringLiteral("list"), list, {}, false}}, {}, {}};
}

void draw(SoftwarePane &panel)
{
    panel.repaint();
    panel.list()->viewport()->repaint();
}

void readIntoPanel(benchmark::State &state, const QString &list, bool fromCache)
{
    Sandbox box;
    SoftwarePane panel(box.session(), nullptr);
    panel.show();
    const SystemSoftware system = systemFor(list);
    const QString cache = SoftwareCatalogue::listCachePathFor(hashFolder + u'/' + list + ".xml");
    panel.showSystem(&system, {hashFolder}); // the cache is made
    for (auto _ : state) {
        if (!fromCache) {
            state.PauseTiming();
            QFile::remove(cache);
            panel.showSystem(nullptr, {});
            state.ResumeTiming();
        }
        panel.showSystem(&system, {hashFolder});
        draw(panel);
    }
    state.counters["entries"] = panel.rowCount();
    state.SetLabel(list.toStdString());
}

void BM_FirstRead(benchmark::State &state)
{
    readIntoPanel(state, BenchInputs::largestList(hashFolder), false);
}
BENCHMARK(BM_FirstRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FromCache(benchmark::State &state)
{
    readIntoPanel(state, BenchInputs::largestList(hashFolder), true);
}
BENCHMARK(BM_FromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FromCacheMostEntries(benchmark::State &state)
{
    readIntoPanel(state, BenchInputs::mostEntries(hashFolder), true);
}
BENCHMARK(BM_FromCacheMostEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

void searchKeystrokes(benchmark::State &state, const QString &list)
{
    Sandbox box;
    SoftwarePane panel(box.session(), nullptr);
    panel.show();
    const SystemSoftware system = systemFor(list);
    panel.showSystem(&system, {hashFolder});
    // Typed a key at a time, then taken back.
    const QString typed = QStringLiteral("super mario");
    QStringList steps;
    for (int i = 1; i <= typed.size(); ++i)
        steps << typed.left(i);
    for (int i = typed.size() - 1; i >= 0; --i)
        steps << typed.left(i);
    int step = 0;
    for (auto _ : state) {
        panel.searchBox()->setText(steps[step++ % steps.size()]);
        draw(panel);
    }
    state.SetLabel(list.toStdString());
}

void BM_SearchKeystroke(benchmark::State &state)
{
    searchKeystrokes(state, BenchInputs::largestList(hashFolder));
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchKeystrokeMostEntries(benchmark::State &state)
{
    searchKeystrokes(state, BenchInputs::mostEntries(hashFolder));
}
BENCHMARK(BM_SearchKeystrokeMostEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

// The NES's lists as Debian's emulator names them.
SystemSoftware nes()
{
    SystemSoftware system{QStringLiteral("nes"), {}, {}, {}};
    for (const char *list : {"nes", "nes_ade", "nes_datach", "nes_kstudio", "nes_ntbrom"})
        system.lists.append({QStringLiteral("list"), QString::fromLatin1(list), {}, false});
    return system;
}

void BM_ChooseNesWhileReading(benchmark::State &state)
{
    Sandbox box;
    SoftwarePane panel(box.session(), nullptr);
    panel.show();
    const SystemSoftware system = nes();
    qint64 longestPause = 0;
    for (auto _ : state) {
        state.PauseTiming();
        panel.showSystem(nullptr, {});
        for (const SoftwareListUse &use : system.lists)
            QFile::remove(SoftwareCatalogue::listCachePathFor(hashFolder + u'/' + use.list + ".xml"));
        state.ResumeTiming();

        panel.readSystem(system, {hashFolder});
        draw(panel);

        state.PauseTiming();
        // The event loop turns while the worker reads; each turn's length is
        // what a person would feel as a stall.
        QElapsedTimer turn;
        turn.start();
        while (panel.rowCount() == 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            draw(panel);
            longestPause = std::max(longestPause, turn.restart());
        }
        state.ResumeTiming();
    }
    state.counters["entries"] = panel.rowCount();
    state.counters["longest_pause_ms"] = double(longestPause);
}
BENCHMARK(BM_ChooseNesWhileReading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchInputs::takeHashFolder(argc, argv, hashFolder);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
