// Finding and choosing a game: the highlighted row is the selected game,
// play from the list, search, sort, filters, favourites and recently played,
// icons, a growing window and what is remembered between runs.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameFilter.h"
#include "core/catalogue/GameTable.h"
#include "core/files/Platform.h"
#include "core/settings/Folders.h"
#include "core/settings/PlayHistory.h"
#include "core/settings/ViewState.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/RecentGamesDialog.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <QToolButton>
#include <QTreeWidget>
#include <QRegularExpression>

namespace {

// The order matters: it is the catalogue order, and tests address games by their row in it, so
// astro is row 0, pacman row 2 and dkong row 6. It differs from title order on purpose of the sort
// checks, and the counts expected elsewhere rest on it too: three Sega games give "3 of 8".
const QList<FixtureGame> Arcade{
    {"astro", "1980", "Sega", "Astro Fighter"},
    {"galaga", "1981", "Namco", "Galaga"},
    {"pacman", "1980", "Midway", "Pac-Man"},
    {"mspacman", "1981", "Midway", "Ms. Pac-Man"},
    {"pengo", "1982", "Sega", "Pengo"},
    {"zaxxon", "1982", "Sega", "Zaxxon"},
    {"dkong", "1981", "Nintendo", "Donkey Kong"},
    {"qix", "198?", "Taito", "Qix"},
};

// The Games window's controls, by their object names.
QTreeView *gameList(GamesWindow *g)
{
    return child<QTreeView>(g, QStringLiteral("gameList"));
}
QPushButton *playButton(GamesWindow *g)
{
    return child<QPushButton>(g, QStringLiteral("playButton"));
}
QLineEdit *searchBox(GamesWindow *g)
{
    return child<QLineEdit>(g, QStringLiteral("searchBox"));
}
QLabel *gameCount(GamesWindow *g)
{
    return child<QLabel>(g, QStringLiteral("gameCount"));
}
QLineEdit *snapshotPathBox(GamesWindow *g)
{
    return child<QLineEdit>(g, QStringLiteral("snapshotPath"));
}
QLabel *snapshot(GamesWindow *g)
{
    return child<QLabel>(g, QStringLiteral("snapshot"));
}
QCheckBox *showSnapshots(GamesWindow *g)
{
    return child<QCheckBox>(g, QStringLiteral("showSnapshots"));
}
QAction *action(GamesWindow *g, const QString &name)
{
    return child<QAction>(g, name);
}
// The cast gives null when the central widget is not a QMdiArea. The callers use the result at
// once, so a change of the main window's central widget shows up here first.
QMdiArea *workspace(Sandbox &box)
{
    return qobject_cast<QMdiArea *>(box.mainWindow()->centralWidget());
}

// Loads these games into a shown main window and lets the list settle.
GamesWindow *loadGamesWindow(Sandbox &box, const QList<FixtureGame> &games = Arcade)
{
    const QString emu = box.emulatorFolder(games);
    // A copy is changed and handed back whole, so the folders not named here keep their values.
    // The ROM and sample paths come back in the launch line, where rowsStartTheGamesTheyShow
    // expects "-rp /roms -sp /samples".
    Folders folders = box.session().folders();
    folders.emulator = emu;
    folders.roms = QStringLiteral("/roms");
    folders.samples = QStringLiteral("/samples");
    box.session().setFolders(folders);
    // The window is shown before the list is loaded because the tests click at places taken from
    // visualRect and from the header, which need a list that has been laid out.
    box.mainWindow()->show();
    box.mainWindow()->loadGameList();
    // Posted events, such as those for layout, are handled here, so that a test can click or
    // compare sizes as soon as it has the window.
    QCoreApplication::processEvents();
    return box.existingGames();
}

// What today's emulator says of a game beyond its columns.
struct Traits {
    // The fields are filled by position in the tests, so their order is part of the interface:
    // {{}, S::Good, false, false, 2} is a working game with two coin slots. Add new fields at the
    // end, or the existing lists change their meaning.
    QString cloneOf;
    MachineInfo::Status status = MachineInfo::Status::Good;
    bool bios = false;
    bool mechanical = false;
    // Zero is the default, so a game without traits does not pass the arcade filter, which asks
    // for coin slots.
    int coins = 0;
    // This and the next field are worded as exceptions so that a default Traits is an ordinary
    // game with files and a screen. The first is turned round when it is copied into needsFiles.
    bool noFiles = false; // like Pong: nothing to load
    bool noScreen = false; // like a fruit machine
};

// The same games as today's emulator's catalogue, the first ones with these traits.
GamesWindow *loadCurrentGames(Sandbox &box, const QList<FixtureGame> &games = Arcade,
                              const QList<Traits> &traits = {})
{
    box.session().setFolder(Folders::Emulator, box.path("emu"));
    box.mainWindow()->show();
    CatalogueStore::Catalogue catalogue;
    // The catalogue carries the program it belongs to, taken from the session after the emulator
    // folder has been set. Set the other way round, it would name the program of the earlier
    // folder.
    catalogue.program = box.session().emulatorProgram();
    for (const FixtureGame &g : games) {
        MachineInfo machine;
        machine.name = g.name;
        machine.description = g.title;
        machine.year = g.year;
        machine.manufacturer = g.maker;
        machine.needsFiles = true;
        // The number of machines already added is the index of the one being built. With three
        // traits, machines 0 to 2 take them and the rest keep the defaults set above. This works
        // only because the machine is appended at the end of the loop body.
        if (catalogue.machines.size() < size_t(traits.size())) {
            const Traits &t = traits[qsizetype(catalogue.machines.size())];
            machine.cloneOf = t.cloneOf;
            machine.status = t.status;
            machine.isBios = t.bios;
            machine.isMechanical = t.mechanical;
            // The count is narrowed to eight bits, so a trait has to stay between 0 and 255; 256
            // would become 0 and turn an arcade game into one without coin slots.
            machine.coins = quint8(t.coins);
            machine.needsFiles = !t.noFiles;
            machine.noScreen = t.noScreen;
        }
        catalogue.machines.push_back(machine);
    }
    box.games()->showPlaced();
    // The catalogue is written to its stored form and read back before it is installed. The tests
    // thus see just what survives saving, and a trait lost on the way makes the filter and
    // grouping tests fail.
    box.session().installCatalogue(
        std::move(*CatalogueStore::deserialize(CatalogueStore::serialize(catalogue)).catalogue));
    QCoreApplication::processEvents();
    return box.existingGames();
}

// The game name the launch line starts, from the text after the emulator.
QString launchedName(Sandbox &box)
{
    // The prefix is built from the folder in use, so a launch line for another emulator folder
    // does not match it.
    const QString prefix = box.session().folders().emulator + QStringLiteral("/mame ");
    const QString &line = box.session().launchCommand();
    // A line without the prefix comes back inside a marker text. It can equal no game name, and
    // the failing comparison then prints the line that was really there.
    if (!line.startsWith(prefix))
        return QStringLiteral("<no launch line: %1>").arg(line);
    // The first word after the prefix is the name. For ".../mame galaga   -rp /roms" it is
    // "galaga", whatever number of spaces pads the name.
    return line.mid(prefix.size()).section(u' ', 0, 0);
}

// The row counts in the list as shown, after search and sort, not in the catalogue. Column 0 holds
// the title.
QString shownTitle(GamesWindow *g, int row)
{
    return gameList(g)->model()->index(row, 0).data().toString();
}

// The current index may lie in another column, so the title is read from column 0 of the same row.
// With nothing highlighted the index is invalid and the result is an empty text.
QString highlightedTitle(GamesWindow *g)
{
    return gameList(g)->currentIndex().siblingAtColumn(0).data().toString();
}

// Knows the games of Arcade only. A name that is not among them gives an empty text, which is also
// what highlightedTitle gives when nothing is highlighted, so pass only names from that list.
QString titleOf(const QString &name)
{
    for (const FixtureGame &game : Arcade) {
        if (game.name == name)
            return game.title;
    }
    return {};
}

// Goes from the shown row through the proxy to the catalogue entry and from there to the name, so
// it tests that mapping as well as the order. It reads top-level rows only; with clones grouped,
// use shownTree.
QStringList shownNames(Sandbox &box, GamesWindow *g)
{
    QTreeView *list = gameList(g);
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names << box.session().games().gameName(g->proxy()->entryAt(list->model()->index(row, 0)));
    return names;
}

// Two families, PuckMan's parent not working, and two games alone.
GamesWindow *loadFamilies(Sandbox &box)
{
    // The traits below match these games by position: gallag is a clone of galaga, pacman and
    // pacmanf are clones of puckman, and puckman alone is Preliminary. A game inserted here needs
    // its traits inserted at the same place.
    const QList<FixtureGame> games{
        {"dkong", "1981", "Nintendo", "Donkey Kong"},     {"galaga", "1981", "Namco", "Galaga"},
        {"gallag", "1978", "bootleg", "Gallag"},           {"puckman", "1980", "Namco", "PuckMan"},
        {"pacman", "1980", "Midway", "Pac-Man"},           {"pacmanf", "1982", "hack", "Pac-Man (speedup hack)"},
        {"qix", "1981", "Taito", "Qix"},
    };
    using S = MachineInfo::Status;
    return loadCurrentGames(box, games,
                            {{}, {}, {"galaga"}, {{}, S::Preliminary}, {"puckman"}, {"puckman"}, {}});
}

// The list as its rows show it: "parent/clone" for a clone, a dimmed parent in brackets.
QStringList shownTree(Sandbox &box, GamesWindow *g)
{
    // Walks two levels, families and their clones, which is as deep as the grouping goes in these
    // tests. A clone's row repeats the plain parent name: under "(puckman)" the clone still reads
    // "puckman/pacman".
    const QAbstractItemModel *model = gameList(g)->model();
    auto nameAt = [&](const QModelIndex &row) { return box.session().games().gameName(g->proxy()->entryAt(row)); };
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex family = model->index(row, 0);
        // A parent that did not pass the filters itself is recognised by its missing enabled flag.
        // It is there only to head its clones.
        const bool dimmed = !family.flags().testFlag(Qt::ItemIsEnabled);
        rows << (dimmed ? u'(' + nameAt(family) + u')' : nameAt(family));
        for (int clone = 0; clone < model->rowCount(family); ++clone)
            rows << nameAt(family) + u'/' + nameAt(model->index(clone, 0, family));
    }
    return rows;
}

// Works on top-level rows only; a clone under its parent has to be clicked at its own rectangle.
// With twice set, a single click comes before the double click, so the row is already selected
// when the start is asked for.
void clickRow(GamesWindow *g, int row, bool twice = false)
{
    QTreeView *list = gameList(g);
    const QModelIndex index = list->model()->index(row, 0);
    // A row outside the visible part has no place in the viewport to click, so it is scrolled into
    // view before its rectangle is taken. The rectangle is in viewport coordinates, which is why
    // the click goes to the viewport and not to the list.
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// The history files as a new start of the program reads them; their
// problems go where the program's boxes go.
PlayHistory historyOnDisk(Sandbox &box)
{
    // This is a second history beside the session's own, built from the files alone, so it shows
    // what was saved and not what is merely in memory. The callback holds a reference to the box,
    // so the result must not outlive it.
    return PlayHistory(box.configDir(), [&box](const QString &text) { box.messages << text; });
}

// Let's Play writes the batch file but starts nothing.
// Runs nothing in place of the interpreter: the run ends at once with this
// status, or, with -1, goes on for as long as anyone looks.
void interpreterEnding(int status)
{
    // The folder is static, so the scripts stay until the test program ends and are shared by the
    // tests.
    static QTemporaryDir folder;
    // One script for each status, such as interpreter0, interpreter2 or interpreter-1. Each is
    // written at its first use and found again later.
    const QString script = folder.filePath(QStringLiteral("interpreter%1").arg(status));
    // The fifth argument is the error file and the sixth the status file. The error is written
    // first, so it is complete once a status can be read. The script for -1 writes neither file:
    // it ends at once, but without a status the run counts as still going on.
    if (!QFile::exists(script)) {
        // Called with -c, the script, the batch file, /b, the error and the status file.
        writeFile(script, status < 0 ? QByteArray("#!/bin/sh\n")
                                     : QStringLiteral("#!/bin/sh\necho 'Fatal error: it ended' > \"$5\"\n"
                                                      "echo %1 > \"$6\"\n").arg(status).toUtf8());
        // Without the right to execute, the script could not be started as a program, and the
        // tests would meet the failure meant for a missing interpreter.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    Platform::setInterpreterForTesting(script);
}

// Writes the batch file and runs nothing: the run ends at once without an
// error, as a game that was played and left does.
void noInterpreter()
{
    // Status 0 still leaves words in the error file. They are not reported, because
    // aPlayCountsWhenTheRunDidNotFail expects a message for status 2 alone.
    interpreterEnding(0);
}

// Trimming takes off the line end, so the result can be compared directly with the session's
// launch command.
QString batchLine()
{
    return QString::fromLocal8Bit(readFile(Platform::batchFile())).trimmed();
}

} // namespace

// The private slots are the tests. Qt Test runs a slot named x_data first and then x once for each
// row it added. Each test builds its own Sandbox, loads games through one of the helpers above,
// works the real widgets and then compares what should agree: the highlighted row, the session's
// launch line and, after a start, the batch file and the play history. Inside a test, restart
// stands for ending the program and starting it again, so pointers to windows have to be fetched
// anew after it.
class TestBrowse : public QObject
{
    Q_OBJECT

private slots:
    // The highlight moves by keyboard; Let's Play starts the highlighted game.
    void keysMoveTheSelection_data()
    {
        // Names in angle brackets are single keys; other characters are typed one by one. The
        // expected games follow from Arcade's order, starting at row 0: down twice and up once
        // goes 0, 1, 2, 1, which is galaga. For "pe" the first letter goes to Pac-Man and the
        // second on to Pengo.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed first letter") << "p" << "pacman";
        QTest::newRow("typed first letters") << "pe" << "pengo";
        QTest::newRow("arrow down") << "<down>" << "galaga";
        QTest::newRow("arrow down twice, up once") << "<down><down><up>" << "galaga";
        QTest::newRow("end") << "<end>" << "qix";
        // A page is taken to cover the eight games, so page down ends on the last row just as the
        // end key does. A longer fixture or a much lower list would change this row.
        QTest::newRow("page down") << "<pgdown>" << "qix";
    }
    // Starts from a known row, sends the keys to the list itself, and then checks that highlight,
    // launch line and batch file name the same game. Only the start of the batch line is compared
    // here; rowsStartTheGamesTheyShow compares the whole line.
    void keysMoveTheSelection()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        Sandbox box;
        noInterpreter();
        GamesWindow *g = loadGamesWindow(box);
        clickRow(g, 0);
        QCOMPARE(launchedName(box), QStringLiteral("astro"));

        gameList(g)->setFocus();
        // The text is eaten from the front until it is empty. Each pass removes at least one
        // character, a named key or a single letter, so the loop ends for any input.
        for (QString rest = keys; !rest.isEmpty();) {
            static const QList<QPair<QString, Qt::Key>> named{{"<down>", Qt::Key_Down}, {"<up>", Qt::Key_Up},
                                                              {"<end>", Qt::Key_End}, {"<pgdown>", Qt::Key_PageDown}};
            bool found = false;
            for (const auto &[text, key] : named) {
                // The search through the names goes on after a match, so "<down><up>" may be sent
                // in one pass. The order of the keys is still kept, because only the front of the
                // remaining text is looked at.
                if (rest.startsWith(text)) {
                    QTest::keyClick(gameList(g), key);
                    rest.remove(0, text.size());
                    found = true;
                }
            }
            if (!found) {
                QTest::keyClicks(gameList(g), rest.left(1));
                rest.remove(0, 1);
            }
        }
        QCOMPARE(highlightedTitle(g), titleOf(expected));
        QCOMPARE(launchedName(box), expected);
        QVERIFY(playButton(g)->isEnabled());
        playButton(g)->click();
        QVERIFY(batchLine().startsWith(box.session().folders().emulator + "/mame " + expected));
        QVERIFY(box.messages.isEmpty());
    }

    // Whatever the sort and the search, a row selects and starts the game it shows.
    void rowsStartTheGamesTheyShow_data()
    {
        // The row column counts in the shown list, and the game expected to start is shown[row]. A
        // column of -1 goes with no header clicks and leaves the order to the search.
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("clicks"); // header clicks: 2 sorts descending
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("shown");
        const QStringList byTitle{"astro", "dkong", "galaga", "mspacman", "pacman", "pengo", "qix", "zaxxon"};
        QStringList byTitleDown = byTitle;
        std::reverse(byTitleDown.begin(), byTitleDown.end());
        QTest::newRow("title, click") << "" << 0 << 1 << "click" << 3 << byTitle;
        QTest::newRow("title reversed, double click") << "" << 0 << 2 << "double click" << 1 << byTitleDown;
        // Within one year the games come by title: 1980 gives astro and pacman, 1981 dkong, galaga
        // and mspacman. Row 7 is qix, as its year 198? sorts after the sure years of the decade.
        QTest::newRow("year, enter") << "" << 1 << 1 << "enter" << 7
                                     << QStringList{"astro", "pacman", "dkong", "galaga", "mspacman", "pengo",
                                                    "zaxxon", "qix"};
        // The three games share one maker, so the title decides. Descending order turns the titles
        // round as well: Zaxxon, Pengo, Astro Fighter.
        QTest::newRow("maker reversed, searched, arrow")
            << "sega" << 2 << 2 << "down" << 1 << QStringList{"zaxxon", "pengo", "astro"};
        QTest::newRow("searched 'pac', by title, double click")
            << "pac" << 0 << 1 << "double click" << 1 << QStringList{"mspacman", "pacman"};
        // The years in Arcade all begin with 198, so the search finds all eight equally well and
        // the title decides the order. Row 2 is galaga.
        QTest::newRow("best match first, searched, click") << "198" << -1 << 0 << "click" << 2 << byTitle;
    }
    void rowsStartTheGamesTheyShow()
    {
        QFETCH(QString, search);
        QFETCH(int, column);
        QFETCH(int, clicks);
        QFETCH(QString, how);
        QFETCH(int, row);
        QFETCH(QStringList, shown);
        Sandbox box;
        noInterpreter();
        GamesWindow *g = loadGamesWindow(box);
        // The tester watches the model for as long as it lives and fails the test if a search or
        // sort breaks the rules for item models, such as signals that do not fit the rows.
        QAbstractItemModelTester tester(gameList(g)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        searchBox(g)->setText(search);
        QHeaderView *header = gameList(g)->header();
        // The click falls five pixels inside the section and halfway down the header, as a user's
        // would. With no clicks the loop is skipped, so the column -1 is never looked up.
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        QCOMPARE(shownNames(box, g), shown);

        const QString expected = shown.at(row);
        // The row above is clicked and the arrow moves down to the wanted one, so a table row with
        // "down" needs a row number of at least 1.
        if (how == "down") {
            clickRow(g, row - 1);
            QTest::keyClick(gameList(g), Qt::Key_Down);
        } else if (how == "enter") {
            clickRow(g, row);
            QTest::keyClick(gameList(g), Qt::Key_Return);
        } else {
            clickRow(g, row, how == "double click");
        }
        QCOMPARE(highlightedTitle(g), titleOf(expected));
        QCOMPARE(shownTitle(g, row), titleOf(expected));
        QCOMPARE(box.session().launchCommand(), box.session().folders().emulator + "/mame " + fixedWidth(expected, 8)
                                                    + " -rp /roms -sp /samples -afs -notb -nodd -nosl -noswitchres "
                                                      "-noswitchbpp -hws -mouse -joy");
        // Clicking and moving by arrow only select. The batch file has to be missing after them,
        // and after a double click or Return it has to hold exactly the launch line the session
        // shows.
        const bool plays = how == "double click" || how == "enter";
        QCOMPARE(QFile::exists(Platform::batchFile()), plays);
        if (plays)
            QCOMPARE(batchLine(), box.session().launchCommand());
    }

    void singleClickOnlySelects()
    {
        Sandbox box;
        noInterpreter();
        GamesWindow *g = loadGamesWindow(box);
        clickRow(g, 2);
        QCOMPARE(launchedName(box), QStringLiteral("pacman"));
        QVERIFY(!QFile::exists(Platform::batchFile()));
        QCOMPARE(box.session().history().recent().size(), 0);
    }

    void searchMatchesEveryWordInSomeField_data()
    {
        // The expected names are in shown order, so each row tests the ranking as well as the
        // matching. The empty query keeps the catalogue order.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty: everything") << "" << QStringList{"astro", "galaga", "pacman", "mspacman", "pengo",
                                                                 "zaxxon", "dkong", "qix"};
        QTest::newRow("title, any case") << "GALAGA" << QStringList{"galaga"};
        // Best match first, then by title.
        QTest::newRow("inside a title") << "man" << QStringList{"mspacman", "pacman"};
        QTest::newRow("name") << "mspac" << QStringList{"mspacman"};
        QTest::newRow("maker") << "midway" << QStringList{"mspacman", "pacman"};
        QTest::newRow("year") << "1982" << QStringList{"pengo", "zaxxon"};
        // Each word may be found in a different field, but all of them must be found for one game.
        // Astro Fighter is from Sega but of 1980, so it drops out.
        QTest::newRow("two words, two fields") << "sega 1982" << QStringList{"pengo", "zaxxon"};
        QTest::newRow("words in any order") << "1980 pac" << QStringList{"pacman"};
        QTest::newRow("every word must match") << "sega namco" << QStringList{};
        QTest::newRow("extra spaces and tabs") << "  ms. \t pac  " << QStringList{"mspacman"};
        // A word has to lie within one field. Donkey Kong's title ends in "kong" and its maker is
        // Nintendo, but the two are not read as one text.
        QTest::newRow("no match across fields") << "kongnintendo" << QStringList{};
        QTest::newRow("unsure year") << "198?" << QStringList{"qix"};
        // Both titles hold "pac-", but Pac-Man begins with it and so comes first. In the row for
        // "man" neither title begins with the search, and the title order puts Ms. Pac-Man first.
        QTest::newRow("punctuation") << "pac-" << QStringList{"pacman", "mspacman"};
    }
    void searchMatchesEveryWordInSomeField()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        searchBox(g)->setText(query);
        QCOMPARE(shownNames(box, g), shown);
        // Without a search the counter holds the total alone, with a space before it; with one it
        // reads found of total. Spaces and tabs alone count as no search.
        QCOMPARE(gameCount(g)->text(), query.trimmed().isEmpty()
                                          ? QStringLiteral(" 8")
                                          : QStringLiteral("%1 of 8").arg(shown.size()));
    }

    void searchBoxKeys()
    {
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        QLineEdit *search = searchBox(g);
        // The list gets the focus first, so that finding it in the search box afterwards proves
        // the action moved it.
        gameList(g)->setFocus();
        action(g, "findAction")->trigger(); // Ctrl+F
        QVERIFY(search->hasFocus());
        QTest::keyClicks(search, "sega");
        QCOMPARE(gameCount(g)->text(), QStringLiteral("3 of 8"));
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QCOMPARE(gameCount(g)->text(), QStringLiteral(" 8"));
        // Down goes on to the list, to the first game found.
        QTest::keyClicks(search, "zax");
        // The key is sent to the search box, which has to hand the focus on to the list and leave
        // the first game found chosen, ready to start.
        QTest::keyClick(search, Qt::Key_Down);
        QVERIFY(gameList(g)->hasFocus());
        QCOMPARE(launchedName(box), QStringLiteral("zaxxon"));
    }

    // Today's emulator's list comes by title; typing a search orders it best
    // match first, a header click sorts the results by its column, and
    // clearing the search goes back to title order.
    void searchOrdersByMatchAndClearingGoesBackToTitleOrder()
    {
        Sandbox box;
        const QList<FixtureGame> games{
            {"sf2", "1991", "Capcom", "Street Fighter II: The World Warrior (World 910522)"},
            {"sf2ua", "1991", "Capcom", "Street Fighter II: The World Warrior (USA 910206)"},
            {"sf", "1987", "Capcom", "Street Fighter (US, set 1)"},
            {"ssf2", "1993", "Capcom", "Super Street Fighter II: The New Challengers (World 931005)"},
            {"sfhh", "1992", "Tiger", "Street Fighter (handheld)"},
            {"galaga", "1981", "Namco", "Galaga (Namco rev. B)"},
            {"galagao", "1981", "Namco", "Galaga (Namco)"},
            {"galaxian", "1979", "Namco", "Galaxian (Namco set 1)"},
            {"88games", "1988", "Konami", "'88 Games"},
        };
        using S = MachineInfo::Status;
        // In the order of the games above: sf2ua is a clone of sf2, galagao a clone of galaga, and
        // sfhh alone has no coin slots. These facts decide between equal matches in the search
        // below.
        const QList<Traits> traits{{{}, S::Good, false, false, 2}, {"sf2", S::Good, false, false, 2},
                                   {{}, S::Good, false, false, 1}, {{}, S::Good, false, false, 2},
                                   {{}, S::Good, false, false, 0}, {{}, S::Good, false, false, 1},
                                   {"galaga", S::Good, false, false, 1}, {{}, S::Good, false, false, 1},
                                   {{}, S::Good, false, false, 2}};
        GamesWindow *g = loadCurrentGames(box, games, traits);
        QAbstractItemModelTester tester(gameList(g)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Title order takes no notice of parents: the clone sf2ua comes before sf2 because "(USA"
        // sorts before "(World". The search for the same words puts the parent first, so the two
        // orders can be told apart.
        const QStringList byTitle{"88games", "galaga", "galagao", "galaxian", "sfhh", "sf", "sf2ua", "sf2", "ssf2"};
        QCOMPARE(shownNames(box, g), byTitle);
        QHeaderView *header = gameList(g)->header();
        // The position is worked out at each click, because the sections may have moved or changed
        // their widths since the last one.
        auto clickHeader = [header](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        clickHeader(1); // by year, dropped when the search begins
        QCOMPARE(shownNames(box, g).first(), QStringLiteral("galaxian"));

        QTest::keyClicks(searchBox(g), "street fighter");
        // The title is the search or starts with it, arcade games (with coin
        // slots) first, the same title before the parent of a sequel and its
        // clone; then the one without coin slots; then its words.
        QCOMPARE(shownNames(box, g), (QStringList{"sf", "sf2", "sf2ua", "sfhh", "ssf2"}));
        // A sort column of -1 means that no column sorts. The order is then the best match during
        // a search and the list's own order otherwise, and the header must show no arrow.
        QCOMPARE(g->proxy()->sortColumn(), -1);
        QVERIFY(!header->isSortIndicatorShown());
        QCOMPARE(gameCount(g)->text(), QStringLiteral("5 of 9"));

        clickHeader(1); // one year's games by title
        QCOMPARE(shownNames(box, g), (QStringList{"sf", "sf2ua", "sf2", "sfhh", "ssf2"}));
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 1);
        // The sort is dropped only when a search begins, not when it is changed. The longer search
        // keeps the year order: the two games of 1991 by title, then the one of 1993.
        QTest::keyClicks(searchBox(g), " ii");
        QCOMPARE(shownNames(box, g), (QStringList{"sf2ua", "sf2", "ssf2"})); // still by year

        // Escape empties the box, and that also drops the year sort chosen during the search.
        QTest::keyClick(searchBox(g), Qt::Key_Escape);
        QCOMPARE(shownNames(box, g), byTitle);
        QCOMPARE(g->proxy()->sortColumn(), -1);
        QVERIFY(!header->isSortIndicatorShown());
        QCOMPARE(gameCount(g)->text(), QStringLiteral(" 9"));

        // A slip of the finger still finds it; the parent comes before its clone.
        QTest::keyClicks(searchBox(g), "galaxan");
        QCOMPARE(shownNames(box, g), QStringList{"galaxian"});
        searchBox(g)->setText("pac-");
        QCOMPARE(shownNames(box, g), QStringList{});
        searchBox(g)->setText("GALAGA");
        QCOMPARE(shownNames(box, g), (QStringList{"galaga", "galagao"}));
        searchBox(g)->clear();

        // Without a search, a header click still sorts, a second reverses.
        clickHeader(0);
        QCOMPARE(shownNames(box, g), byTitle);
        clickHeader(0);
        QStringList reversed = byTitle;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(shownNames(box, g), reversed);
    }

    // A new search shows its results from the top with the best one chosen;
    // one that finds nothing leaves nothing chosen, nothing shown in the
    // machine's tabs and nothing to start. Emptying the search keeps the
    // game chosen last.
    void aSearchChoosesItsBestMatchOrNothing()
    {
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        // A game other than the best match is chosen first. If the search left the selection
        // alone, the comparisons below would notice.
        clickRow(g, 4); // pengo
        searchBox(g)->setText("namco");
        QCOMPARE(gameList(g)->currentIndex().row(), 0);
        // The highlighted row and the session's selection are kept apart, so they are compared
        // through the proxy, which turns the row into its catalogue entry.
        QCOMPARE(box.session().selectedEntry(), g->proxy()->entryAt(gameList(g)->currentIndex()));
        QVERIFY(playButton(g)->isEnabled());
        QCOMPARE(gameList(g)->verticalScrollBar()->value(), 0);

        searchBox(g)->setText("no game has this title");
        QVERIFY(!gameList(g)->currentIndex().isValid());
        QVERIFY(!box.session().hasSelection());
        QVERIFY(!playButton(g)->isEnabled());
        QVERIFY(snapshotPathBox(g)->text().isEmpty());
        // The second tab holds the details and the first the snapshot. The tabs are switched so
        // that each text is read while its page is the one shown, and the first tab is left in
        // front.
        child<QTabWidget>(g, QStringLiteral("pictureTabs"))->setCurrentIndex(1);
        QCOMPARE(child<QTextBrowser>(g, QStringLiteral("details"))->toPlainText(), QStringLiteral("No game is chosen."));
        child<QTabWidget>(g, QStringLiteral("pictureTabs"))->setCurrentIndex(0);
        QCOMPARE(snapshot(g)->text(), QStringLiteral("No game is chosen."));
        // The button is disabled, so the click must have no effect and the history stays empty.
        playButton(g)->click();
        QVERIFY(box.session().history().recent().isEmpty());

        // The search chooses Pengo as its best match, and emptying the box keeps that choice in
        // the full list.
        searchBox(g)->setText("pengo");
        searchBox(g)->clear();
        QCOMPARE(highlightedTitle(g), QStringLiteral("Pengo"));
        QVERIFY(playButton(g)->isEnabled());
        QCOMPARE(launchedName(box), QStringLiteral("pengo"));
    }

    void availableRomSets_data()
    {
        // The game looked for is pacman. A zip, a 7z or a folder of that name counts, and for a
        // clone those of its parent too. The suffix may be in any case, but the name has to match
        // exactly: pacman.ZIP counts and PacMan.zip does not.
        QTest::addColumn<QStringList>("files"); // in the ROM folder; a trailing / makes a folder
        QTest::addColumn<QString>("cloneOf");
        QTest::addColumn<bool>("available");
        QTest::newRow("zip") << QStringList{"pacman.zip"} << "" << true;
        QTest::newRow("7z") << QStringList{"pacman.7z"} << "" << true;
        QTest::newRow("upper-case suffix") << QStringList{"pacman.ZIP"} << "" << true;
        QTest::newRow("folder") << QStringList{"pacman/"} << "" << true;
        QTest::newRow("parent's zip for a clone") << QStringList{"puckman.zip"} << "puckman" << true;
        QTest::newRow("parent's folder for a clone") << QStringList{"puckman/"} << "puckman" << true;
        QTest::newRow("parent's zip, not a clone") << QStringList{"puckman.zip"} << "" << false;
        QTest::newRow("other archive") << QStringList{"pacman.rar"} << "" << false;
        QTest::newRow("no suffix") << QStringList{"pacman"} << "" << false;
        QTest::newRow("longer name") << QStringList{"pacmanf.zip"} << "" << false;
        QTest::newRow("case differs") << QStringList{"PacMan.zip"} << "" << false;
        QTest::newRow("empty folder") << QStringList{} << "" << false;
    }
    void availableRomSets()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, cloneOf);
        QFETCH(bool, available);
        Sandbox box;
        const QString roms = box.path("my roms");
        QDir().mkpath(roms);
        // The files hold two bytes only, which is enough because a set is judged by its name and
        // kind and its contents are not read.
        for (const QString &file : files) {
            if (file.endsWith(u'/'))
                QDir().mkpath(roms + u'/' + file);
            else
                writeFile(roms + u'/' + file, "PK");
        }
        // Through the window: "Available only" shows the game exactly then.
        GamesWindow *g = loadCurrentGames(
            box, {{"pacman", "1980", "Midway", "Pac-Man"}, {"zzz", "1990", "X", "Absent"}}, {{cloneOf}});
        // Entries count from 1, so 1 is pacman. The rule is asked directly first and then through
        // the window; the second game has no set in any row and shows that the filter really hides
        // something.
        QCOMPARE(GameFilter::isAvailable(box.session().games(), 1, GameFilter::romSetsIn(roms)), available);
        box.session().setFolder(Folders::Roms, roms);
        action(g, "availableOnlyAction")->trigger();
        QCOMPARE(shownNames(box, g), available ? QStringList{"pacman"} : QStringList{});
        QCOMPARE(gameCount(g)->text(), QStringLiteral("%1 of 2").arg(available ? 1 : 0));
    }

    // The sets present follow the ROM folder: another folder set while
    // "Available only" is on shows its sets at once.
    void availableFollowsTheRomFolder()
    {
        Sandbox box;
        const QString first = box.path("first roms"), second = box.path("second roms");
        QDir().mkpath(first);
        QDir().mkpath(second);
        writeFile(first + "/pacman.zip", "PK");
        writeFile(second + "/zzz.zip", "PK");
        GamesWindow *g = loadCurrentGames(box, {{"pacman", "1980", "Midway", "Pac-Man"}, {"zzz", "1990", "X", "Absent"}});
        box.session().setFolder(Folders::Roms, first);
        action(g, "availableOnlyAction")->trigger();
        QCOMPARE(shownNames(box, g), QStringList{"pacman"});
        // The filter is not switched again here. The change of folder alone has to make the window
        // look for sets anew.
        box.session().setFolder(Folders::Roms, second);
        QCOMPARE(shownNames(box, g), QStringList{"zzz"});
        QCOMPARE(gameCount(g)->text(), QStringLiteral("1 of 2"));
    }

    void availableMeansRunnableHere()
    {
        Sandbox box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu + "/roms");
        installCurrentStandin(emu, {{"pong", "1972", "Atari", "Pong"}, {"pacman", "1980", "Midway", "Pac-Man"},
                                    {"galaga", "1981", "Namco", "Galaga"}, {"gallag", "1982", "bootleg", "Gallag"}},
                              {{"pong", "norom"}, {"gallag", "clone=galaga"}});
        box.chooseEmulator(emu);
        box.updateGameList();
        GamesWindow *g = box.existingGames();
        // With the ROMs box empty, the emulator's own ROM path ("roms" beside it).
        writeFile(emu + "/roms/galaga.zip", "PK");
        action(g, "availableOnlyAction")->trigger();
        // Galaga's zip serves its clone gallag as well, and pong needs no files at all. Pacman has
        // no set in this folder and is left out.
        QCOMPARE(shownNames(box, g), (QStringList{"galaga", "gallag", "pong"}));
        // A ROMs folder of Quarnel's own is the only one then.
        const QString mine = box.path("my roms");
        QDir().mkpath(mine);
        writeFile(mine + "/pacman.zip", "PK");
        box.session().setFolder(Folders::Roms, mine);
        // Two triggers switch the filter off and on again, so it ends switched on, now with the
        // new folder. Galaga and gallag must be gone: the emulator's own folder is not searched in
        // addition.
        action(g, "availableOnlyAction")->trigger();
        action(g, "availableOnlyAction")->trigger();
        QCOMPARE(shownNames(box, g), (QStringList{"pacman", "pong"}));
    }

    void romSetsOfAMissingFolderAreNone()
    {
        Sandbox box;
        QVERIFY(GameFilter::romSetsIn(box.path("missing")).isEmpty());
        // Qt takes an empty directory path as the current folder. No folder set has to mean no
        // sets, whatever lies where the program was started.
        QVERIFY(GameFilter::romSetsIn(QString()).isEmpty());
    }

    void machineFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QStringList>("shown");
        // The old kind of list says nothing of clones, status or coin slots, so the filters must
        // leave it whole and in catalogue order.
        const QStringList all{"astro", "galaga", "pacman", "mspacman", "pengo", "zaxxon", "dkong", "qix"};
        // Today's emulator's catalogue is shown by title.
        QTest::newRow("hide clones") << "hideClonesAction" << true
                                     << QStringList{"astro", "dkong", "galaga", "pacman", "pengo", "qix", "zaxxon"};
        QTest::newRow("working only") << "workingOnlyAction" << true
                                      << QStringList{"astro", "dkong", "galaga", "mspacman", "pacman"};
        QTest::newRow("hide BIOS and mechanical") << "hideBiosAction" << true
                                                  << QStringList{"astro", "galaga", "mspacman", "pacman", "qix"};
        // Coin slots and a screen, not a BIOS or mechanical: not the fruit
        // machine (galaga here) nor the console (pacman here).
        QTest::newRow("arcade only") << "arcadeOnlyAction" << true << QStringList{"astro", "mspacman", "qix"};
        QTest::newRow("arcade only, old catalogue") << "arcadeOnlyAction" << false << all;
        QTest::newRow("hide clones, old catalogue") << "hideClonesAction" << false << all;
        QTest::newRow("working only, old catalogue") << "workingOnlyAction" << false << all;
    }
    void machineFilters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, current);
        QFETCH(QStringList, shown);
        Sandbox box;
        using S = MachineInfo::Status;
        // One entry for each game of Arcade, in its order. Working means Good or Imperfect: pengo
        // and qix are Preliminary and zaxxon is Unknown, so these three go. The BIOS and
        // mechanical filter drops pengo, zaxxon and dkong, the last being both.
        const QList<Traits> traits{{{}, S::Good, false, false, 1},
                                   {{}, S::Imperfect, false, false, 1, false, true},
                                   {{}, S::Good},
                                   {"pacman", S::Good, false, false, 1},
                                   {{}, S::Preliminary, true, false, 1},
                                   {{}, S::Unknown, false, true, 1},
                                   {{}, S::Imperfect, true, true, 1},
                                   {{}, S::Preliminary, false, false, 2}};
        GamesWindow *g = current ? loadCurrentGames(box, Arcade, traits) : loadGamesWindow(box);
        auto *action = g->findChild<QAction *>(filter);
        QVERIFY(action);
        // Without the facts a filter needs, its action is disabled. It can still be checked by
        // setChecked, as happens when a remembered choice is restored.
        QCOMPARE(action->isEnabled(), current);
        action->setChecked(true); // a remembered choice stays, though it cannot apply
        QCOMPARE(shownNames(box, g), shown);
    }

    // Clones grouped under their parents: a family at its best member's
    // place in any order, its parent dimmed when only its clones pass.
    void familiesGroupUnderAnyOrderSearchAndFilter_data()
    {
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QString>("chosen"); // a new filter or search chooses its first game
        const QStringList all{"dkong", "galaga", "galaga/gallag", "puckman", "puckman/pacman", "puckman/pacmanf",
                              "qix"};
        QTest::newRow("title order") << QStringList{} << "" << -1 << all << "";
        // Gallag (1978) puts its family first, PuckMan's clone of 1980 before Donkey Kong.
        QTest::newRow("by year")
            << QStringList{} << "" << 1
            << QStringList{"galaga", "galaga/gallag", "puckman", "puckman/pacman", "puckman/pacmanf", "dkong", "qix"}
            << "";
        QTest::newRow("hide clones") << QStringList{"hideClonesAction"} << "" << -1
                                     << QStringList{"dkong", "galaga", "puckman", "qix"} << "dkong";
        QTest::newRow("working only: the parent heads its clones, dimmed")
            << QStringList{"workingOnlyAction"} << "" << -1
            << QStringList{"dkong", "galaga", "galaga/gallag", "(puckman)", "puckman/pacman", "puckman/pacmanf", "qix"}
            << "dkong";
        // Puckman does not work and its clones are hidden, so nothing of the family passes, and a
        // dimmed parent without clones is not shown.
        QTest::newRow("working only, hide clones")
            << QStringList{"workingOnlyAction", "hideClonesAction"} << "" << -1 << QStringList{"dkong", "galaga", "qix"}
            << "dkong";
        QTest::newRow("a search finding a clone only") << QStringList{} << "speedup" << -1
                                                       << QStringList{"(puckman)", "puckman/pacmanf"} << "pacmanf";
        QTest::newRow("a search finding a clone only, by year")
            << QStringList{} << "speedup" << 1 << QStringList{"(puckman)", "puckman/pacmanf"} << "pacmanf";
        QTest::newRow("a search finding a clone of a parent filtered out")
            << QStringList{"workingOnlyAction"} << "speedup" << -1 << QStringList{"(puckman)", "puckman/pacmanf"}
            << "pacmanf";
        // Galaga is near enough to the search to pass it, so it stands without brackets. The clone
        // matches better and is the one chosen, although it lies below its parent.
        QTest::newRow("a search naming a clone") << QStringList{} << "gallag" << -1
                                                 << QStringList{"galaga", "galaga/gallag"} << "gallag";
        QTest::newRow("a search finding two clones")
            << QStringList{} << "pac" << -1 << QStringList{"(puckman)", "puckman/pacman", "puckman/pacmanf"}
            << "pacman";
    }
    void familiesGroupUnderAnyOrderSearchAndFilter()
    {
        QFETCH(QStringList, filters);
        QFETCH(QString, search);
        QFETCH(int, column);
        QFETCH(QStringList, tree);
        QFETCH(QString, chosen);
        Sandbox box;
        GamesWindow *g = loadFamilies(box);
        QAbstractItemModelTester tester(gameList(g)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAction *grouped = action(g, "groupClonesAction");
        QCOMPARE(grouped->text(), QStringLiteral("Group clones under their parent"));
        // Grouping is switched on before the filters and the search, so that these work on the
        // tree and the model tester sees each change of it.
        grouped->setChecked(true);
        for (const QString &filter : filters)
            action(g, filter)->setChecked(true);
        searchBox(g)->setText(search);
        // The sort has to come after the search, because beginning a search drops the sort column.
        if (column >= 0)
            g->sortBy(column, Qt::AscendingOrder);
        QCOMPARE(shownTree(box, g), tree);
        // Entries count from 1, so a value above 0 stands for a game and only then is a name asked
        // for. With neither filter nor search nothing is chosen, and the expected name is empty.
        const int current = g->proxy()->entryAt(gameList(g)->currentIndex());
        QCOMPARE(current > 0 ? box.session().games().gameName(current) : QString(), chosen);
        QCOMPARE(box.session().hasSelection(), !chosen.isEmpty());
        if (!chosen.isEmpty())
            QCOMPARE(launchedName(box), chosen);
        // A grouping is no filter: the button counts the filters alone.
        const QString button = child<QToolButton>(g, QStringLiteral("filtersButton"))->text();
        QCOMPARE(button, filters.isEmpty() ? QStringLiteral("Filters") : QStringLiteral("Filters (%1)").arg(filters.size()));
        // The counter counts the games, not the families.
        const qsizetype games = tree.size() - tree.filter(QRegularExpression("^\\(")).size();
        if (!filters.isEmpty() || !search.isEmpty())
            QCOMPARE(gameCount(g)->text().section(u' ', 0, 0).toInt(), games);
        // A family with a match among its clones is opened to show it.
        QTreeView *list = gameList(g);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex family = list->model()->index(row, 0);
            // A search opens the families it finds. A filter alone leaves them closed, so that a
            // long list stays short.
            QCOMPARE(list->isExpanded(family), !search.isEmpty() && list->model()->hasChildren(family));
        }
    }

    // The chosen game, the highlighted row and the choice of grouping stay.
    void groupingKeepsTheChosenGameAndIsRemembered()
    {
        Sandbox box;
        noInterpreter();
        GamesWindow *g = loadFamilies(box);
        QAbstractItemModelTester tester(gameList(g)->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTreeView *list = gameList(g);
        QAction *grouped = action(g, "groupClonesAction");
        QVERIFY(!grouped->isChecked());
        QVERIFY(!list->rootIsDecorated());
        QCOMPARE(shownNames(box, g),
                 (QStringList{"dkong", "galaga", "gallag", "pacman", "pacmanf", "puckman", "qix"}));
        clickRow(g, 4);
        QCOMPARE(launchedName(box), QStringLiteral("pacmanf"));
        // The lambda holds references to g and list. It goes on working after the restart below,
        // once both have been given the new window.
        auto highlighted = [&] { return box.session().games().gameName(g->proxy()->entryAt(list->currentIndex())); };

        grouped->setChecked(true);
        QVERIFY(list->rootIsDecorated());
        QCOMPARE(highlighted(), QStringLiteral("pacmanf"));
        // The current row and the selected row are separate in Qt, so both are checked after the
        // rows have moved into the tree.
        QVERIFY(list->selectionModel()->isSelected(list->currentIndex()));
        QVERIFY(list->isExpanded(list->currentIndex().parent()));
        QCOMPARE(launchedName(box), QStringLiteral("pacmanf"));
        // Filtered again, the clone stays chosen under its dimmed parent.
        action(g, "workingOnlyAction")->setChecked(true);
        clickRow(g, 1);
        // The clone's rectangle exists only while its family is open. clickRow knows top-level
        // rows only, so the clone is clicked and double-clicked here at its own place.
        list->expand(list->model()->index(1, 0));
        const QModelIndex gallag = list->model()->index(0, 0, list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(gallag).center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(gallag).center());
        QCOMPARE(launchedName(box), QStringLiteral("gallag"));
        QCOMPARE(batchLine(), box.session().launchCommand());
        // Found by a search, chosen, and kept when the search is emptied or the list sorted.
        searchBox(g)->setText(QStringLiteral("gallag"));
        // The search leaves one family, so the clone is the first child of the first row. When the
        // search is emptied it must be found again under another row.
        list->setCurrentIndex(list->model()->index(0, 0, list->model()->index(0, 0)));
        searchBox(g)->clear();
        QCOMPARE(highlighted(), QStringLiteral("gallag"));
        QVERIFY(list->isExpanded(list->currentIndex().parent()));
        g->sortBy(1, Qt::DescendingOrder);
        QCOMPARE(highlighted(), QStringLiteral("gallag"));
        QCOMPARE(launchedName(box), QStringLiteral("gallag"));
        g->sortBy(-1, Qt::AscendingOrder);

        grouped->setChecked(false);
        QVERIFY(!list->rootIsDecorated());
        QCOMPARE(highlighted(), QStringLiteral("gallag"));
        // In the flat list a clone is a top-level row again, so the highlighted index has no
        // parent.
        QVERIFY(!list->currentIndex().parent().isValid());
        // Switched on again so that the restart has a grouping to remember. The filter for working
        // games is still on and is remembered too, which is why puckman comes back in brackets.
        grouped->setChecked(true);

        box.restart();
        g = loadFamilies(box);
        list = gameList(g);
        QVERIFY(action(g, "groupClonesAction")->isChecked());
        QCOMPARE(shownTree(box, g), (QStringList{"dkong", "galaga", "galaga/gallag", "(puckman)", "puckman/pacman",
                                                 "puckman/pacmanf", "qix"}));
        QCOMPARE(highlighted(), QStringLiteral("gallag"));
        QVERIFY(list->isExpanded(list->currentIndex().parent()));

        // The old lists know no clones: their rows stay flat.
        box.restart();
        g = loadGamesWindow(box);
        // The choice stays checked while the old list cannot use it, so it takes effect again when
        // a list with clones is loaded.
        QVERIFY(action(g, "groupClonesAction")->isChecked());
        QVERIFY(!gameList(g)->rootIsDecorated());
        QCOMPARE(gameList(g)->model()->rowCount(), Arcade.size());
    }

    void favouritesMarkFilterAndSurviveARestart()
    {
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        clickRow(g, 2); // pacman
        QVERIFY(action(g, "favouriteAction")->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_D));
        action(g, "favouriteAction")->trigger();
        clickRow(g, 6); // dkong
        action(g, "favouriteAction")->trigger();
        QVERIFY(action(g, "favouriteAction")->isChecked());
        // The mark: a decoration on favourites' titles.
        const QIcon mark = gameList(g)->model()->index(2, 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!mark.isNull());
        QCOMPARE(mark.pixmap(16).toImage().pixelColor(8, 8).alpha(), 255);
        const QIcon none = gameList(g)->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(none.pixmap(16).toImage().pixelColor(8, 8).alpha(), 0);

        action(g, "favouritesOnlyAction")->trigger();
        QCOMPARE(shownNames(box, g), (QStringList{"pacman", "dkong"}));
        // Unmarking while only favourites are shown hides the game at once.
        clickRow(g, 1); // dkong
        action(g, "favouriteAction")->trigger();
        QCOMPARE(shownNames(box, g), QStringList{"pacman"});
        QCOMPARE(gameCount(g)->text(), QStringLiteral("1 of 8"));

        // A restart: the same file, read afresh; the filter is remembered too.
        const PlayHistory again = historyOnDisk(box);
        QCOMPARE(again.favourites(), QSet<QString>{"pacman"});
        box.restart();
        g = loadGamesWindow(box);
        QVERIFY(action(g, "favouritesOnlyAction")->isChecked());
        QCOMPARE(shownNames(box, g), QStringList{"pacman"});
        QVERIFY(box.messages.isEmpty());
        // The favourites and the filter are kept in files of their own; the settings file must not
        // come into being through them.
        QVERIFY(!QFile::exists(Platform::settingsFile()));
    }

    // Another Quarnel marks a game while this one runs: the save of this
    // one's own mark brings it in, and the list redraws it marked.
    void anotherQuarnelsFavouriteShows()
    {
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        const auto markOf = [g](int row) {
            const QIcon icon = gameList(g)->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            return icon.isNull() ? 0 : icon.pixmap(16).toImage().pixelColor(8, 8).alpha();
        };
        clickRow(g, 2); // pacman
        action(g, "favouriteAction")->trigger();
        QCOMPARE(markOf(6), 0); // dkong
        // A second history on the same folder plays the part of the other program. It writes its
        // mark to the file, and this window knows nothing of it yet.
        PlayHistory(Platform::configDir(), [](const QString &) {}).setFavourite("dkong", true);
        // The spy starts after the other program has written, so it records only the redraws
        // caused by the next action.
        QSignalSpy redrawn(gameList(g)->model(), &QAbstractItemModel::dataChanged);
        action(g, "favouriteAction")->trigger(); // pacman unmarked: the file is read again
        // A change may be reported for a range of rows. It covers dkong when the first row is at
        // most 6 and the last at least 6.
        const bool dkongRedrawn = std::any_of(redrawn.cbegin(), redrawn.cend(), [](const QList<QVariant> &args) {
            return args.at(0).toModelIndex().row() <= 6 && args.at(1).toModelIndex().row() >= 6;
        });
        QVERIFY(dkongRedrawn);
        QCOMPARE(markOf(6), 255);
        QCOMPARE(markOf(2), 0);
    }

    void recentlyPlayedNewestFirstWithCounts()
    {
        Sandbox box;
        noInterpreter();
        GamesWindow *g = loadGamesWindow(box);
        // Three starts in three ways: the button for pacman, a double click for astro, and the
        // keypad's Enter for pacman again. The last start makes pacman the newest, with a count of
        // 2.
        clickRow(g, 2);
        playButton(g)->click();
        clickRow(g, 0, true); // astro, by double click
        clickRow(g, 2);
        QTest::keyClick(gameList(g), Qt::Key_Enter);
        QCOMPARE(box.session().games().gameName(box.session().selectedEntry()), QStringLiteral("pacman"));

        // Each counts once its run has ended without an error, in whichever
        // order the runs end; each is as new as its start.
        QTRY_COMPARE_WITH_TIMEOUT(box.session().history().play("pacman").count, 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(box.session().history().play("astro").count, 1, 10000);
        const QList<PlayHistory::Play> plays = historyOnDisk(box).recent();
        QCOMPARE(plays.size(), 2);
        QCOMPARE(plays[0].name, QStringLiteral("pacman"));
        QCOMPARE(plays[0].count, 2);
        QCOMPARE(plays[1].name, QStringLiteral("astro"));
        QCOMPARE(plays[1].count, 1);

        // The dialog lists them and starts the chosen one, even when a search hides it.
        searchBox(g)->setText("galaga");
        g->showRecentGames();
        RecentGamesDialog *recent = g->recentGamesDialog();
        QTreeWidget *played = child<QTreeWidget>(recent, QStringLiteral("recentList"));
        QCOMPARE(played->topLevelItemCount(), 2);
        QCOMPARE(played->topLevelItem(0)->text(0), QStringLiteral("Pac-Man"));
        QCOMPARE(played->topLevelItem(0)->text(2), QStringLiteral("2"));
        played->setCurrentItem(played->topLevelItem(1));
        child<QPushButton>(recent, QStringLiteral("playButton"))->click();
        QCOMPARE(launchedName(box), QStringLiteral("astro"));
        QCOMPARE(highlightedTitle(g), QStringLiteral("Astro Fighter"));
        QCOMPARE(batchLine(), box.session().launchCommand());
        QTRY_COMPARE_WITH_TIMEOUT(box.session().history().recent().first().name, QStringLiteral("astro"), 10000);
    }

    // An unsure digit sorts after every sure year of its decade and before
    // the next decade; the list's order alone would not tell them apart.
    void unsureYearsSortAfterTheirDecade_data()
    {
        // The unsure year stands before the late one in the catalogue. If 198? were treated as
        // equal to 1989 and left in catalogue order, it would come out first and the test would
        // fail.
        QTest::addColumn<QList<FixtureGame>>("games"); // in catalogue order
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("unsure last digit") << QList<FixtureGame>{{"unsure", "198?", "M", "U"}, {"late", "1989", "M", "L"},
                                                                 {"next", "1990", "M", "N"}, {"early", "1980", "M", "E"}}
                                           << QStringList{"early", "late", "unsure", "next"};
        QTest::newRow("unsure decade") << QList<FixtureGame>{{"unsure", "19??", "M", "U"}, {"late", "1999", "M", "L"},
                                                             {"next", "2000", "M", "N"}, {"early", "1991", "M", "E"}}
                                       << QStringList{"early", "late", "unsure", "next"};
    }
    void unsureYearsSortAfterTheirDecade()
    {
        QFETCH(QList<FixtureGame>, games);
        QFETCH(QStringList, ascending);
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box, games);
        g->sortBy(1, Qt::AscendingOrder);
        QCOMPARE(shownNames(box, g), ascending);
        g->sortBy(1, Qt::DescendingOrder);
        // Descending is expected to be the exact reverse, so the unsure year then comes right
        // after the next decade: 1990, 198?, 1989, 1980.
        std::reverse(ascending.begin(), ascending.end());
        QCOMPARE(shownNames(box, g), ascending);
    }

    // Only a start handed to the interpreter is a play.
    void aStartThatFailedIsNotRecorded_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("number");
        QTest::newRow("the batch file cannot be written") << "batch" << 75;
        QTest::newRow("no interpreter") << "interpreter" << 53;
    }
    void aStartThatFailedIsNotRecorded()
    {
        QFETCH(QString, failure);
        QFETCH(int, number);
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        if (failure == "batch") {
            noInterpreter();
            // A folder at the batch file's path cannot be opened as a file for writing, so the
            // start fails before the interpreter is reached.
            QVERIFY(QDir().mkpath(Platform::batchFile())); // a folder in its place
        } else {
            Platform::setInterpreterForTesting(box.path("no-such-interpreter"));
        }
        clickRow(g, 2);
        playButton(g)->click();
        // One message only, with the number of the failure that was caused. The history has to
        // stay empty in memory and its file must not even be created.
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].startsWith(QStringLiteral("Run-time error '%1':").arg(number)),
                 qPrintable(box.messages[0]));
        QCOMPARE(box.session().history().recent().size(), 0);
        QVERIFY(!QFile::exists(box.configDir() + "/played.txt"));
    }

    // A start counts as played when the emulator did not end with an error.
    void aPlayCountsWhenTheRunDidNotFail_data()
    {
        QTest::addColumn<int>("status"); // -1: still running
        QTest::addColumn<bool>("played");
        QTest::newRow("ended well") << 0 << true;
        // A shell reports a program ended by a signal as 128 plus the signal's number; 15 is the
        // request to terminate, so this is 143. Ending a game this way still counts as having
        // played it.
        QTest::newRow("ended by the user") << 128 + 15 << true;
        QTest::newRow("ended with an error") << 2 << false;
        QTest::newRow("still running when Quarnel ends") << -1 << true;
    }
    void aPlayCountsWhenTheRunDidNotFail()
    {
        QFETCH(int, status);
        QFETCH(bool, played);
        Sandbox box;
        interpreterEnding(status);
        GamesWindow *g = loadGamesWindow(box);
        clickRow(g, 2);
        // The spy is set before the start, so it sees the one signal a counted play sends, and
        // would see a second.
        QSignalSpy plays(&box.session(), &Session::playsChanged);
        playButton(g)->click();
        // A run with a status is waited for until none is pending. The run for -1 never gives one,
        // so waiting would only time out; settling the plays counts it instead.
        if (status >= 0)
            QTRY_COMPARE_WITH_TIMEOUT(box.session().runner().pendingRuns(), 0, 10000);
        else
            box.session().settlePlays(); // as Quit does
        QCOMPARE(box.session().history().recent().size(), played ? 1 : 0);
        QCOMPARE(plays.size(), played ? 1 : 0);
        QCOMPARE(QFile::exists(box.configDir() + "/played.txt"), played);
        QCOMPARE(box.messages.size(), status == 2 ? 1 : 0);
    }

    // The emulator's words wait in a box; the run has ended with an error by
    // then, whatever happens before the box is closed (here: Quarnel quits).
    void aFailedRunIsNoPlayWhileItsWordsAreShown()
    {
        Sandbox box;
        interpreterEnding(2);
        GamesWindow *g = loadGamesWindow(box);
        clickRow(g, 2);
        // The handler runs while the problem is being reported, when the failed run might still
        // look unsettled. Settling at that moment must not turn it into a play. The session is
        // also the context object, so the connection ends with it.
        connect(&box.session(), &Session::problem, &box.session(), [&box] { box.session().settlePlays(); });
        playButton(g)->click();
        QTRY_COMPARE_WITH_TIMEOUT(box.session().runner().pendingRuns(), 0, 10000);
        QTRY_COMPARE(box.messages.size(), 1);
        QCOMPARE(box.session().history().recent().size(), 0);
        QVERIFY(!QFile::exists(box.configDir() + "/played.txt"));
    }

    void sortFiltersAndLastGameAreRemembered()
    {
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        // At first start the catalogue's order is kept.
        QCOMPARE(shownNames(box, g).first(), QStringLiteral("astro"));
        QCOMPARE(g->proxy()->sortColumn(), -1);
        g->sortBy(1, Qt::DescendingOrder);
        // Switched on and off again, so that the filter's off state is what has to be remembered
        // after it was once on.
        action(g, "availableOnlyAction")->trigger();
        action(g, "availableOnlyAction")->trigger();
        action(g, "hideClonesAction")->setChecked(true);
        // By year descending the list begins qix, zaxxon, pengo, mspacman, so row 3 is mspacman.
        // With the same sort after the restart it must be found on row 3 again.
        clickRow(g, 3);
        const QString chosen = launchedName(box);
        // A new start: no game chosen, no launch line.
        box.restart();
        QVERIFY(QFile::exists(ViewState::file()));
        // The last game is not chosen until a list has been loaded; before that there is nothing
        // to launch.
        QVERIFY(box.session().launchCommand().isEmpty());
        g = loadGamesWindow(box);
        QCOMPARE(g->proxy()->sortColumn(), 1);
        QCOMPARE(g->proxy()->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(gameList(g)->header()->sortIndicatorSection(), 1);
        QVERIFY(!action(g, "availableOnlyAction")->isChecked());
        QVERIFY(action(g, "hideClonesAction")->isChecked());
        QCOMPARE(launchedName(box), chosen);
        QCOMPARE(gameList(g)->currentIndex().row(), 3);
        QVERIFY(playButton(g)->isEnabled());
        QVERIFY(!QFile::exists(Platform::settingsFile()));
    }

    // A reloaded catalogue has other games under the old row numbers.
    void reloadHighlightsTheLastGameByName_data()
    {
        QTest::addColumn<QList<FixtureGame>>("reloaded");
        QTest::addColumn<QString>("highlighted"); // empty: nothing
        // Galaga moves from entry 2 to entry 3. Keeping the old number would highlight Astro
        // Fighter instead.
        QTest::newRow("moved down a row") << QList<FixtureGame>{{"aaa", "1979", "X", "Aaa"}, Arcade[0], Arcade[1],
                                                               Arcade[2]}
                                          << "Galaga";
        // Galaga is missing and pacman stands in its old row. Nothing may be highlighted then,
        // least of all the game that took its place.
        QTest::newRow("gone") << QList<FixtureGame>{Arcade[0], Arcade[2], Arcade[3]} << "";
    }
    void reloadHighlightsTheLastGameByName()
    {
        QFETCH(QList<FixtureGame>, reloaded);
        QFETCH(QString, highlighted);
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        clickRow(g, 1); // galaga
        // The catalogue is replaced in the folder already in use, so only the reload can bring in
        // the new games.
        writeCatalogue(box.session().folders().emulator, reloaded);
        box.mainWindow()->loadGameList();
        QCoreApplication::processEvents();
        QCOMPARE(playButton(g)->isEnabled(), !highlighted.isEmpty());
        if (highlighted.isEmpty()) {
            QVERIFY(!gameList(g)->currentIndex().isValid());
        } else {
            QCOMPARE(highlightedTitle(g), highlighted);
            QCOMPARE(launchedName(box), QStringLiteral("galaga"));
            QCOMPARE(box.session().selectedEntry(), 3);
        }
    }

    void iconsFromTheIconFolder()
    {
        Sandbox box;
        const QString icons = box.path("icons");
        QDir().mkpath(icons);
        QImage red(32, 32, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(icons + "/galaga.png"));
        QVERIFY(red.save(icons + "/pacman.ico"));
        GamesWindow *g = loadGamesWindow(box);
        // Without a decoration the result is an invalid colour. That differs from the transparent
        // pixel of the blank icon, so the two cases can be told apart.
        auto colourAt = [g](int row) {
            const QIcon icon = gameList(g)->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            return icon.isNull() ? QColor() : icon.pixmap(16).toImage().pixelColor(8, 8);
        };
        QCOMPARE(colourAt(1), QColor()); // no icon folder set
        box.session().setFolder(Folders::Icons, box.path("missing"));
        QCOMPARE(colourAt(1), QColor()); // nor one that is not there
        box.session().setFolder(Folders::Icons, icons);
        // Read a moment after the rows ask, never while they are drawn.
        colourAt(1);
        colourAt(2);
        QTRY_COMPARE(colourAt(1), QColor(Qt::red));
        QCOMPARE(colourAt(2), QColor(Qt::red));
        QCOMPARE(colourAt(0).alpha(), 0); // none: a blank keeps the titles in line
        // The icon belongs to the title column alone; the year column has no decoration, not even
        // a blank.
        QCOMPARE(gameList(g)->model()->index(1, 1).data(Qt::DecorationRole), QVariant());
    }

    void windowGrowsWithTheMainWindow()
    {
        Sandbox box;
        GamesWindow *g = loadGamesWindow(box);
        const QRect list = gameList(g)->geometry();
        // The picture, with its details tab, in the snapshot's classic box.
        QTabWidget *pictureArea = child<QTabWidget>(g, QStringLiteral("pictureTabs"));
        const QRect picture = pictureArea->geometry();
        const QRect play = playButton(g)->geometry();
        // At the default size the classic layout stands.
        QCOMPARE(picture, Layout::rect(120, 3960, 4695, 3975));
        QCOMPARE(play, Layout::rect(6960, 5160, 1695, 975));
        QCOMPARE(workspace(box)->viewport()->size(), Layout::size(11055, 8685));

        box.mainWindow()->resize(1200, 900);
        QCoreApplication::processEvents();
        const QSize area = workspace(box)->viewport()->size();
        QCOMPARE(g->subWindow()->size(), area);
        // What the workspace has gained over its default size. The checks below share it out:
        // sideways it all goes to the list, downwards it is divided between list and picture.
        const QSize growth = area - Layout::size(11055, 8685);
        QVERIFY(growth.width() > 0 && growth.height() > 0);
        // The list takes the width; the picture grows with half the height,
        // keeping its shape, and the list takes the rest.
        const QSize pictureGrowth = pictureArea->size() - picture.size();
        // The picture takes at most half of the added height. With 200 pixels more it grows by no
        // more than 100, and the list gets what is left.
        QVERIFY(pictureGrowth.height() > 0 && pictureGrowth.height() <= growth.height() / 2);
        // The shape is compared as a ratio with a small allowance, because width and height are
        // rounded to whole pixels.
        QVERIFY(qAbs(double(pictureArea->width()) / pictureArea->height()
                     - double(picture.width()) / picture.height()) < 0.02);
        QCOMPARE(gameList(g)->geometry().size(), list.size() + QSize(growth.width(), growth.height() - pictureGrowth.height()));
        QCOMPARE(pictureArea->geometry().bottom(), picture.bottom() + growth.height());
        // The button keeps its size and moves with the lower right corner by the whole growth.
        QCOMPARE(playButton(g)->geometry(), play.translated(growth.width(), growth.height()));
        // The title column takes the width to spare; the others keep theirs.
        QCOMPARE(gameList(g)->columnWidth(0), Layout::px(6612) + growth.width());
        QCOMPARE(gameList(g)->columnWidth(1), Layout::px(802));
        // No control covers another.
        const QList<QWidget *> controls = {gameList(g), pictureArea, playButton(g), child<QPushButton>(g, "closeButton"),
                                           showSnapshots(g), child<QLabel>(g, "totalLabel"), gameCount(g)};
        // Compares each control with the others and skips the pair of a control with itself.
        // Geometry is relative to the parent widget, so only controls with the same parent belong
        // in this list.
        for (QWidget *a : controls) {
            for (QWidget *b : controls) {
                QVERIFY2(a == b || !a->geometry().intersects(b->geometry()), qPrintable(a->objectName() + " " + b->objectName()));
            }
        }

        // Made smaller than the classic size, the window must not shrink with the workspace: it
        // and its controls go back to exactly the places noted at the start.
        box.mainWindow()->resize(300, 200);
        QCoreApplication::processEvents();
        QCOMPARE(g->subWindow()->size(), Layout::size(12000, 8600));
        QCOMPARE(pictureArea->geometry(), picture);
        QCOMPARE(gameList(g)->geometry(), list);
    }

    void mainWindowFitsTheScreenAndKeepsItsSize()
    {
        Sandbox box;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QDir().mkpath(box.configDir());
        // The size has to be stored before the first call of mainWindow, since the window reads it
        // when it is made. It is 500 pixels too large each way, so it fits only if it is cut to
        // the screen.
        ViewState::openForWriting()->setValue("window/size", available.size() + QSize(500, 500));
        MainWindow *main = box.mainWindow();
        QVERIFY(main->width() <= available.width() && main->height() <= available.height());
        // The first window has to be gone so that the next call makes a new one. The second size
        // is written after the closing, so that nothing saved on the way out can replace it.
        box.closeWindows();

        ViewState::openForWriting()->setValue("window/size", QSize(640, 480));
        QCOMPARE(box.mainWindow()->size(), QSize(640, 480));
    }
};

// Supplies the main function with a QApplication and runs the tests. The include after it is
// needed because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
