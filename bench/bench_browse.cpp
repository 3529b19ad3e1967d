// Finding a game in a 39,000-game list: a search keystroke, a sort, the
// "Available only" filter over a ROM folder of 40,000 files.
//   build/bin/bench_browse
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/GameFilter.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Games39k = 39000;

// One shown main window with the list loaded, shared by every benchmark.
struct Fixture {
    Sandbox box;
    GamesWindow *games = nullptr;
    QLineEdit *search = nullptr;
    QAction *availableOnly = nullptr;

    Fixture()
    {
        const QString emu = box.emulatorFolder(generatedGames(Games39k));
        box.session().setFolder(Folders::Emulator, emu);
        box.mainWindow()->show();
        box.mainWindow()->loadGameList();
        QCoreApplication::processEvents();
        games = box.existingGames();
        search = child<QLineEdit>(games, QStringLiteral("searchBox"));
        availableOnly = child<QAction>(games, QStringLiteral("availableOnlyAction"));
    }
};

Fixture &fixture()
{
    static Fixture shared;
    return shared;
}

void reset(Fixture &f)
{
    f.search->clear();
    f.games->sortBy(-1, Qt::AscendingOrder);
    if (f.availableOnly->isChecked())
        f.availableOnly->trigger();
    QCoreApplication::processEvents();
}

// Typing "namco 1990" a letter at a time, then clearing the box and again: each
// iteration is one keystroke, filtered, counted, and the list laid out and drawn.
void BM_SearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    if (state.range(0) == 1)
        f.games->sortBy(0, Qt::AscendingOrder);
    const QString typed = QStringLiteral("namco 1990");
    QLineEdit *search = f.search;
    qsizetype length = 0;
    for (auto _ : state) {
        length = length == typed.size() ? 0 : length + 1;
        search->setText(typed.left(length));
        benchmark::DoNotOptimize(f.games->proxy()->rowCount());
        QCoreApplication::processEvents();
    }
    reset(f);
}
BENCHMARK(BM_SearchKeystroke)->ArgName("sorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A header click: by title, by year, by maker, each way.
void BM_Sort(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    int step = 0;
    for (auto _ : state) {
        f.games->sortBy(step / 2 % 3, step % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCoreApplication::processEvents();
        ++step;
    }
    reset(f);
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMillisecond);

// The search texts the first search computes once per catalogue.
void BM_Index(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(GameFilter::Index(f.box.session().games()).searchText(1));
}
BENCHMARK(BM_Index)->Unit(benchmark::kMillisecond);

// The order the first sort by a column computes once per catalogue.
void BM_Ranks(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const GameFilter::Index fresh(f.box.session().games());
        benchmark::DoNotOptimize(fresh.ranks(int(state.range(0))).size());
    }
}
BENCHMARK(BM_Ranks)->ArgName("column")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// "Available only" turned on: one listing of the ROM folder and the filter.
void BM_AvailableOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    const QString roms = f.box.path("roms");
    if (!QDir(roms).exists()) {
        QDir().mkpath(roms);
        // Half the games present (zip, 7z or folder), the rest other files.
        for (int i = 1; i <= 40000; ++i) {
            const QString name = QStringLiteral("g%1").arg(i, 7, 10, QLatin1Char('0'));
            if (i % 2)
                writeFile(roms + u'/' + name + QStringLiteral(".bin"), {});
            else if (i % 100 == 0)
                QDir().mkpath(roms + u'/' + name);
            else
                writeFile(roms + u'/' + name + (i % 4 ? QStringLiteral(".7z") : QStringLiteral(".zip")), {});
        }
    }
    f.box.session().setFolder(Folders::Roms, roms);
    QAction *available = f.availableOnly;
    for (auto _ : state) {
        available->trigger();
        benchmark::DoNotOptimize(f.games->proxy()->rowCount());
        QCoreApplication::processEvents();
        state.PauseTiming();
        available->trigger();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["shown"] = 0;
    available->trigger();
    state.counters["shown"] = f.games->proxy()->rowCount();
    reset(f);
}
BENCHMARK(BM_AvailableOnly)->Unit(benchmark::kMillisecond);

void BM_RomSetListing(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString roms = f.box.path("roms");
    for (auto _ : state)
        benchmark::DoNotOptimize(GameFilter::romSetsIn(roms).size());
}
BENCHMARK(BM_RomSetListing)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fixture().box.closeWindows();
    return 0;
}
