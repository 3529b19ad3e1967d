// Finding and choosing a game: the highlighted row is the selected game,
// play from the list, search, sort, filters, favourites and recently played,
// icons, a growing window and what is remembered between runs.
#include "TestSupport.h"

#include "core/settings/Folders.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "core/files/Platform.h"
#include "core/settings/ViewState.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"
#include "browser/GamesView.h"
#include "core/settings/PlayHistory.h"
#include "gui/games/RecentGamesDialog.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameFilter.h"
#include "gui/games/GameListModel.h"
#include "gui/DirectoriesWindow.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

namespace {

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

// Loads these games into a shown main window and lets the list settle.
Games *loadGamesWindow(Sandbox &box, const QList<FixtureGame> &games = Arcade)
{
    const QString emu = box.emulatorFolder(games);
    AppState::MameDir = emu;
    AppState::RomPathArg = AppState::romPathArgFor(QStringLiteral("/roms"));
    AppState::SamplePathArg = AppState::samplePathArgFor(QStringLiteral("/samples"));
    MDIForm1::instance()->show();
    Config::instance()->ListLoad();
    QCoreApplication::processEvents();
    return Games::existing();
}

// What today's emulator says of a game beyond its columns.
struct Traits {
    QString cloneOf;
    MachineInfo::Status status = MachineInfo::Status::Good;
    bool bios = false;
    bool mechanical = false;
};

// The same games as today's emulator's catalogue, the first ones with these traits.
Games *loadCurrentGames(Sandbox &box, const QList<FixtureGame> &games = Arcade, const QList<Traits> &traits = {})
{
    AppState::MameDir = box.path("emu");
    MDIForm1::instance()->show();
    CatalogueStore::Catalogue catalogue;
    catalogue.program = AppState::emulatorProgram();
    for (const FixtureGame &g : games) {
        MachineInfo machine;
        machine.name = g.name;
        machine.description = g.title;
        machine.year = g.year;
        machine.manufacturer = g.maker;
        if (catalogue.machines.size() < size_t(traits.size())) {
            const Traits &t = traits[qsizetype(catalogue.machines.size())];
            machine.cloneOf = t.cloneOf;
            machine.status = t.status;
            machine.isBios = t.bios;
            machine.isMechanical = t.mechanical;
        }
        catalogue.machines.push_back(machine);
    }
    Games::instance()->ShowPlaced();
    Config::instance()->InstallCatalogue(std::move(*CatalogueStore::deserialize(CatalogueStore::serialize(catalogue)).catalogue));
    QCoreApplication::processEvents();
    return Games::existing();
}

// The game name the launch line starts, from the text after the emulator.
QString launchedName()
{
    const QString prefix = AppState::MameDir + QStringLiteral("/mame ");
    if (!AppState::LaunchCommand.startsWith(prefix))
        return QStringLiteral("<no launch line: %1>").arg(AppState::LaunchCommand);
    return AppState::LaunchCommand.mid(prefix.size()).section(u' ', 0, 0);
}

QString shownTitle(Games *g, int row)
{
    return g->lstRoms->model()->index(row, 0).data().toString();
}

QString highlightedTitle(Games *g)
{
    return g->lstRoms->currentIndex().siblingAtColumn(0).data().toString();
}

QString titleOf(const QString &name)
{
    for (const FixtureGame &game : Arcade) {
        if (game.name == name)
            return game.title;
    }
    return {};
}

QStringList shownNames(Games *g)
{
    QStringList names;
    for (int row = 0; row < g->lstRoms->model()->rowCount(); ++row)
        names << AppState::GameTable.gameName(g->proxy()->entryAt(g->lstRoms->model()->index(row, 0)));
    return names;
}

void clickRow(Games *g, int row, bool twice = false)
{
    const QModelIndex index = g->lstRoms->model()->index(row, 0);
    g->lstRoms->scrollTo(index);
    const QPoint at = g->lstRoms->visualRect(index).center();
    if (twice) {
        QTest::mouseClick(g->lstRoms->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->lstRoms->viewport(), Qt::LeftButton, {}, at);
    } else {
        QTest::mouseClick(g->lstRoms->viewport(), Qt::LeftButton, {}, at);
    }
}

// Let's Play writes the batch file but starts nothing.
void noInterpreter()
{
    Platform::setInterpreterForTesting(QStringLiteral("/bin/true"));
}

QString batchLine()
{
    return QString::fromLocal8Bit(readFile(Platform::batchFile())).trimmed();
}

} // namespace

class TestBrowse : public QObject
{
    Q_OBJECT

private slots:
    // The highlight moves by keyboard; Let's Play starts the highlighted game.
    void keysMoveTheSelection_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed first letter") << "p" << "pacman";
        QTest::newRow("typed first letters") << "pe" << "pengo";
        QTest::newRow("arrow down") << "<down>" << "galaga";
        QTest::newRow("arrow down twice, up once") << "<down><down><up>" << "galaga";
        QTest::newRow("end") << "<end>" << "qix";
        QTest::newRow("page down") << "<pgdown>" << "qix";
    }
    void keysMoveTheSelection()
    {
        QFETCH(QString, keys);
        QFETCH(QString, expected);
        Sandbox box;
        noInterpreter();
        Games *g = loadGamesWindow(box);
        clickRow(g, 0);
        QCOMPARE(launchedName(), QStringLiteral("astro"));

        g->lstRoms->setFocus();
        for (QString rest = keys; !rest.isEmpty();) {
            static const QList<QPair<QString, Qt::Key>> named{{"<down>", Qt::Key_Down}, {"<up>", Qt::Key_Up},
                                                              {"<end>", Qt::Key_End}, {"<pgdown>", Qt::Key_PageDown}};
            bool found = false;
            for (const auto &[text, key] : named) {
                if (rest.startsWith(text)) {
                    QTest::keyClick(g->lstRoms, key);
                    rest.remove(0, text.size());
                    found = true;
                }
            }
            if (!found) {
                QTest::keyClicks(g->lstRoms, rest.left(1));
                rest.remove(0, 1);
            }
        }
        QCOMPARE(highlightedTitle(g), titleOf(expected));
        QCOMPARE(launchedName(), expected);
        QVERIFY(g->cmdRun->isEnabled());
        g->cmdRun->click();
        QVERIFY(batchLine().startsWith(AppState::MameDir + "/mame " + expected));
        QVERIFY(box.messages.isEmpty());
    }

    // Whatever the sort and the search, a row selects and starts the game it shows.
    void rowsStartTheGamesTheyShow_data()
    {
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
        QTest::newRow("year, enter") << "" << 1 << 1 << "enter" << 7
                                     << QStringList{"astro", "pacman", "galaga", "mspacman", "dkong", "pengo",
                                                    "zaxxon", "qix"};
        QTest::newRow("maker reversed, searched, arrow")
            << "sega" << 2 << 2 << "down" << 1 << QStringList{"zaxxon", "pengo", "astro"};
        QTest::newRow("searched 'pac', by title, double click")
            << "pac" << 0 << 1 << "double click" << 1 << QStringList{"mspacman", "pacman"};
        QTest::newRow("catalogue order, searched, click")
            << "198" << -1 << 0 << "click" << 2
            << QStringList{"astro", "galaga", "pacman", "mspacman", "pengo", "zaxxon", "dkong", "qix"};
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
        Games *g = loadGamesWindow(box);
        QAbstractItemModelTester tester(g->lstRoms->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        g->view()->txtSearch->setText(search);
        QHeaderView *header = g->lstRoms->header();
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        QCOMPARE(shownNames(g), shown);

        const QString expected = shown.at(row);
        if (how == "down") {
            clickRow(g, row - 1);
            QTest::keyClick(g->lstRoms, Qt::Key_Down);
        } else if (how == "enter") {
            clickRow(g, row);
            QTest::keyClick(g->lstRoms, Qt::Key_Return);
        } else {
            clickRow(g, row, how == "double click");
        }
        QCOMPARE(highlightedTitle(g), titleOf(expected));
        QCOMPARE(shownTitle(g, row), titleOf(expected));
        QCOMPARE(AppState::LaunchCommand, AppState::MameDir + "/mame " + fixedWidth(expected, 8)
                                              + " -rp /roms -sp /samples -afs -notb -nodd -nosl -noswitchres "
                                                "-noswitchbpp -hws -mouse -joy");
        const bool plays = how == "double click" || how == "enter";
        QCOMPARE(QFile::exists(Platform::batchFile()), plays);
        if (plays)
            QCOMPARE(batchLine(), AppState::LaunchCommand);
    }

    void singleClickOnlySelects()
    {
        Sandbox box;
        noInterpreter();
        Games *g = loadGamesWindow(box);
        clickRow(g, 2);
        QCOMPARE(launchedName(), QStringLiteral("pacman"));
        QVERIFY(!QFile::exists(Platform::batchFile()));
        QCOMPARE(PlayHistory::instance().recent().size(), 0);
    }

    void searchMatchesEveryWordInSomeField_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty: everything") << "" << QStringList{"astro", "galaga", "pacman", "mspacman", "pengo",
                                                                 "zaxxon", "dkong", "qix"};
        QTest::newRow("title, any case") << "GALAGA" << QStringList{"galaga"};
        QTest::newRow("inside a title") << "man" << QStringList{"pacman", "mspacman"};
        QTest::newRow("name") << "mspac" << QStringList{"mspacman"};
        QTest::newRow("maker") << "midway" << QStringList{"pacman", "mspacman"};
        QTest::newRow("year") << "1982" << QStringList{"pengo", "zaxxon"};
        QTest::newRow("two words, two fields") << "sega 1982" << QStringList{"pengo", "zaxxon"};
        QTest::newRow("words in any order") << "1980 pac" << QStringList{"pacman"};
        QTest::newRow("every word must match") << "sega namco" << QStringList{};
        QTest::newRow("extra spaces and tabs") << "  ms. \t pac  " << QStringList{"mspacman"};
        QTest::newRow("no match across fields") << "kongnintendo" << QStringList{};
        QTest::newRow("unsure year") << "198?" << QStringList{"qix"};
        QTest::newRow("punctuation") << "pac-" << QStringList{"pacman", "mspacman"};
    }
    void searchMatchesEveryWordInSomeField()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        Sandbox box;
        Games *g = loadGamesWindow(box);
        g->view()->txtSearch->setText(query);
        QCOMPARE(shownNames(g), shown);
        QCOMPARE(g->lblCount->text(), query.trimmed().isEmpty()
                                          ? QStringLiteral(" 8")
                                          : QStringLiteral("%1 of 8").arg(shown.size()));
    }

    void searchBoxKeys()
    {
        Sandbox box;
        Games *g = loadGamesWindow(box);
        QLineEdit *search = g->view()->txtSearch;
        g->lstRoms->setFocus();
        g->view()->mnuFind->trigger(); // Ctrl+F
        QVERIFY(search->hasFocus());
        QTest::keyClicks(search, "sega");
        QCOMPARE(g->lblCount->text(), QStringLiteral("3 of 8"));
        QTest::keyClick(search, Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QCOMPARE(g->lblCount->text(), QStringLiteral(" 8"));
        // Down goes on to the list, to the first game found.
        QTest::keyClicks(search, "zax");
        QTest::keyClick(search, Qt::Key_Down);
        QVERIFY(g->lstRoms->hasFocus());
        QCOMPARE(launchedName(), QStringLiteral("zaxxon"));
    }

    // A search that hides the selected game leaves nothing highlighted and
    // nothing to start; clearing it brings the game back under the highlight.
    void hiddenSelectionCannotStart()
    {
        Sandbox box;
        Games *g = loadGamesWindow(box);
        clickRow(g, 4); // pengo
        g->view()->txtSearch->setText("namco");
        QVERIFY(!g->lstRoms->currentIndex().isValid());
        QVERIFY(!g->cmdRun->isEnabled());
        g->view()->txtSearch->clear();
        QCOMPARE(highlightedTitle(g), QStringLiteral("Pengo"));
        QVERIFY(g->cmdRun->isEnabled());
        QCOMPARE(launchedName(), QStringLiteral("pengo"));
    }

    void availableRomSets_data()
    {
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
        for (const QString &file : files) {
            if (file.endsWith(u'/'))
                QDir().mkpath(roms + u'/' + file);
            else
                writeFile(roms + u'/' + file, "PK");
        }
        // Through the window: "Available only" shows the game exactly then.
        Games *g = loadCurrentGames(box, {{"pacman", "1980", "Midway", "Pac-Man"}, {"zzz", "1990", "X", "Absent"}},
                                    {{cloneOf}});
        QCOMPARE(GameFilter::isAvailable(AppState::GameTable, 1, GameFilter::romSetsIn(roms)), available);
        AppState::PathSettings.RomPath = roms;
        g->view()->mnuAvailable->trigger();
        QCOMPARE(shownNames(g), available ? QStringList{"pacman"} : QStringList{});
        QCOMPARE(g->lblCount->text(), QStringLiteral("%1 of 2").arg(available ? 1 : 0));
    }

    void romSetsOfAMissingFolderAreNone()
    {
        Sandbox box;
        QVERIFY(GameFilter::romSetsIn(box.path("missing")).isEmpty());
        QVERIFY(GameFilter::romSetsIn(QString()).isEmpty());
    }

    void machineFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"astro", "galaga", "pacman", "mspacman", "pengo", "zaxxon", "dkong", "qix"};
        QTest::newRow("hide clones") << "mnuHideClones" << true
                                     << QStringList{"astro", "galaga", "pacman", "pengo", "zaxxon", "dkong", "qix"};
        QTest::newRow("working only") << "mnuWorking" << true
                                      << QStringList{"astro", "galaga", "pacman", "mspacman", "dkong"};
        QTest::newRow("hide BIOS and mechanical") << "mnuHideBios" << true
                                                  << QStringList{"astro", "galaga", "pacman", "mspacman", "qix"};
        QTest::newRow("hide clones, old catalogue") << "mnuHideClones" << false << all;
        QTest::newRow("working only, old catalogue") << "mnuWorking" << false << all;
    }
    void machineFilters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, current);
        QFETCH(QStringList, shown);
        Sandbox box;
        using S = MachineInfo::Status;
        const QList<Traits> traits{{{}, S::Good},           {{}, S::Imperfect},          {{}, S::Good},
                                   {"pacman", S::Good},     {{}, S::Preliminary, true},  {{}, S::Unknown, false, true},
                                   {{}, S::Imperfect, true, true}, {{}, S::Preliminary}};
        Games *g = current ? loadCurrentGames(box, Arcade, traits) : loadGamesWindow(box);
        auto *action = g->findChild<QAction *>(filter);
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), current);
        action->setChecked(true); // a remembered choice stays, though it cannot apply
        QCOMPARE(shownNames(g), shown);
    }

    void favouritesMarkFilterAndSurviveARestart()
    {
        Sandbox box;
        Games *g = loadGamesWindow(box);
        clickRow(g, 2); // pacman
        QVERIFY(g->view()->mnuFavourite->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_D));
        g->view()->mnuFavourite->trigger();
        clickRow(g, 6); // dkong
        g->view()->mnuFavourite->trigger();
        QVERIFY(g->view()->mnuFavourite->isChecked());
        // The mark: a decoration on favourites' titles.
        const QIcon mark = g->lstRoms->model()->index(2, 0).data(Qt::DecorationRole).value<QIcon>();
        QVERIFY(!mark.isNull());
        QCOMPARE(mark.pixmap(16).toImage().pixelColor(8, 8).alpha(), 255);
        const QIcon none = g->lstRoms->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>();
        QCOMPARE(none.pixmap(16).toImage().pixelColor(8, 8).alpha(), 0);

        g->view()->mnuFavouritesOnly->trigger();
        QCOMPARE(shownNames(g), (QStringList{"pacman", "dkong"}));
        // Unmarking while only favourites are shown hides the game at once.
        g->view()->mnuFavourite->trigger();
        QCOMPARE(shownNames(g), QStringList{"pacman"});
        QCOMPARE(g->lblCount->text(), QStringLiteral("1 of 8"));

        // A restart: the same file, read afresh; the filter is remembered too.
        const PlayHistory again(box.configDir());
        QCOMPARE(again.favourites(), QSet<QString>{"pacman"});
        destroyWindows();
        g = loadGamesWindow(box);
        QVERIFY(g->view()->mnuFavouritesOnly->isChecked());
        QCOMPARE(shownNames(g), QStringList{"pacman"});
        QVERIFY(box.messages.isEmpty());
        QVERIFY(!QFile::exists(Platform::settingsFile()));
    }

    void recentlyPlayedNewestFirstWithCounts()
    {
        Sandbox box;
        noInterpreter();
        Games *g = loadGamesWindow(box);
        clickRow(g, 2);
        g->cmdRun->click();
        clickRow(g, 0, true); // astro, by double click
        clickRow(g, 2);
        QTest::keyClick(g->lstRoms, Qt::Key_Enter);
        QCOMPARE(AppState::GameTable.gameName(AppState::SelectedIndex), QStringLiteral("pacman"));

        const QList<PlayHistory::Play> plays = PlayHistory(box.configDir()).recent();
        QCOMPARE(plays.size(), 2);
        QCOMPARE(plays[0].name, QStringLiteral("pacman"));
        QCOMPARE(plays[0].count, 2);
        QCOMPARE(plays[1].name, QStringLiteral("astro"));
        QCOMPARE(plays[1].count, 1);

        // The dialog lists them and starts the chosen one, even when a search hides it.
        g->view()->txtSearch->setText("galaga");
        g->view()->showRecent();
        RecentGames *recent = g->view()->recentWindow();
        QCOMPARE(recent->lstRecent->topLevelItemCount(), 2);
        QCOMPARE(recent->lstRecent->topLevelItem(0)->text(0), QStringLiteral("Pac-Man"));
        QCOMPARE(recent->lstRecent->topLevelItem(0)->text(2), QStringLiteral("2"));
        recent->lstRecent->setCurrentItem(recent->lstRecent->topLevelItem(1));
        recent->cmdPlay->click();
        QCOMPARE(launchedName(), QStringLiteral("astro"));
        QCOMPARE(highlightedTitle(g), QStringLiteral("Astro Fighter"));
        QCOMPARE(batchLine(), AppState::LaunchCommand);
        QCOMPARE(PlayHistory::instance().recent().first().name, QStringLiteral("astro"));
    }

    void recentKeepsTheLastTwenty()
    {
        Sandbox box;
        PlayHistory history(box.configDir());
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < 25; ++i)
            history.recordPlay(QStringLiteral("game%1").arg(i), start.addSecs(i * 60));
        const QList<PlayHistory::Play> recent = PlayHistory(box.configDir()).recent();
        QCOMPARE(recent.size(), 20);
        QCOMPARE(recent.first().name, QStringLiteral("game24"));
        QCOMPARE(recent.first().last, start.addSecs(24 * 60));
        QCOMPARE(recent.last().name, QStringLiteral("game5"));
    }

    void damagedFilesAreReportedAndKeptAside_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("kept");
        QTest::newRow("favourites, no header") << "favourites.txt" << QByteArray("pacman\ndkong\n") << 2;
        QTest::newRow("favourites, a name with spaces")
            << "favourites.txt" << QByteArray("# Quarnel favourites 1\npacman\nnot a name\ndkong\n") << 2;
        QTest::newRow("favourites, not UTF-8")
            << "favourites.txt" << QByteArray("# Quarnel favourites 1\npac\xff\xfeman\ngalaga\n") << 1;
        QTest::newRow("played, missing count")
            << "played.txt" << QByteArray("# Quarnel games played 1\npacman\t2026-01-01T10:00:00Z\n"
                                          "galaga\t2026-01-01T11:00:00Z\t3\n") << 1;
        QTest::newRow("played, bad time")
            << "played.txt" << QByteArray("# Quarnel games played 1\npacman\tyesterday\t2\n") << 0;
        QTest::newRow("played, cut short") << "played.txt" << QByteArray("# Quarnel games pl") << 0;
    }
    void damagedFilesAreReportedAndKeptAside()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, kept);
        Sandbox box;
        QDir().mkpath(box.configDir());
        const QString path = box.configDir() + u'/' + file;
        writeFile(path, content);
        // The other file and the settings are not touched.
        const QString other = box.configDir() + (file == "played.txt" ? "/favourites.txt" : "/played.txt");
        const QByteArray otherContent = file == "played.txt" ? QByteArray("# Quarnel favourites 1\nqix\n")
                                                             : QByteArray("# Quarnel games played 1\n"
                                                                          "qix\t2026-02-02T10:00:00Z\t4\n");
        writeFile(other, otherContent);
        writeFile(Platform::settingsFile(), "\"a\",\"b\",\"c\",\"d\"\r\n\"e\"\r\n");

        const PlayHistory history(box.configDir());
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].contains(path) && box.messages[0].contains("damaged"), qPrintable(box.messages[0]));
        QCOMPARE(readFile(path + ".damaged"), content);
        QCOMPARE(readFile(other), otherContent);
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"a\",\"b\",\"c\",\"d\"\r\n\"e\"\r\n"));
        QCOMPARE(file == "played.txt" ? history.recent().size() : history.favourites().size(), kept);
        QCOMPARE(history.isFavourite("qix"), file == "played.txt");

        // What was kept is written back clean: the next start reads it quietly.
        const PlayHistory again(box.configDir());
        QCOMPARE(box.messages.size(), 1);
        QCOMPARE(file == "played.txt" ? again.recent().size() : again.favourites().size(), kept);

        // A second damage never overwrites the first copy.
        writeFile(path, "garbage");
        const PlayHistory third(box.configDir());
        QCOMPARE(readFile(path + ".damaged"), content);
        QCOMPARE(readFile(path + ".damaged2"), QByteArray("garbage"));
    }

    void unreadableFileIsReportedAndLeftAlone()
    {
        Sandbox box;
        QDir().mkpath(box.configDir() + "/favourites.txt"); // a folder in its place
        PlayHistory history(box.configDir());
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains("cannot be read"));
        history.setFavourite("pacman", true);
        QVERIFY(history.isFavourite("pacman"));
        QVERIFY(QFileInfo(box.configDir() + "/favourites.txt").isDir());
        QCOMPARE(box.messages.size(), 1);
    }

    void sortFiltersAndLastGameAreRemembered()
    {
        Sandbox box;
        Games *g = loadGamesWindow(box);
        // At first start the catalogue's order is kept.
        QCOMPARE(shownNames(g).first(), QStringLiteral("astro"));
        QCOMPARE(g->proxy()->sortColumn(), -1);
        g->view()->sortBy(1, Qt::DescendingOrder);
        g->view()->mnuAvailable->trigger();
        g->view()->mnuAvailable->trigger();
        g->view()->mnuHideClones->setChecked(true);
        clickRow(g, 3);
        const QString chosen = launchedName();
        destroyWindows();
        QVERIFY(QFile::exists(ViewState::file()));

        AppState::SelectedIndex = 0;
        AppState::LaunchCommand.clear();
        g = loadGamesWindow(box);
        QCOMPARE(g->proxy()->sortColumn(), 1);
        QCOMPARE(g->proxy()->sortOrder(), Qt::DescendingOrder);
        QCOMPARE(g->lstRoms->header()->sortIndicatorSection(), 1);
        QVERIFY(!g->view()->mnuAvailable->isChecked());
        QVERIFY(g->view()->mnuHideClones->isChecked());
        QCOMPARE(launchedName(), chosen);
        QCOMPARE(g->lstRoms->currentIndex().row(), 3);
        QVERIFY(g->cmdRun->isEnabled());
        QVERIFY(!QFile::exists(Platform::settingsFile()));
    }

    // A reloaded catalogue has other games under the old row numbers.
    void reloadHighlightsTheLastGameByName_data()
    {
        QTest::addColumn<QList<FixtureGame>>("reloaded");
        QTest::addColumn<QString>("highlighted"); // empty: nothing
        QTest::newRow("moved down a row") << QList<FixtureGame>{{"aaa", "1979", "X", "Aaa"}, Arcade[0], Arcade[1],
                                                               Arcade[2]}
                                          << "Galaga";
        QTest::newRow("gone") << QList<FixtureGame>{Arcade[0], Arcade[2], Arcade[3]} << "";
    }
    void reloadHighlightsTheLastGameByName()
    {
        QFETCH(QList<FixtureGame>, reloaded);
        QFETCH(QString, highlighted);
        Sandbox box;
        Games *g = loadGamesWindow(box);
        clickRow(g, 1); // galaga
        writeCatalogue(AppState::MameDir, reloaded);
        Config::instance()->ListLoad();
        QCoreApplication::processEvents();
        QCOMPARE(g->cmdRun->isEnabled(), !highlighted.isEmpty());
        if (highlighted.isEmpty()) {
            QVERIFY(!g->lstRoms->currentIndex().isValid());
        } else {
            QCOMPARE(highlightedTitle(g), highlighted);
            QCOMPARE(launchedName(), QStringLiteral("galaga"));
            QCOMPARE(AppState::SelectedIndex, 3);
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
        Games *g = loadGamesWindow(box);
        auto colourAt = [g](int row) {
            const QIcon icon = g->lstRoms->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>();
            return icon.isNull() ? QColor() : icon.pixmap(16).toImage().pixelColor(8, 8);
        };
        QCOMPARE(colourAt(1), QColor()); // no icon folder set
        AppState::PathSettings.IconPath = box.path("missing");
        QCOMPARE(colourAt(1), QColor()); // nor one that is not there
        AppState::PathSettings.IconPath = icons;
        QCOMPARE(colourAt(1), QColor(Qt::red));
        QCOMPARE(colourAt(2), QColor(Qt::red));
        QCOMPARE(colourAt(0).alpha(), 0); // none: a blank keeps the titles in line
        QCOMPARE(g->lstRoms->model()->index(1, 1).data(Qt::DecorationRole), QVariant());
    }

    void windowGrowsWithTheMainWindow()
    {
        Sandbox box;
        Games *g = loadGamesWindow(box);
        const QRect list = g->lstRoms->geometry();
        const QRect picture = g->PNGView->geometry();
        const QRect play = g->cmdRun->geometry();
        // At the default size the classic layout stands.
        QCOMPARE(picture, Layout::rect(120, 3960, 4695, 3975));
        QCOMPARE(play, Layout::rect(6960, 5160, 1695, 975));
        QCOMPARE(MDIForm1::instance()->mdiArea()->viewport()->size(), Layout::size(11055, 8685));

        MDIForm1::instance()->resize(1200, 900);
        QCoreApplication::processEvents();
        const QSize area = MDIForm1::instance()->mdiArea()->viewport()->size();
        QCOMPARE(g->subWindow()->size(), area);
        const QSize growth = area - Layout::size(11055, 8685);
        QVERIFY(growth.width() > 0 && growth.height() > 0);
        QCOMPARE(g->lstRoms->geometry().size(), list.size() + growth);
        QCOMPARE(g->PNGView->size(), picture.size());
        QCOMPARE(g->PNGView->geometry().top(), picture.top() + growth.height());
        QCOMPARE(g->cmdRun->geometry(), play.translated(growth.width(), growth.height()));

        MDIForm1::instance()->resize(300, 200);
        QCoreApplication::processEvents();
        QCOMPARE(g->subWindow()->size(), Layout::size(12000, 8600));
        QCOMPARE(g->PNGView->geometry(), picture);
        QCOMPARE(g->lstRoms->geometry(), list);
    }

    void mainWindowFitsTheScreenAndKeepsItsSize()
    {
        Sandbox box;
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QDir().mkpath(box.configDir());
        ViewState::openForWriting()->setValue("window/size", available.size() + QSize(500, 500));
        MDIForm1 *main = MDIForm1::instance();
        QVERIFY(main->width() <= available.width() && main->height() <= available.height());
        destroyWindows();

        ViewState::openForWriting()->setValue("window/size", QSize(640, 480));
        QCOMPARE(MDIForm1::instance()->size(), QSize(640, 480));
    }
};

QTEST_MAIN(TestBrowse)
#include "tst_browse.moc"
