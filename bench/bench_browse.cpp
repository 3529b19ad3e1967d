// Finding a game in today's emulator's catalogue of 39,446 machines (titles,
// parents and clones, coin slots made up in the manner of the real ones): a
// search keystroke, a sort, the "Available only" filter over a ROM folder of
// 40,000 files, the categories of a catver.ini naming every machine, and
// Filters → Folders… opened on a catver.ini of 50,000 machines.
//   build/bin/bench_browse
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameFilter.h"
#include "core/extras/MachineFolders.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/FiltersMenu.h"
#include "gui/games/FolderChooser.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTreeView>

#include "BenchInputs.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Machines = 39446;

// Titles built as the real ones are: words, a sequel's number, a subtitle,
// and for most a bracketed region, date or set, which the clones of a parent
// vary. One parent in 60 is a Street Fighter, as many as the real list has.
std::vector<MachineInfo> generatedMachines()
{
    static const char *const words[] = {
        "Galaxy", "Pac", "Man", "Super", "Dragon", "Ninja", "Space", "Invaders", "Star", "Force", "Battle",
        "Racing", "Mahjong", "Poker", "Golf", "Soccer", "Puzzle", "Bubble", "Twin", "Cobra", "Thunder", "Metal",
        "Slug", "World", "Cup", "Turbo", "Power", "Champion", "Legend", "King", "Fighters", "Magic", "Sword",
        "Final", "Blade", "Block", "Breaker", "Crystal", "Castle", "Double", "Dunk", "Tiger", "Heli", "Wonder",
        "Boy", "Rally", "Quiz", "Gals", "Tokimeki", "Memorial", "Street", "Fighter", "Galaga", "Namco"};
    static const char *const sequels[] = {"", "", "", " II", " 2", " III", " '98", " Plus", " EX", " Zero"};
    static const char *const brackets[] = {"World", "US", "Japan", "Europe", "Asia", "Korea", "bootleg",
                                           "set 1", "set 2", "rev. B", "Ver. 1.1", "hack"};
    static const char *const makers[] = {"Namco", "Atari", "Williams", "Konami", "Capcom", "Sega", "SNK",
                                         "Taito", "Data East", "Irem", "bootleg", "<unknown>"};
    quint32 seed = 12345;
    auto next = [&seed](quint32 below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % below;
    };
    constexpr quint32 wordCount = sizeof words / sizeof *words;
    std::vector<MachineInfo> machines;
    machines.reserve(Machines);
    int parents = 0;
    while (int(machines.size()) < Machines) {
        QString base;
        if (++parents % 60 == 0) {
            base = QStringLiteral("Street Fighter");
        } else {
            const quint32 length = 1 + next(3);
            for (quint32 w = 0; w < length; ++w)
                base += (w ? QStringLiteral(" ") : QString()) + QString::fromLatin1(words[next(wordCount)]);
        }
        base += QString::fromLatin1(sequels[next(10)]);
        if (next(4) == 0)
            base += QStringLiteral(": ") + QString::fromLatin1(words[next(wordCount)]) + u' '
                    + QString::fromLatin1(words[next(wordCount)]);
        const quint32 year = 1975 + next(40);
        const QString maker = QString::fromLatin1(makers[next(12)]);
        const quint8 coins = next(4) == 0 ? 0 : quint8(1 + next(4));
        const QString parent = QStringLiteral("m%1").arg(machines.size(), 6, 10, QLatin1Char('0'));
        const quint32 clones = next(3) == 0 ? 1 + next(6) : 0;
        for (quint32 c = 0; c <= clones && int(machines.size()) < Machines; ++c) {
            MachineInfo m;
            m.name = QStringLiteral("m%1").arg(machines.size(), 6, 10, QLatin1Char('0'));
            m.description = base;
            if (clones > 0 || next(2) == 0)
                m.description += QStringLiteral(" (%1 %2)").arg(QString::fromLatin1(brackets[next(12)])).arg(
                    900000 + next(99999));
            if (c > 0)
                m.cloneOf = m.romOf = parent;
            m.year = QString::number(year);
            m.manufacturer = maker;
            m.sourceFile = QStringLiteral("drivers/x.cpp");
            m.status = MachineInfo::Status::Good;
            m.needsFiles = true;
            m.coins = coins;
            machines.push_back(std::move(m));
        }
    }
    return machines;
}

// One shown main window with the list loaded, shared by every benchmark.
struct Fixture {
    Sandbox box;
    GamesWindow *games = nullptr;
    QLineEdit *search = nullptr;
    QAction *availableOnly = nullptr;
    QAction *groupClones = nullptr;

    Fixture()
    {
        const QString emu = box.path(QStringLiteral("emu"));
        QDir().mkpath(emu);
        box.session().setFolder(Folders::Emulator, emu);
        CatalogueStore::Catalogue catalogue;
        catalogue.program = box.session().emulatorProgram();
        catalogue.version = QStringLiteral("0.251 (bench)");
        catalogue.machines = generatedMachines();
        if (const QString problem = CatalogueStore::save(catalogue); !problem.isEmpty())
            qFatal("%s", qPrintable(problem));
        box.mainWindow()->show();
        box.mainWindow()->loadGameList();
        QCoreApplication::processEvents();
        games = box.existingGames();
        search = child<QLineEdit>(games, QStringLiteral("searchBox"));
        availableOnly = child<QAction>(games, QStringLiteral("availableOnlyAction"));
        groupClones = child<QAction>(games, QStringLiteral("groupClonesAction"));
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
    f.groupClones->setChecked(false);
    QCoreApplication::processEvents();
}

// Typing "street fighter" a letter at a time, then clearing the box and
// again: each iteration is one keystroke, filtered, ranked (or sorted by the
// title column, once the search has begun), counted, and the list laid out
// and drawn; with clones grouped, the families found opened.
void BM_SearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    f.groupClones->setChecked(state.range(1) != 0);
    const QString typed = QStringLiteral("street fighter");
    QLineEdit *search = f.search;
    qsizetype length = 0;
    for (auto _ : state) {
        length = length == typed.size() ? 0 : length + 1;
        search->setText(typed.left(length));
        if (length == 1 && state.range(0) == 1)
            f.games->sortBy(0, Qt::AscendingOrder);
        benchmark::DoNotOptimize(f.games->proxy()->rowCount());
        QCoreApplication::processEvents();
    }
    reset(f);
}
BENCHMARK(BM_SearchKeystroke)
    ->ArgNames({"sorted", "grouped"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A keystroke that finds nearly everything ("e"), and one with a slip in a
// long word, which looks for near words in every title; with clones grouped,
// nearly every family opened.
void BM_SearchWord(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    f.groupClones->setChecked(state.range(1) != 0);
    const QString word = state.range(0) == 0 ? QStringLiteral("e") : QStringLiteral("fihgter");
    bool on = false;
    for (auto _ : state) {
        on = !on;
        f.search->setText(on ? word : QString());
        benchmark::DoNotOptimize(f.games->proxy()->rowCount());
        QCoreApplication::processEvents();
    }
    state.counters["found"] = 0;
    f.search->setText(word);
    state.counters["found"] = f.games->proxy()->shownCount();
    reset(f);
}
BENCHMARK(BM_SearchWord)
    ->ArgNames({"slip", "grouped"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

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

// The search texts and the titles made ready for matching, which the first
// search computes once per catalogue.
void BM_Index(benchmark::State &state)
{
    Fixture &f = fixture();
    const SearchRank::Query query = SearchRank::parse(u"x");
    for (auto _ : state)
        benchmark::DoNotOptimize(GameFilter::Index(f.box.session().games()).matchLevel(1, query));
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
        for (int i = 0; i < 40000; ++i) {
            const QString name = QStringLiteral("m%1").arg(i, 6, 10, QLatin1Char('0'));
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

// An extras folder whose catver.ini gives nine machines in ten one of 300
// categories, as the real file does for today's emulator.
QString categoriesFolder(Fixture &f)
{
    const QString folder = f.box.path(QStringLiteral("extras"));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QByteArray catver = "[Category]\n";
        for (int i = 0; i < Machines; ++i) {
            if (i % 10)
                catver += QStringLiteral("m%1=Genre %2 / Kind %3\n").arg(i, 6, 10, QLatin1Char('0')).arg(i % 30).arg(i % 300 / 30).toUtf8();
        }
        writeFile(folder + QStringLiteral("/catver.ini"), catver);
    }
    return folder;
}

// Today's catver.ini: 50,000 machines in 700 categories (70 genres of ten
// kinds), one in twenty marked mature, and the version each was added in.
QString foldersFolder(Fixture &f)
{
    const QString folder = f.box.path(QStringLiteral("folders-extras"));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/catver.ini"), BenchInputs::generatedCatver());
    }
    return folder;
}

// Another extras folder chosen, then the Category column drawn: catver.ini
// read, the menu rebuilt, every machine's category looked up once.
void BM_CategoriesFirstShown(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    const QString folder = categoriesFolder(f);
    QTreeView *list = child<QTreeView>(f.games, QStringLiteral("gameList"));
    child<QAction>(f.games, QStringLiteral("categoryColumnAction"))->setChecked(true);
    for (auto _ : state) {
        state.PauseTiming();
        f.box.session().setExtrasFolder({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
        f.box.setExtrasFolder(folder);
        benchmark::DoNotOptimize(list->viewport()->grab().size());
    }
}
BENCHMARK(BM_CategoriesFirstShown)->Unit(benchmark::kMillisecond);

// Drawing the list, without and with the Category column.
void BM_ListPaint(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    f.box.setExtrasFolder(categoriesFolder(f));
    QTreeView *list = child<QTreeView>(f.games, QStringLiteral("gameList"));
    child<QAction>(f.games, QStringLiteral("categoryColumnAction"))->setChecked(state.range(0) != 0);
    benchmark::DoNotOptimize(list->viewport()->grab().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(list->viewport()->grab().size());
}
BENCHMARK(BM_ListPaint)->ArgName("category")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Clones grouped under their parents: drawing the families; the option
// turned on, the rows grouped and drawn (then off again, untimed); every
// family opened and drawn (then closed, untimed).
void BM_GroupedList(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    QTreeView *list = child<QTreeView>(f.games, QStringLiteral("gameList"));
    const bool toggled = state.range(0) == 1;
    const bool opened = state.range(0) == 2;
    f.groupClones->setChecked(true);
    benchmark::DoNotOptimize(list->viewport()->grab().size());
    for (auto _ : state) {
        if (opened) {
            state.PauseTiming();
            list->collapseAll();
            benchmark::DoNotOptimize(list->viewport()->grab().size());
            state.ResumeTiming();
            list->expandAll();
        }
        if (toggled) {
            state.PauseTiming();
            f.groupClones->setChecked(false);
            QCoreApplication::processEvents();
            benchmark::DoNotOptimize(list->viewport()->grab().size());
            state.ResumeTiming();
            f.groupClones->setChecked(true);
        }
        benchmark::DoNotOptimize(list->viewport()->grab().size());
    }
    state.counters["families"] = f.games->proxy()->rowCount();
    list->collapseAll();
    reset(f);
}
BENCHMARK(BM_GroupedList)->ArgName("toggled_opened")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Choosing a category in Folders…, one then another.
void BM_CategoryChosen(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    f.box.setExtrasFolder(categoriesFolder(f));
    FiltersMenu *filters = child<FiltersMenu>(f.games, QStringLiteral("filtersMenu"));
    const QStringList first{QStringLiteral("catver.ini"), QStringLiteral("Category"), QStringLiteral("Genre 1"),
                            QStringLiteral("Kind 1")};
    const QStringList second{QStringLiteral("catver.ini"), QStringLiteral("Category"), QStringLiteral("Genre 2"),
                             QStringLiteral("Kind 2")};
    int step = 0;
    for (auto _ : state) {
        filters->chooseFolder(step++ % 2 ? second : first);
        QCoreApplication::processEvents();
    }
    state.counters["shown"] = f.games->proxy()->rowCount();
    filters->chooseFolder({});
}
BENCHMARK(BM_CategoryChosen)->Unit(benchmark::kMillisecond);

// Filters → Folders… opened and drawn on today's catver.ini, then closed.
void BM_FoldersOpened(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    f.box.setExtrasFolder(foldersFolder(f));
    QAction *open = child<QAction>(f.games, QStringLiteral("foldersAction"));
    for (auto _ : state) {
        open->trigger();
        FolderChooser *chooser = nullptr;
        for (FolderChooser *c : f.games->findChildren<FolderChooser *>()) {
            if (c->isVisible())
                chooser = c;
        }
        if (!chooser)
            qFatal("Folders… did not open");
        benchmark::DoNotOptimize(chooser->grab().size());
        state.PauseTiming();
        state.counters["folders"] = f.box.session().extras().folders()->count();
        chooser->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FoldersOpened)->Unit(benchmark::kMillisecond);

// A click on the Category header, each way.
void BM_CategorySort(benchmark::State &state)
{
    Fixture &f = fixture();
    reset(f);
    f.box.setExtrasFolder(categoriesFolder(f));
    child<QAction>(f.games, QStringLiteral("categoryColumnAction"))->setChecked(true);
    int step = 0;
    for (auto _ : state) {
        f.games->sortBy(int(GameListModel::Column::Category), step++ % 2 ? Qt::DescendingOrder : Qt::AscendingOrder);
        QCoreApplication::processEvents();
    }
    reset(f);
}
BENCHMARK(BM_CategorySort)->Unit(benchmark::kMillisecond);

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
