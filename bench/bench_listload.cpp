// Loading the old lists (read, parse, fill the list) on generated catalogues.
//   build/bin/bench_listload
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueParser.h"
#include "gui/MainWindow.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

namespace {

// The folder, its list files and the window are made once before the loop, so the timing covers
// loadGameList alone, repeated on the same window.
void BM_ListLoad(benchmark::State &state)
{
    Sandbox box;
    const QString emu = box.path("emu");
    QDir().mkpath(emu);
    writeCatalogue(emu, generatedGames(static_cast<int>(state.range(0))));
    box.session().setFolder(Folders::Emulator, emu);
    MainWindow *window = box.mainWindow();
    for (auto _ : state)
        benchmark::DoNotOptimize(window->loadGameList());
    // Gives a rate per game: 10 passes over 3098 games count as 30980 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListLoad)->Arg(3098)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State &state)
{
    // Both texts come from the same games and are built before timing starts, so the loop measures
    // parse on bytes already in memory.
    const QList<FixtureGame> games = generatedGames(static_cast<int>(state.range(0)));
    const QByteArray details = gamedetTxt(games);
    const QByteArray list = gamesTxt(games);
    for (auto _ : state)
        benchmark::DoNotOptimize(CatalogueParser::parse(details, list));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Parse)->Arg(3098)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed; offscreen needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
