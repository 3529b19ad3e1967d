// Categories from the extras folder's catver.ini in the game list: the
// Category filter menu and the Category column.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/settings/Folders.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>

namespace {

const QList<FixtureGame> Arcade{
    {"astro", "1980", "Sega", "Astro Fighter"},  {"galaga", "1981", "Namco", "Galaga"},
    {"pacman", "1980", "Midway", "Pac-Man"},     {"mspacman", "1981", "Midway", "Ms. Pac-Man"},
    {"pengo", "1982", "Sega", "Pengo"},          {"zaxxon", "1982", "Sega", "Zaxxon"},
    {"dkong", "1981", "Nintendo", "Donkey Kong"}, {"qix", "198?", "Taito", "Qix"},
};

// Junk lines and a machine of no category among them, as real files have.
const QByteArray Catver = "[FOLDER_SETTINGS]\nRootFolderIcon mame\n\n[Category]\n"
                          "astro=Shooter / Flying Vertical\r\ngalaga=Shooter / Flying Vertical\r\n"
                          "pacman=Maze / Collect\nmspacman=Maze / Collect\ndkong=Platform / Climb\n"
                          "pengo=Quiz & Trivia\nthis line is junk\nzaxxon=\nnotloaded=Casino\n"
                          "\n[VerAdded]\nqix=.37b\n";

const int CategoryColumn = int(GameListModel::Column::Category);

// An extras folder holding this catver.ini.
QString extrasWith(Sandbox &box, const QString &folder, const QByteArray &catver)
{
    const QString path = box.path(folder);
    QDir().mkpath(path);
    writeFile(path + "/catver.ini", catver);
    return path;
}

// Today's emulator's catalogue of these games in a shown main window.
GamesWindow *loadCurrentGames(Sandbox &box)
{
    box.session().setFolder(Folders::Emulator, box.path("emu"));
    box.mainWindow()->show();
    CatalogueStore::Catalogue catalogue;
    catalogue.program = box.session().emulatorProgram();
    for (const FixtureGame &g : Arcade) {
        MachineInfo machine;
        machine.name = g.name;
        machine.description = g.title;
        machine.year = g.year;
        machine.manufacturer = g.maker;
        catalogue.machines.push_back(machine);
    }
    box.games()->showPlaced();
    box.session().installCatalogue(
        std::move(*CatalogueStore::deserialize(CatalogueStore::serialize(catalogue)).catalogue));
    QCoreApplication::processEvents();
    return box.existingGames();
}

QTreeView *gameList(GamesWindow *g)
{
    return child<QTreeView>(g, "gameList");
}

QStringList shownNames(Sandbox &box, GamesWindow *g)
{
    const QAbstractItemModel *model = gameList(g)->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << box.session().games().gameName(g->proxy()->entryAt(model->index(row, 0)));
    return names;
}

QStringList shownCategories(GamesWindow *g)
{
    const QAbstractItemModel *model = gameList(g)->model();
    QStringList categories;
    for (int row = 0; row < model->rowCount(); ++row)
        categories << model->index(row, CategoryColumn).data().toString();
    return categories;
}

QMenu *categoryMenu(GamesWindow *g)
{
    QMenu *menu = child<QMenu>(g, "categoryMenu");
    // As when a person opens the Filters menu: the categories are read then.
    emit child<QMenu>(g, "filtersMenu")->aboutToShow();
    return menu;
}

// The entries offered, checked ones marked with a "*".
QStringList offered(GamesWindow *g)
{
    QStringList entries;
    for (const QAction *action : categoryMenu(g)->actions()) {
        if (!action->isSeparator())
            entries << action->text() + (action->isChecked() ? "*" : "");
    }
    return entries;
}

void chooseCategory(GamesWindow *g, const QString &caption)
{
    for (QAction *action : categoryMenu(g)->actions()) {
        if (action->text() == caption) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable("no category " + caption));
}

QString count(GamesWindow *g)
{
    return child<QLabel>(g, "gameCount")->text();
}

} // namespace

class TestCategories : public QObject
{
    Q_OBJECT

private slots:
    void categoryNarrowsTheListAndIsRemembered()
    {
        Sandbox box;
        // As at start-up: the extras folder is known before the window is made.
        box.setExtrasFolder(extrasWith(box, "extras", Catver));
        GamesWindow *g = loadCurrentGames(box);
        QVERIFY(categoryMenu(g)->menuAction()->isVisible());
        // Every category the file names, those of machines not in the list too.
        QCOMPARE(offered(g), (QStringList{"All categories*", "Casino", "Maze / Collect", "Platform / Climb",
                                          "Quiz && Trivia", "Shooter / Flying Vertical"}));

        chooseCategory(g, "Maze / Collect");
        QCOMPARE(shownNames(box, g), (QStringList{"mspacman", "pacman"}));
        QCOMPARE(count(g), QStringLiteral("2 of 8"));
        // With the search and the other filters.
        child<QLineEdit>(g, "searchBox")->setText("ms");
        QCOMPARE(shownNames(box, g), QStringList{"mspacman"});
        child<QLineEdit>(g, "searchBox")->clear();
        chooseCategory(g, "Quiz && Trivia");
        QCOMPARE(shownNames(box, g), QStringList{"pengo"});

        // The next start takes the choice up again.
        chooseCategory(g, "Shooter / Flying Vertical");
        box.restart();
        box.setExtrasFolder(box.path("extras"));
        g = loadCurrentGames(box);
        QCOMPARE(shownNames(box, g), (QStringList{"astro", "galaga"}));
        QCOMPARE(offered(g).last(), QStringLiteral("Shooter / Flying Vertical*"));

        chooseCategory(g, "All categories");
        QCOMPARE(shownNames(box, g).size(), 8);
        QCOMPARE(count(g), QStringLiteral(" 8"));
        QVERIFY(box.messages.isEmpty());
    }

    void categoryColumnShowsAndSorts()
    {
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        QTreeView *list = gameList(g);
        QHeaderView *header = list->header();
        const QList<int> widths{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
        QVERIFY(list->isColumnHidden(CategoryColumn));
        QCOMPARE(list->model()->headerData(CategoryColumn, Qt::Horizontal).toString(), QStringLiteral("Category"));
        box.setExtrasFolder(extrasWith(box, "extras", Catver));
        QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        QAction *show = child<QAction>(g, "categoryColumnAction");
        QCOMPARE(show->text(), QStringLiteral("Show Category Column"));
        show->trigger();
        QVERIFY(!list->isColumnHidden(CategoryColumn));
        QVERIFY(list->columnWidth(CategoryColumn) > 0);
        // By title: Astro Fighter, Donkey Kong, Galaga, Ms. Pac-Man, Pac-Man, Pengo, Qix, Zaxxon.
        QCOMPARE(shownCategories(g), (QStringList{"Shooter / Flying Vertical", "Platform / Climb",
                                                  "Shooter / Flying Vertical", "Maze / Collect", "Maze / Collect",
                                                  "Quiz & Trivia", "", ""}));

        const QStringList ascending{"", "", "Maze / Collect", "Maze / Collect", "Platform / Climb",
                                    "Quiz & Trivia", "Shooter / Flying Vertical", "Shooter / Flying Vertical"};
        emit header->sectionClicked(CategoryColumn);
        QCOMPARE(shownCategories(g), ascending);
        emit header->sectionClicked(CategoryColumn);
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shownCategories(g), descending);

        // Hidden again: the title order and the three columns as they were.
        show->trigger();
        QVERIFY(list->isColumnHidden(CategoryColumn));
        QCOMPARE(g->proxy()->sortColumn(), -1);
        QCOMPARE(shownNames(box, g).first(), QStringLiteral("astro"));
        QCOMPARE((QList<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)}), widths);
    }

    void changingTheExtrasFolderStartsAfresh()
    {
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        QVERIFY(!categoryMenu(g)->menuAction()->isVisible()); // no extras folder
        box.setExtrasFolder(extrasWith(box, "extras", Catver));
        child<QAction>(g, "categoryColumnAction")->trigger();
        chooseCategory(g, "Maze / Collect");
        QCOMPARE(count(g), QStringLiteral("2 of 8"));

        // A category the new file also names stays chosen, with its new machines.
        box.setExtrasFolder(
            extrasWith(box, "other", "[Category]\ngalaga=Maze / Collect\nqix=Puzzle\npacman=Puzzle\n"));
        QCOMPARE(offered(g), (QStringList{"All categories", "Maze / Collect*", "Puzzle"}));
        QCOMPARE(shownNames(box, g), QStringList{"galaga"});
        QCOMPARE(shownCategories(g), QStringList{"Maze / Collect"});

        // One it does not name goes back to all categories.
        box.setExtrasFolder(extrasWith(box, "third", "[Category]\nqix=Puzzle\n"));
        QCOMPARE(offered(g), (QStringList{"All categories*", "Puzzle"}));
        QCOMPARE(shownNames(box, g).size(), 8);
        QCOMPARE(count(g), QStringLiteral(" 8"));
        QCOMPARE(shownCategories(g).count("Puzzle"), 1);

        // No catver.ini: no menu, no filter, an empty column.
        chooseCategory(g, "Puzzle");
        QDir().mkpath(box.path("bare"));
        box.setExtrasFolder(box.path("bare"));
        QVERIFY(!categoryMenu(g)->menuAction()->isVisible());
        QCOMPARE(shownNames(box, g).size(), 8);
        QCOMPARE(shownCategories(g), QStringList(8, QString()));
        QVERIFY(box.messages.isEmpty());
    }

    void emptyOrHugeCategoryLists_data()
    {
        QTest::addColumn<QByteArray>("catver");
        QTest::addColumn<int>("entries"); // "All categories" included
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("section without lines") << QByteArray("[Category]\n") << 0 << QString() << QStringList{};
        QTest::newRow("only junk") << QByteArray("[Category]\n=\n==\nastro\nbad name=Shooter\n") << 0 << QString()
                                   << QStringList{};
        QByteArray huge = "[Category]\n";
        for (int i = 0; i < 3000; ++i)
            huge += QStringLiteral("m%1=Category %2\n").arg(i).arg(i, 4, 10, QChar(u'0')).toUtf8();
        huge += "astro=Category 0002\nqix=" + QByteArray(200, 'Q') + "\n";
        // 1000 offered, the "more" line, and "All categories".
        QTest::newRow("3001 categories") << huge << 1002 << QStringLiteral("Category 0002") << QStringList{"astro"};
    }
    void emptyOrHugeCategoryLists()
    {
        QFETCH(QByteArray, catver);
        QFETCH(int, entries);
        QFETCH(QString, choice);
        QFETCH(QStringList, shown);
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        child<QAction>(g, "categoryColumnAction")->trigger();
        box.setExtrasFolder(extrasWith(box, "extras", catver));
        QCOMPARE(categoryMenu(g)->menuAction()->isVisible(), entries > 0);
        if (entries > 0) {
            const QStringList all = offered(g);
            QCOMPARE(all.size(), entries);
            QCOMPARE(all.last(), QStringLiteral("2001 more categories not shown"));
            chooseCategory(g, choice);
            QCOMPARE(shownNames(box, g), shown);
            chooseCategory(g, "All categories");
            // The menu shortens what is too long to read in it; the column has it whole.
            QVERIFY(shownCategories(g).contains(QString(200, u'Q')));
        }
        QCOMPARE(shownNames(box, g).size(), 8);
        QVERIFY(box.messages.isEmpty());
    }
};

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
