// Machine folders from the extras folder's .ini files in the game list:
// Filters → Folders…, Hide mature, and catver.ini's Category column.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/settings/Folders.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "core/settings/ViewState.h"
#include "gui/games/FolderChooser.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QTest>
#include <QTreeView>

namespace {

// Given as name, year, maker, title, and not in the order shown. The list goes by title, so
// "mspacman" (Ms. Pac-Man) comes before "pacman" (Pac-Man) in the expected results. Three games
// share the maker Sega, which the search test relies on.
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

// A plain int, as model indexes and the view's column calls take one.
const int CategoryColumn = int(GameListModel::Column::Category);

// An extras folder holding this catver.ini.
QString extrasWith(Sandbox &box, const QString &folder, const QByteArray &catver)
{
    // Only writes the files. The caller sets the folder, before or after the window is made, and
    // that order is what several tests are about.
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
    // Read after the emulator folder is set above, as the program belongs to that folder.
    catalogue.program = box.session().emulatorProgram();
    for (const FixtureGame &g : Arcade) {
        MachineInfo machine;
        machine.name = g.name;
        machine.description = g.title;
        machine.year = g.year;
        machine.manufacturer = g.maker;
        catalogue.machines.push_back(machine);
    }
    // The window is there before the catalogue is installed, so the games reach a window that is
    // already open.
    box.games()->showPlaced();
    // Written out and read back, so the session gets the machines as they come from a stored
    // catalogue. The result is moved out of a temporary that lives until the end of this
    // statement.
    box.session().installCatalogue(
        std::move(*CatalogueStore::deserialize(CatalogueStore::serialize(catalogue)).catalogue));
    // Lets work queued by the installation finish before a test reads the list.
    QCoreApplication::processEvents();
    return box.existingGames();
}

QTreeView *gameList(GamesWindow *g)
{
    return child<QTreeView>(g, "gameList");
}

QStringList shownNames(Sandbox &box, GamesWindow *g)
{
    // The view's own model, so rows come filtered and sorted as shown. The proxy turns each row
    // into an entry number, and the session gives that entry's short name, which is easier to
    // compare than the title.
    const QAbstractItemModel *model = gameList(g)->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << box.session().games().gameName(g->proxy()->entryAt(model->index(row, 0)));
    return names;
}

QStringList shownCategories(GamesWindow *g)
{
    // Reads the model and not the view, so it works whether or not the column is hidden.
    const QAbstractItemModel *model = gameList(g)->model();
    QStringList categories;
    for (int row = 0; row < model->rowCount(); ++row)
        categories << model->index(row, CategoryColumn).data().toString();
    return categories;
}

// Filters → Folders…, as a person opens it.
FolderChooser *openFolders(GamesWindow *g)
{
    // trigger() returns while the chooser is still open, which lets the test work on it.
    child<QAction>(g, "foldersAction")->trigger();
    // A chooser closed earlier may still be a child of the window, so the visible one is looked
    // for.
    for (FolderChooser *chooser : g->findChildren<FolderChooser *>()) {
        if (chooser->isVisible())
            return chooser;
    }
    return nullptr;
}

// The chooser's row of this folder, by its path of names.
QModelIndex folderRow(FolderChooser *chooser, const QStringList &path)
{
    const QAbstractItemModel *model = chooser->tree()->model();
    // An invalid index stands for the top of the tree, where the walk starts.
    QModelIndex at;
    for (const QString &name : path) {
        QModelIndex found;
        for (int row = 0; row < model->rowCount(at) && !found.isValid(); ++row) {
            // The user role holds the bare name, so "Maze" finds the row that shows "Maze (2)".
            if (model->index(row, 0, at).data(Qt::UserRole).toString() == name)
                found = model->index(row, 0, at);
        }
        // A missing folder gives the same invalid index as an empty path, so callers that need to
        // tell them apart must look at the path themselves.
        if (!found.isValid())
            return {};
        at = found;
    }
    return at;
}

// The folders offered inside this one (the top: the files), the current one
// marked with a "*".
QStringList offered(GamesWindow *g, const QStringList &path = {})
{
    FolderChooser *chooser = openFolders(g);
    const QAbstractItemModel *model = chooser->tree()->model();
    const QModelIndex parent = folderRow(chooser, path);
    QStringList entries;
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // The display text, with its count, unlike the names used for the path.
        entries << index.data().toString() + (chooser->tree()->currentIndex() == index ? "*" : "");
    }
    // Closed without choosing, so looking at the folders leaves the current choice as it was.
    chooser->reject();
    return entries;
}

// Chooses a folder in Folders… (none: All games).
void chooseFolder(GamesWindow *g, const QStringList &path)
{
    FolderChooser *chooser = openFolders(g);
    // In a helper a failed check marks the test as failed but returns only from the helper; the
    // test that called it carries on.
    QVERIFY(chooser);
    // "All games" is the first row of the tree and isn't a folder of any file, so it is taken by
    // position.
    const QModelIndex row = path.isEmpty() ? chooser->tree()->model()->index(0, 0) : folderRow(chooser, path);
    QVERIFY2(row.isValid(), qPrintable(path.join(" > ")));
    chooser->tree()->setCurrentIndex(row);
    child<QPushButton>(chooser, "chooseFolderButton")->click();
    QVERIFY(!chooser->isVisible());
}

QStringList category(const QString &genre, const QString &kind = {})
{
    // The path of a catver.ini value: file, section, genre and, if given, the sub-genre. "Maze /
    // Collect" in the file is category("Maze", "Collect") here.
    QStringList path{"catver.ini", "Category", genre};
    if (!kind.isEmpty())
        path << kind;
    return path;
}

QString count(GamesWindow *g)
{
    // A plain number with a blank before it for the whole list, such as " 8", and "2 of 8" once a
    // filter narrows it.
    return child<QLabel>(g, "gameCount")->text();
}

} // namespace

// Writes small .ini files into an extras folder, loads the same eight games and works the window's
// own actions, chooser and search box, then compares the rows left in the view. Tests that look at
// the result at once use the Sandbox's setExtrasFolder(). Those about texts that arrive late call
// the session's and wait for textsReady() themselves. The choice of folder and Hide mature are
// also followed across restarts.
class TestCategories : public QObject
{
    Q_OBJECT

private slots:
    void folderNarrowsTheListAndIsRemembered()
    {
        Sandbox box;
        // As at start-up: the extras folder is known before the window is made.
        const QString extras = extrasWith(box, "extras", Catver);
        QDir().mkpath(extras + "/folders");
        // A file in the folders subfolder counts too, and is offered under its name in small
        // letters.
        writeFile(extras + "/folders/Series.ini", "[Pac-Man]\npacman\nmspacman\n\n[Galaxian]\ngalaga\n");
        box.setExtrasFolder(extras);
        GamesWindow *g = loadCurrentGames(box);
        // The counts are of machines the file names, loaded or not. In catver.ini that is seven
        // under [Category], "notloaded" among them, and qix under [VerAdded]; zaxxon has an empty
        // value and isn't counted.
        QCOMPARE(offered(g), (QStringList{"All games*", "catver.ini (8)", "series.ini (3)"}));
        // Every category the file names, those of machines not in the list too.
        QCOMPARE(offered(g, {"catver.ini", "Category"}),
                 (QStringList{"Casino (1)", "Maze (2)", "Platform (1)", "Quiz & Trivia (1)", "Shooter (2)"}));

        chooseFolder(g, category("Maze", "Collect"));
        QCOMPARE(shownNames(box, g), (QStringList{"mspacman", "pacman"}));
        QCOMPARE(count(g), QStringLiteral("2 of 8"));
        QCOMPARE(child<QToolButton>(g, "filtersButton")->text(), QStringLiteral("Filters (1)"));
        // With the search and the other filters.
        child<QLineEdit>(g, "searchBox")->setText("ms");
        // Both filters apply together: of the two machines in the folder only this one matches the
        // text.
        QCOMPARE(shownNames(box, g), QStringList{"mspacman"});
        // Cleared before the next folder, or the text would narrow that one too.
        child<QLineEdit>(g, "searchBox")->clear();
        chooseFolder(g, category("Quiz & Trivia"));
        QCOMPARE(shownNames(box, g), QStringList{"pengo"});
        chooseFolder(g, {"series.ini", "Galaxian"});
        // The new folder takes the place of the old one; the two aren't combined.
        QCOMPARE(shownNames(box, g), QStringList{"galaga"});

        // The next start takes the choice up again; a genre holds its sub-genres.
        chooseFolder(g, category("Shooter"));
        // The genre alone is chosen, and both machines sit one level further down, under "Flying
        // Vertical".
        QCOMPARE(shownNames(box, g), (QStringList{"astro", "galaga"}));
        box.restart();
        box.setExtrasFolder(extras);
        // Fetched again after each restart, as the earlier pointer belongs to the earlier start.
        g = loadCurrentGames(box);
        QCOMPARE(shownNames(box, g), (QStringList{"astro", "galaga"}));
        QCOMPARE(offered(g, {"catver.ini", "Category"}).last(), QStringLiteral("Shooter (2)*"));
        QCOMPARE(child<QToolButton>(g, "filtersButton")->text(), QStringLiteral("Filters (1)"));
        // The texts read after the window has its filters: the choice waits
        // for them, and is still kept for the start after.
        for (int start = 0; start < 2; ++start) {
            box.restart();
            g = loadCurrentGames(box);
            box.session().setExtrasFolder(extras);
            // No events have been handled since the folder was set, so the texts aren't applied
            // yet and the whole list must still show.
            QCOMPARE(shownNames(box, g).size(), 8);
            QTRY_VERIFY(box.session().extras().textsReady());
            // Ready texts still have to reach the window, which may take a queued event.
            QCoreApplication::processEvents();
            // The second round shows that a start which had to wait for the folder didn't lose the
            // saved choice.
            QCOMPARE(shownNames(box, g), (QStringList{"astro", "galaga"}));
        }

        chooseFolder(g, {});
        QCOMPARE(shownNames(box, g).size(), 8);
        QCOMPARE(count(g), QStringLiteral(" 8"));
        QCOMPARE(child<QToolButton>(g, "filtersButton")->text(), QStringLiteral("Filters"));
        QVERIFY(box.messages.isEmpty());
    }

    // bestgames.ini's ratings order the search where the match is as good;
    // read after the window has searched, they order the next search.
    void bestgamesOrdersTheSearch()
    {
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        auto *search = child<QLineEdit>(g, "searchBox");
        search->setText("sega");
        // All three match by maker equally well, so without ratings they stay in title order.
        QCOMPARE(shownNames(box, g), (QStringList{"astro", "pengo", "zaxxon"}));
        const QString extras = box.path("extras");
        QDir().mkpath(extras);
        writeFile(extras + "/bestgames.ini",
                  "[FOLDER_SETTINGS]\nRootFolderIcon mame\n\n[0 to 10 (Worst)]\nastro\n\n[50 to 60 (Good)]\npengo\n\n"
                  "[90 to 100 (Best)]\nzaxxon\n");
        // Set through the session, after the search above, so that the ratings arrive while its
        // result is on screen.
        box.session().setExtrasFolder(extras);
        QTRY_VERIFY(box.session().extras().textsReady());
        QCoreApplication::processEvents();
        // Best rating first: zaxxon from 90, pengo from 50, astro from 0. The search text hasn't
        // been touched since.
        QCOMPARE(shownNames(box, g), (QStringList{"zaxxon", "pengo", "astro"}));
        // A better match still comes first.
        search->setText("pengo");
        QCOMPARE(shownNames(box, g), QStringList{"pengo"});
        search->setText("a");
        // astro has the lowest rating but begins with the letter, while zaxxon only contains it:
        // the quality of the match outweighs the rating.
        QCOMPARE(shownNames(box, g).first(), QStringLiteral("astro"));
        QVERIFY(box.messages.isEmpty());
    }

    // A view saved before folders names a catver.ini category, mature
    // mark and all: it is that category's folder.
    void savedCategoryIsItsFolder_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("genre / sub-genre") << "Maze / Collect" << QStringList{"mspacman", "pacman"};
        // The mark is dropped before the folder is looked up, so this row finds both shooters.
        QTest::newRow("mature mark") << "Shooter / Flying Vertical * Mature *" << QStringList{"astro", "galaga"};
        QTest::newRow("one level") << "Quiz & Trivia" << QStringList{"pengo"};
        // An empty list here stands for a category that can't be found, not for an empty game
        // list.
        QTest::newRow("no longer named") << "Sports / Golf" << QStringList{};
    }
    void savedCategoryIsItsFolder()
    {
        QFETCH(QString, saved);
        QFETCH(QStringList, shown);
        Sandbox box;
        // Has to be written before the window is made, as the window takes up its saved filters
        // then.
        ViewState::openForWriting()->setValue("filters/category", saved);
        box.setExtrasFolder(extrasWith(box, "extras", Catver));
        GamesWindow *g = loadCurrentGames(box);
        // A category the file lacks is dropped: the whole list.
        QCOMPARE(shownNames(box, g).size(), shown.isEmpty() ? 8 : shown.size());
        if (!shown.isEmpty())
            QCOMPARE(shownNames(box, g), shown);
    }

    void hideMature()
    {
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        QAction *hide = child<QAction>(g, "hideMatureAction");
        QCOMPARE(hide->text(), QStringLiteral("Hide mature"));
        QVERIFY(!hide->isEnabled()); // no catver.ini
        box.setExtrasFolder(extrasWith(box, "plain", Catver));
        QVERIFY(!hide->isEnabled()); // nothing marked

        // The mark ends galaga's value only. astro has the same genre and sub-genre without it and
        // has to stay in the list.
        box.setExtrasFolder(extrasWith(box, "marked", "[Category]\npacman=Maze / Collect\n"
                                                      "galaga=Shooter / Flying Vertical * Mature *\n"
                                                      "astro=Shooter / Flying Vertical\n"));
        QVERIFY(hide->isEnabled());
        // The mark makes no category of its own, and a folder of its own.
        QCOMPARE(offered(g, {"catver.ini", "Category"}), (QStringList{"Maze (1)", "Shooter (2)"}));
        // galaga is counted twice, in Category and in Mature.
        QCOMPARE(offered(g, {"catver.ini"}), (QStringList{"Category (3)", "Mature (1)"}));
        hide->trigger();
        // Eight games less galaga.
        QCOMPARE(shownNames(box, g).size(), 7);
        QVERIFY(!shownNames(box, g).contains("galaga"));
        QCOMPARE(child<QToolButton>(g, "filtersButton")->text(), QStringLiteral("Filters (1)"));
        // With a folder: two filters.
        chooseFolder(g, category("Shooter"));
        // The folder holds astro and galaga, and the hidden one stays hidden inside it.
        QCOMPARE(shownNames(box, g), QStringList{"astro"});
        QCOMPARE(child<QToolButton>(g, "filtersButton")->text(), QStringLiteral("Filters (2)"));

        box.restart();
        // The files written before the restart are used again, and are known before the window is
        // made.
        box.setExtrasFolder(box.path("marked"));
        g = loadCurrentGames(box);
        QVERIFY(child<QAction>(g, "hideMatureAction")->isChecked());
        // Both filters are back: the folder alone would show galaga too.
        QCOMPARE(shownNames(box, g), QStringList{"astro"});
    }

    // At a laptop's 1366 x 768 the chooser fits whatever the files hold, and
    // its search finds folders at any depth.
    void chooserFitsAndSearches()
    {
        Sandbox box;
        // A second [Category] section in the same file: its machines join those of the first.
        QByteArray catver = Catver + "\n[Category]\n";
        for (int i = 0; i < 700; ++i)
            catver += "m" + QByteArray::number(i) + "=Genre " + QByteArray::number(i % 90) + " / Kind "
                      + QByteArray::number(i) + (i % 7 ? "" : " * Mature *") + "\n";
        box.setExtrasFolder(extrasWith(box, "extras", catver));
        GamesWindow *g = loadCurrentGames(box);
        g->resize(1366, 768 - 50);
        FolderChooser *chooser = openFolders(g);
        QVERIFY(chooser);
        // The frame is measured as well, against the part of the screen that windows may use. The
        // screen under test can be larger than a laptop's, so the size is also checked against
        // fixed limits.
        const QRect screen = chooser->screen()->availableGeometry();
        QVERIFY2(screen.contains(chooser->frameGeometry()), qPrintable(QStringLiteral("%1x%2").arg(chooser->width()).arg(chooser->height())));
        QVERIFY(chooser->width() <= 1366 && chooser->height() <= 768);
        // Fitting the screen mustn't be won by squeezing the tree to nothing.
        QVERIFY(chooser->tree()->height() > 200);
        QCOMPARE(chooser->searchBox()->accessibleName(), QStringLiteral("Search folders"));
        QCOMPARE(chooser->tree()->accessibleName(), QStringLiteral("Folders"));
        QAbstractItemModelTester tester(chooser->tree()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        const QAbstractItemModel *model = chooser->tree()->model();
        // Holds the chooser variable by reference and asks for its model each time, so it still
        // works after a new chooser is opened further down. The model pointer above belongs to the
        // first chooser only.
        const auto rows = [&](const QModelIndex &parent) {
            QStringList texts;
            for (int row = 0; row < chooser->tree()->model()->rowCount(parent); ++row)
                texts << chooser->tree()->model()->index(row, 0, parent).data().toString();
            return texts;
        };
        chooser->searchBox()->setText("kind 159");
        // "All games" stays; the sub-genre is found under its file and genre.
        QCOMPARE(rows({}), (QStringList{"All games", "catver.ini (708)"}));
        const QModelIndex genres = folderRow(chooser, {"catver.ini", "Category"});
        // Machines 69, 159 and so on up to 699 make 8, though only one of their kinds is shown.
        QCOMPARE(rows(genres), (QStringList{"Genre 69 (8)"}));
        QCOMPARE(rows(model->index(0, 0, genres)), (QStringList{"Kind 159 (1)"}));
        // Opened by the search itself, so the match can be seen without a click.
        QVERIFY(chooser->tree()->isExpanded(model->index(0, 0, genres)));
        // A genre found shows all of its kinds; Enter chooses the first found.
        chooser->searchBox()->setText("GENRE 5");
        // Case doesn't matter. "Genre 50" to "Genre 59" match as well, so only the first row is
        // checked.
        QCOMPARE(rows(folderRow(chooser, {"catver.ini", "Category"})).first(), QStringLiteral("Genre 5 (8)"));
        QCOMPARE(model->rowCount(folderRow(chooser, category("Genre 5"))), 8);
        chooser->searchBox()->setText("Maze");
        // Enter passes over "All games", which stays on top, and takes a folder that was found.
        QTest::keyClick(chooser->searchBox(), Qt::Key_Return);
        QVERIFY(!chooser->isVisible());
        QCOMPARE(shownNames(box, g), (QStringList{"mspacman", "pacman"}));
        // Down goes from the search line to the tree; Enter there chooses.
        chooser = openFolders(g);
        chooser->searchBox()->setText("platform");
        QTest::keyClick(chooser->searchBox(), Qt::Key_Down);
        QCOMPARE(chooser->focusWidget(), chooser->tree());
        QTest::keyClick(chooser->tree(), Qt::Key_Return);
        QVERIFY(!chooser->isVisible());
        QCOMPARE(shownNames(box, g), QStringList{"dkong"});
        chooser = openFolders(g);
        chooser->searchBox()->setText("nothing like it");
        // Finding nothing leaves "All games" as the only row.
        QCOMPARE(rows({}), QStringList{"All games"});
        chooser->reject();
    }

    void categoryColumnShowsAndSorts()
    {
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        QTreeView *list = gameList(g);
        QHeaderView *header = list->header();
        // Taken before the fourth column is shown, to compare once it is hidden again.
        const QList<int> widths{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)};
        QVERIFY(list->isColumnHidden(CategoryColumn));
        QCOMPARE(list->model()->headerData(CategoryColumn, Qt::Horizontal).toString(), QStringLiteral("Category"));
        // The column's texts come after the games are loaded, into a list that is already on
        // screen.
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

        // Empty texts sort first: those of qix, which has no category, and zaxxon, whose value is
        // empty.
        const QStringList ascending{"", "", "Maze / Collect", "Maze / Collect", "Platform / Climb",
                                    "Quiz & Trivia", "Shooter / Flying Vertical", "Shooter / Flying Vertical"};
        // Sends the header's signal directly, which does what a click on the column would without
        // needing a mouse position. The first one sorts upwards, the second downwards.
        emit header->sectionClicked(CategoryColumn);
        QCOMPARE(shownCategories(g), ascending);
        emit header->sectionClicked(CategoryColumn);
        QStringList descending = ascending;
        // A plain reversal is enough, as only the texts are compared and equal ones can't be told
        // apart.
        std::reverse(descending.begin(), descending.end());
        QCOMPARE(shownCategories(g), descending);

        // Hidden again: the title order and the three columns as they were.
        show->trigger();
        QVERIFY(list->isColumnHidden(CategoryColumn));
        // -1 means no column is sorted by. Hiding the column drops its sort too, or the list would
        // be ordered by something no longer shown.
        QCOMPARE(g->proxy()->sortColumn(), -1);
        QCOMPARE(shownNames(box, g).first(), QStringLiteral("astro"));
        QCOMPARE((QList<int>{list->columnWidth(0), list->columnWidth(1), list->columnWidth(2)}), widths);
    }

    void changingTheExtrasFolderStartsAfresh()
    {
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        QCOMPARE(offered(g), QStringList{"All games*"}); // no extras folder
        box.setExtrasFolder(extrasWith(box, "extras", Catver));
        child<QAction>(g, "categoryColumnAction")->trigger();
        chooseFolder(g, category("Maze", "Collect"));
        QCOMPARE(count(g), QStringLiteral("2 of 8"));

        // A folder the new file also has stays chosen, with its new machines.
        box.setExtrasFolder(
            extrasWith(box, "other", "[Category]\ngalaga=Maze / Collect\nqix=Puzzle\npacman=Puzzle\n"));
        // Only the new file counts: Shooter, Platform and the others of the first file are gone.
        QCOMPARE(offered(g, {"catver.ini", "Category"}), (QStringList{"Maze (1)", "Puzzle (2)"}));
        // The choice is kept by its path of names, so the same folder is still current although it
        // now holds galaga instead of the two Pac-Man games.
        QCOMPARE(offered(g, category("Maze")), QStringList{"Collect (1)*"});
        QCOMPARE(shownNames(box, g), QStringList{"galaga"});
        QCOMPARE(shownCategories(g), QStringList{"Maze / Collect"});

        // One it lacks goes back to all games.
        box.setExtrasFolder(extrasWith(box, "third", "[Category]\nqix=Puzzle\n"));
        QCOMPARE(offered(g).first(), QStringLiteral("All games*"));
        QCOMPARE(shownNames(box, g).size(), 8);
        QCOMPARE(count(g), QStringLiteral(" 8"));
        QCOMPARE(shownCategories(g).count("Puzzle"), 1);

        // No .ini files: no folders, no filter, an empty column.
        chooseFolder(g, category("Puzzle"));
        QDir().mkpath(box.path("bare"));
        box.setExtrasFolder(box.path("bare"));
        QCOMPARE(offered(g), QStringList{"All games*"});
        QCOMPARE(shownNames(box, g).size(), 8);
        // Eight empty texts, one for each game.
        QCOMPARE(shownCategories(g), QStringList(8, QString()));
        QVERIFY(box.messages.isEmpty());

        // An .ini file of no folders says so, once, in the status line.
        QDir().mkpath(box.path("settings"));
        // A line outside any section, so the file gives no folder.
        writeFile(box.path("settings") + "/mame.ini", "rompath roms\n");
        box.setExtrasFolder(box.path("settings"));
        // The tool tip carries the message about the file.
        const QString status = child<QLabel>(g, "extrasStatus")->toolTip();
        QVERIFY2(status.contains("mame.ini: no folders in it"), qPrintable(status));
        QCOMPARE(status.count("mame.ini"), 1);
        QCOMPARE(offered(g), QStringList{"All games*"});
        QVERIFY(box.messages.isEmpty());
    }

    void emptyOrHugeFolderFiles_data()
    {
        QTest::addColumn<QByteArray>("catver");
        // How many folders Category should offer; 0 means the file isn't offered at all.
        QTest::addColumn<int>("categories");
        QTest::addColumn<QStringList>("choice");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("section without lines") << QByteArray("[Category]\n") << 0 << QStringList() << QStringList{};
        // None of these lines names a machine. The last one has a category, but a blank in the
        // name rules it out.
        QTest::newRow("only junk") << QByteArray("[Category]\n=\n==\nbad name\nbad name=Shooter\n") << 0
                                   << QStringList() << QStringList{};
        QByteArray huge = "[Category]\n";
        for (int i = 0; i < 3000; ++i)
            huge += QStringLiteral("m%1=Category %2\n").arg(i).arg(i, 4, 10, QChar(u'0')).toUtf8();
        // astro joins m2 in a category that exists already, and qix adds one of 200 letters, which
        // makes 3001.
        huge += "astro=Category 0002\nqix=" + QByteArray(200, 'Q') + "\n";
        // The folder holds m2 and astro, but m2 isn't among the loaded games.
        QTest::newRow("3001 categories") << huge << 3001 << category("Category 0002") << QStringList{"astro"};
    }
    void emptyOrHugeFolderFiles()
    {
        QFETCH(QByteArray, catver);
        QFETCH(int, categories);
        QFETCH(QStringList, choice);
        QFETCH(QStringList, shown);
        Sandbox box;
        GamesWindow *g = loadCurrentGames(box);
        child<QAction>(g, "categoryColumnAction")->trigger();
        box.setExtrasFolder(extrasWith(box, "extras", catver));
        // "All games", and catver.ini if it has any folders.
        QCOMPARE(offered(g).size(), categories > 0 ? 2 : 1);
        if (categories > 0) {
            QCOMPARE(offered(g, {"catver.ini", "Category"}).size(), categories);
            chooseFolder(g, choice);
            QCOMPARE(shownNames(box, g), shown);
            // Back to the whole list, since qix isn't in the chosen folder and its category has to
            // be among the rows read next.
            chooseFolder(g, {});
            // The long name comes through uncut.
            QVERIFY(shownCategories(g).contains(QString(200, u'Q')));
        }
        // Holds for both kinds of file: without folders nothing was narrowed, and with them the
        // choice has just been taken back.
        QCOMPARE(shownNames(box, g).size(), 8);
        QVERIFY(box.messages.isEmpty());
    }
};

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
