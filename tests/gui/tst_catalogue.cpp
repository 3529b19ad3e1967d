// The catalogue loader and the catalogue refresh, as the windows use them.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/GameTable.h"
#include "core/emulator/CommandLine.h"
#include "core/files/Platform.h"
#include "core/settings/Folders.h"
#include "gui/DirectoriesWindow.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTest>

namespace {

// The loaded fields of entry i, in list order: name, title, year, maker.
QStringList entry(Sandbox &box, int i)
{
    // Entries count from 1 while model rows count from 0: with 3098 games loaded, entry 3098 is
    // row 3097.
    const GameRecord &r = box.session().games().at(i);
    // The values come back padded to their fixed widths: 8 for the name, 120 for the title, 4 for
    // the year and 30 for the maker, so expected values must carry the blanks too.
    return {r.Name, r.Description, r.Year, r.Manufacturer};
}

} // namespace

// Runs the loader and the refresh through the real windows, each test in a Sandbox of its own. The
// load tests write games.txt and gamedet.txt, load them through the main window and compare the
// session's entries with the model, the labels and the recorded messages. The refresh tests start
// from the directories window and look at the script or at the files it leaves.
class TestCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void listLoadFillsTheGamesWindow()
    {
        Sandbox box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        QList<FixtureGame> games = generatedGames(3098);
        // A fixture game is given as name, year, maker, title, which is not the order entry()
        // returns. The first game gets known values; the others keep the generated ones.
        games[0] = {"pacman", "1980", "Midway", "Pac-Man"};
        writeCatalogue(emu, games);
        box.session().setFolder(Folders::Emulator, emu);
        QVERIFY(box.mainWindow()->loadGameList());

        GamesWindow *g = box.existingGames();
        // Lives to the end of the test and reports a breach of the model rules as a test failure.
        QAbstractItemModelTester tester(g->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(box.session().gameCount(), 3098);
        QCOMPARE(g->model()->rowCount(), 3098);
        QCOMPARE(child<QLabel>(g, "gameCount")->text(), QStringLiteral(" 3098"));
        QCOMPARE(entry(box, 1),
                 (QStringList{"pacman  ", fixedWidth(u"Pac-Man", 120), "1980", fixedWidth(u"Midway", 30)}));
        const QModelIndex first = g->model()->index(0, 0);
        // The display text has its padding trimmed, while FieldRole hands out the stored field at
        // its full width.
        QCOMPARE(first.data().toString(), QStringLiteral("Pac-Man"));
        QCOMPARE(first.data(GameListModel::FieldRole).toString(), fixedWidth(u"Pac-Man", 120));
        QCOMPARE(g->model()->index(3097, 2).data(GameListModel::FieldRole).toString(),
                 box.session().games().at(3098).Manufacturer.text());
        QCOMPARE(g->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Manufactur"));
        // The read position stays after a load, here on the last game of games.txt.
        QCOMPARE(box.session().listReadPosition().file, emu + "/games.txt");
        QCOMPARE(box.session().listReadPosition().quotePos, 27); // "Generated Game Number 3098" ends at 26
        QVERIFY(box.messages.isEmpty());

        // Placed at the top left with its full size on every load.
        QMdiSubWindow *frame = g->subWindow();
        // isVisibleTo() asks whether the frame would show along with the main window, so the main
        // window itself need not be on screen.
        QVERIFY(frame->isVisibleTo(box.mainWindow()));
        QCOMPARE(frame->pos(), QPoint(0, 0));
        QCOMPARE(frame->size(), Layout::size(12000, 8600));
    }

    void secondLoadReplacesEverything()
    {
        Sandbox box;
        // "longname" fills all 8 places of its field, so any of it left behind by the second load
        // would show after the "x".
        const QString emu = box.emulatorFolder(
            {{"longname", "1999", "A Very Long Maker Name", "A Very Long Title"}, {"b", "1990", "B", "Bee"}});
        box.session().setFolder(Folders::Emulator, emu);
        box.mainWindow()->loadGameList();
        // Moved away first, or the position check at the end would pass without the second load
        // placing the window.
        box.existingGames()->subWindow()->move(50, 50);

        // More games than before and shorter values in each field: the list has to grow and the
        // old text has to go.
        writeCatalogue(emu, {{"x", "1", "M", "T"}, {"y", "2", "N", "U"}, {"z", "3", "O", "V"}});
        box.mainWindow()->loadGameList();
        QCOMPARE(box.existingGames()->model()->rowCount(), 3);
        QCOMPARE(entry(box, 1), (QStringList{"x       ", fixedWidth(u"T", 120), "1   ", fixedWidth(u"M", 30)}));
        QCOMPARE(child<QLabel>(box.existingGames(), "gameCount")->text(), QStringLiteral(" 3"));
        QCOMPARE(box.existingGames()->subWindow()->pos(), QPoint(0, 0));
    }

    void failedLoadKeepsTheListAndReports_data()
    {
        // The test compares this text to pick the damage it does. A new row needs a branch there
        // too, or the load succeeds and the test fails.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("error");
        QTest::newRow("games.txt missing") << "rm games.txt" << 53;
        QTest::newRow("gamedet.txt missing") << "rm gamedet.txt" << 53;
        // A missing folder is told apart from a missing file in it: 76 against 53.
        QTest::newRow("folder missing") << "rm folder" << 76;
        QTest::newRow("games.txt without games") << "empty games.txt" << 62;
        QTest::newRow("gamedet.txt is a folder") << "folder gamedet.txt" << 75;
    }
    void failedLoadKeepsTheListAndReports()
    {
        QFETCH(QString, damage);
        QFETCH(int, error);
        Sandbox box;
        const QString emu = box.emulatorFolder(generatedGames(4));
        box.session().setFolder(Folders::Emulator, emu);
        // This load has to succeed, as its four games are what the failed load must leave alone.
        QVERIFY(box.mainWindow()->loadGameList());

        if (damage == "rm games.txt")
            QFile::remove(emu + "/games.txt");
        else if (damage == "rm gamedet.txt")
            QFile::remove(emu + "/gamedet.txt");
        else if (damage == "rm folder")
            QDir(emu).removeRecursively();
        else if (damage == "empty games.txt")
            writeFile(emu + "/games.txt", "Name:     Description:\r\n");
        else if (damage == "folder gamedet.txt") {
            // The file has to go first, since a folder can't be made where a file has the same
            // name.
            QFile::remove(emu + "/gamedet.txt");
            QDir().mkpath(emu + "/gamedet.txt");
        }

        QVERIFY(!box.mainWindow()->loadGameList());
        // The error is reported and the program goes on.
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        // For error 53 the message has to begin with "Run-time error '53':".
        QVERIFY2(box.messages[0].startsWith(QStringLiteral("Run-time error '%1':").arg(error)),
                 qPrintable(box.messages[0]));
        QVERIFY(box.messages[0].contains(emu));
        QCOMPARE(box.session().gameCount(), 4);
        QCOMPARE(box.existingGames()->model()->rowCount(), 4);
        // The last entry is checked as well as the count, so a list overwritten in part would be
        // noticed.
        QCOMPARE(entry(box, 4)[0], QStringLiteral("g0000004"));
    }

    void mismatchedListsLoadWithOneWarning()
    {
        Sandbox box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        const QList<FixtureGame> games = generatedGames(5);
        writeFile(emu + "/games.txt", gamesTxt(games));
        // Details for the first three of five games: entries 4 and 5 have a name and a title but
        // nothing to take year and maker from.
        writeFile(emu + "/gamedet.txt", gamedetTxt(games.mid(0, 3)));
        box.session().setFolder(Folders::Emulator, emu);
        QVERIFY(box.mainWindow()->loadGameList());
        QCOMPARE(box.session().gameCount(), 5);
        // Two games lack details, yet there is one message for the whole load.
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(QStringLiteral("may not match")));
        // The missing year reads as four blanks, the full width of the field.
        QCOMPARE(entry(box, 5)[2], QStringLiteral("    "));
    }

    void emptyEmulatorFolderLoadsNothing()
    {
        Sandbox box;
        box.session().setFolder(Folders::Emulator, QString());
        QVERIFY(!box.mainWindow()->loadGameList());
        GamesWindow *g = box.existingGames();
        QVERIFY(g); // made all the same, with the switches its starts will carry
        // The switches are kept in CommandLine rather than in the window, so they are read from
        // there.
        QCOMPARE(QString::fromUtf16(CommandLine::VideoSwitches[0]), QStringLiteral(" -afs"));
        QVERIFY(!g->subWindow()->isVisibleTo(box.mainWindow()));
        QCOMPARE(g->model()->rowCount(), 0);
        QVERIFY(box.messages.isEmpty());
    }

    void refreshWithEmptyBoxOnlyShowsTheMessage()
    {
        Sandbox box;
        // The folder is in force, but the emulator box is empty.
        DirectoriesWindow *c = box.directories();
        // Set after the window is made, so that the edit box stays empty; the next check makes
        // sure of it.
        box.session().setFolder(Folders::Emulator, QStringLiteral("/emu"));
        QVERIFY(child<QLineEdit>(c, "emulatorFolderEdit")->text().isEmpty());
        c->updateGameList();
        QCOMPARE(box.messages, QStringList{"You Must Enter a Valid Path to Mamew.exe !!!"});
        // No script file means the refresh stopped before writing anything.
        QVERIFY(!QFile::exists(Platform::batchFile()));
    }

    void refreshHandsTheScriptToTheRunner()
    {
        Sandbox box;
        Platform::setInterpreterForTesting(box.path("no-interpreter")); // write, don't run
        box.session().setFolder(Folders::Emulator, QStringLiteral("/emu"));
        // The box only has to hold some text for the refresh to go ahead; the paths in the script
        // come from the session's folder, /emu.
        child<QLineEdit>(box.directories(), "emulatorFolderEdit")->setText(QStringLiteral("typed, not used"));
        box.directories()->updateGameList();
        // The emulator is asked its version first; /emu/mame does not answer.
        QVERIFY(waitForFile(Platform::batchFile()));
        const QByteArray script = readFile(Platform::batchFile());
        // Both lists go to .new files and replace the old ones only if both runs succeed and
        // neither file is empty, so a failed refresh keeps the old lists. games.txt is moved last:
        // once the new one is there, gamedet.txt is new as well.
        QCOMPARE(script, QByteArray("/emu/mame -listfull -sortname > /emu/delete.me\r\n"
                                    "/emu/mame -listfull -sortname > /emu/games.txt.new"
                                    " && /emu/mame -listgames -sortname > /emu/gamedet.txt.new"
                                    " && test -s /emu/games.txt.new && test -s /emu/gamedet.txt.new"
                                    " && mv -f /emu/gamedet.txt.new /emu/gamedet.txt"
                                    " && mv -f /emu/games.txt.new /emu/games.txt\r\n"));
    }

    void refreshRunsTheEmulatorAndTheListsLoad()
    {
        Sandbox box;
        const QString emu = box.path("my emu"); // a space must not split the commands
        QDir().mkpath(emu);
        QList<FixtureGame> games = generatedGames(40);
        games[7].title = QStringLiteral("Title with \"quotes\" and 'apostrophes'");
        installStandin(emu, games);
        // Answers in place of the folder dialog, which would wait for a person.
        DirectoriesWindow::setPickerHook([&](FolderPicker &) { return emu; });
        DirectoriesWindow *c = box.directories();
        // Nothing else in this test sets the emulator folder, so this has to come before the
        // refresh.
        c->pickFolder(Folders::Emulator);
        c->updateGameList();
        QVERIFY(box.messages.isEmpty());
        // Waited for in the order the script makes them: delete.me comes from its first line, so
        // it must exist by the time gamedet.txt does, and games.txt follows last.
        QVERIFY(waitForFile(emu + "/gamedet.txt"));
        QVERIFY(QFile::exists(emu + "/delete.me"));
        QVERIFY(waitForFile(emu + "/games.txt"));
        // Retried until all 40 lines are there. The cast gives both sides the same type, which the
        // macro needs.
        QTRY_COMPARE(readFile(emu + "/gamedet.txt").count('\n'), qsizetype(40));

        c->loadGameList();
        QVERIFY(box.messages.isEmpty());
        QCOMPARE(box.session().gameCount(), 40);
        // Entry 8 is games[7]. Its title ends at the first quotation mark inside it, keeping the
        // blank before that mark, and is then padded to 120.
        QCOMPARE(entry(box, 8)[1], fixedWidth(QStringLiteral("Title with "), 120));
        QCOMPARE(entry(box, 40)[2], QStringLiteral("1990"));
    }
};

QTEST_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
