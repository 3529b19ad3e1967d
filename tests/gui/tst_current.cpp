// Today's emulator from the user's side: refresh, the stored list, game starts
// and what a failure shows, through the stand-in speaking the current dialect
// and small emulator scripts that misbehave.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/emulator/RefreshJob.h"
#include "core/files/Platform.h"
#include "core/settings/Folders.h"
#include "core/settings/SettingsFile.h"
#include "gui/DirectoriesWindow.h"
#include "gui/MainWindow.h"
#include "gui/RefreshRunner.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include <signal.h>

namespace {

// The tests count on these four: a whole refresh gives a game count of 4. The last title is by far
// the longest, so a title cut at a field width would show there, and it comes last both in this
// order and by title, which is why the first test can look for it in row 3.
const QList<FixtureGame> games = {
    {"puckman", "1980", "Namco", "Puck Man (Japan set 1)"},
    {"pacman", "1980", "Namco (Midway license)", "Pac-Man (Midway)"},
    {"pong", "1972", "Atari", "Pong (Rev E) [TTL]"},
    {"sfiii3nr1", "1999", "Capcom", "Street Fighter III 3rd Strike: Fight for the Future (Japan 990608, NO CD)"},
};
// Keyed by machine name. pacman is both the clone whose parent is checked and the game whose start
// fails for want of its files; pong is the one the first test starts with success.
const QHash<QString, QString> flags = {{"pacman", "clone=puckman,missing"}, {"pong", "norom"}};

// An emulator made of a shell script: it answers the version and usage as
// today's emulator does, and -listxml runs listBody.
void scriptEmulator(const QString &folder, const QByteArray &listBody)
{
    QDir().mkpath(folder);
    writeFile(folder + "/mame", "#!/bin/sh\ncase \"$1\" in\n"
                                "-version) printf '0.251 (script)' ;;\n"
                                "-showusage) echo '-rompath   roms'; echo '-mouse   mouse' ;;\n"
                                "-listxml) " + listBody + " ;;\n"
                                "*) echo \"Error: unknown option: $1\" >&2; exit 6 ;;\nesac\n");
    // Without the execute bit the script could not be started at all, and every test built on it
    // would fail for the wrong reason.
    QFile::setPermissions(folder + "/mame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The stand-in speaking today's dialect in the folder "emu", chosen and refreshed.
QString refreshedStandin(Sandbox &box)
{
    return box.refreshedCurrentStandin(games, flags);
}

// Starts a refresh whose emulator writes the list's first tag and then hangs,
// itself or in a child it waits for; returns the id of the process that hangs
// once the progress window is up (empty on a time-out).
QByteArray startSlowRefresh(Sandbox &box, const QString &emu, bool inChild = false)
{
    const QString pidFile = box.path("pid");
    // The exec matters: sleep takes over the shell's process, so the id just written is that of
    // the process that hangs. In the child case the dollar signs are escaped so that the inner
    // shell expands them; unescaped, the outer script would fill in its own id and the test would
    // watch the wrapper instead of the child.
    scriptEmulator(emu, inChild ? "printf '<mame>'; sh -c \"echo \\$\\$ > '" + pidFile.toUtf8() + "'; exec sleep 60\""
                                : "echo $$ > '" + pidFile.toUtf8() + "'; printf '<mame>'; exec sleep 60");
    box.chooseEmulator(emu);
    // This goes through the window directly because the refresh has to be still running when the
    // function returns.
    box.directories()->updateGameList();
    if (!waitForFile(pidFile))
        return {};
    if (!QTest::qWaitFor([&box] { return box.mainWindow()->findChild<QWidget *>("refreshProgress") != nullptr; }))
        return {};
    // The echo ends the id with a line end, which has to go before the callers append it to
    // "/proc/".
    return readFile(pidFile).trimmed();
}

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot named without it. Every test builds its own Sandbox, so the tests share no session,
// windows or messages, and their order does not matter.
class TestCurrent : public QObject
{
    Q_OBJECT

private slots:
    void refreshLoadsAtOnceAndGamesStartWithTodaysOptions()
    {
        Sandbox box;
        // The blank in this folder's name, and in the ROM folder's below, is deliberate: the
        // command line and the started process must both keep such a path in one piece.
        const QString emu = box.path("my emu");
        QDir().mkpath(emu);
        installCurrentStandin(emu, games, flags);
        box.chooseEmulator(emu);
        const QString roms = box.path("my roms");
        box.session().setFolder(Folders::Roms, roms);
        box.updateGameList();

        QCOMPARE(box.messages, QStringList());
        // Loaded at once, without OK, and nothing written into the emulator's folder.
        QCOMPARE(box.session().gameCount(), 4);
        QVERIFY(box.session().hasCurrentCatalogue());
        GamesWindow *g = box.existingGames();
        QVERIFY(g);
        QCOMPARE(g->model()->rowCount(), 4);
        QCOMPARE(child<QLabel>(g, "gameCount")->text(), QStringLiteral(" 4"));
        QVERIFY(!QFile::exists(emu + "/games.txt") && !QFile::exists(emu + "/gamedet.txt"));
        // The list is stored under the path of the emulator program, not that of its folder; the
        // other tests look it up by the same key.
        QVERIFY(CatalogueStore::exists(emu + "/mame"));
        const QModelIndex title = g->model()->index(3, 0);
        QCOMPARE(title.data().toString(), games[3].title); // whole, not cut at a field width
        QCOMPARE(box.session().games().cloneOf(box.entryOf("pacman")), u"puckman");

        g->selectEntry(box.entryOf("sfiii3nr1"));
        QCOMPARE(box.session().launchCommand(),
                 Platform::shellQuote(emu + "/mame") + " sfiii3nr1 -rompath " + Platform::shellQuote(roms)
                     + " -autoframeskip -noswitchres -mouse -joystick");
        g->selectEntry(box.entryOf("pong"));
        g->playSelectedGame();
        // The game starts in a process of its own, so the log appears some time after the call
        // returns and has to be waited for.
        QVERIFY(waitForFile(emu + "/mame-standin.log"));
        QCOMPARE(readFile(emu + "/mame-standin.log"),
                 "pong\t-rompath\t" + roms.toUtf8() + "\t-autoframeskip\t-noswitchres\t-mouse\t-joystick\n");
        // A game that ran shows nothing once it has ended.
        QTRY_COMPARE_WITH_TIMEOUT(box.session().runner().pendingRuns(), 0, 10000);
        QCOMPARE(box.messages, QStringList());
    }

    // The run ends after playSelectedGame has returned, so the message is waited for. It must
    // carry three things: the fatal error line, the line naming the file that was not found, and
    // the exit status.
    void aFailedStartShowsTheEmulatorsWords()
    {
        Sandbox box;
        const QString emu = refreshedStandin(box);
        GamesWindow *g = box.existingGames();
        g->selectEntry(box.entryOf("pacman"));
        g->playSelectedGame();
        QTRY_COMPARE_WITH_TIMEOUT(box.messages.size(), 1, 10000);
        QVERIFY2(box.messages[0].contains("Fatal error: Required files are missing, the machine cannot be run.")
                     && box.messages[0].contains("pacman.1 NOT FOUND") && box.messages[0].contains("status 2"),
                 qPrintable(box.messages[0]));
        // Nothing of the run is left behind in the config folder.
        QCOMPARE(QDir(box.configDir()).entryList({"qnrun-*"}, QDir::Files), QStringList());
    }

    void howARunEndsDecidesTheBox_data()
    {
        QTest::addColumn<QString>("batch");
        QTest::addColumn<QString>("box"); // empty: no box
        QTest::newRow("ran well") << "true" << "";
        // A shell reports a process ended by signal n as status 128 + n. So 143 is SIGTERM (15)
        // and 137 is SIGKILL (9), ends that come from outside and show no box, while 139 in a
        // later row is SIGSEGV (11), a crash that does.
        QTest::newRow("ended by the user (terminate)") << "exit 143" << "";
        QTest::newRow("killed") << "exit 137" << "";
        // Here a real signal ends an inner shell instead of a made-up exit status. The outer shell
        // sees 129 for HUP (1) and 130 for INT (2).
        QTest::newRow("hung up") << "sh -c 'kill -HUP $$'" << "";
        QTest::newRow("interrupted") << "sh -c 'kill -INT $$'" << "";
        QTest::newRow("crashed") << "exit 139" << "status 139";
        QTest::newRow("failed with words") << "echo 'Error: unknown option: -notb' >&2; exit 6"
                                           << "Error: unknown option: -notb";
        // 127 is the status a shell gives when it cannot find the command, so this row covers an
        // emulator that is no longer where it was.
        QTest::newRow("not found") << "/no/such/mame pong" << "status 127";
        // Over 16 MiB of output: the words before it or after it are shown.
        QTest::newRow("words, then a flood")
            << "echo 'Fatal error: words first' >&2; yes noise | head -c 18000000 >&2; exit 3"
            << "Fatal error: words first";
        QTest::newRow("a flood, then words")
            << "yes noise | head -c 18000000 >&2; echo 'Error: words last' >&2; exit 3" << "Error: words last";
    }

    // The fetched "box" is the text expected in the message box, which is why the Sandbox has
    // another name here.
    void howARunEndsDecidesTheBox()
    {
        QFETCH(QString, batch);
        QFETCH(QString, box);
        Sandbox sandbox;
        sandbox.runBatch(batch);
        // The messages may be counted only once no run is pending. Counted earlier, a row that
        // expects no box would pass before the run had ended.
        QTRY_COMPARE_WITH_TIMEOUT(sandbox.session().runner().pendingRuns(), 0, 10000);
        QCOMPARE(sandbox.messages.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(sandbox.messages[0].contains(box), qPrintable(sandbox.messages[0]));
    }

    // The rows fail at different points: the exit status, the XML itself, a signal, an early end,
    // an empty list and the two size limits. "cause" is the refresh's own explanation and "words"
    // is what the emulator wrote to its error output.
    void aFailedRefreshKeepsTheList_data()
    {
        QTest::addColumn<QByteArray>("listBody");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("words");
        QTest::newRow("non-zero exit")
            << QByteArray("printf '<mame><machine name=\"a\"/>'; echo 'Fatal error: out of memory' >&2; exit 3")
            << "ended with status 3" << "Fatal error: out of memory";
        // The end tag does not match the open machine, so this is wrong XML. The row "truncated
        // with a good exit" stops at the same open machine without any end tag and with status 0,
        // so only the missing rest gives it away.
        QTest::newRow("malformed XML") << QByteArray("printf '<mame><machine name=\"a\"></mame>'")
                                       << "malformed" << "";
        // The script kills itself, so it ends by a signal and there is no exit status to report;
        // the cause is worded differently from the first row's for that reason.
        QTest::newRow("killed mid-way")
            << QByteArray("printf '<mame><machine name=\"a\">'; echo 'Segmentation fault' >&2; kill -9 $$")
            << "stopped before it had listed every game" << "Segmentation fault";
        QTest::newRow("truncated with a good exit") << QByteArray("printf '<mame><machine name=\"a\">'")
                                                    << "ends early" << "";
        QTest::newRow("no games") << QByteArray("printf '<mame></mame>'") << "listed no games" << "";
        // An emulator that writes without end is stopped at the limit, with
        // whatever its script started.
        QTest::newRow("machines without end")
            << QByteArray("awk 'BEGIN { printf \"<mame>\"; for (i = 0; ; i++) printf \"<machine name=\\\"m%d\\\"/>\", i }'")
            << "more than 200,000 machines" << "";
        // The name is complete but the next attribute's quote never closes: tr removes the line
        // ends, leaving one endless run of the letter f. No machine is ever finished, so the limit
        // on their number cannot stop this one and the limit on length has to.
        QTest::newRow("an attribute without end")
            << QByteArray("printf '<mame><machine name=\"a\" sourcefile=\"'; yes f | tr -d '\\n'")
            << "longer than 1 MiB" << "";
    }

    void aFailedRefreshKeepsTheList()
    {
        QFETCH(QByteArray, listBody);
        QFETCH(QString, cause);
        QFETCH(QString, words);
        Sandbox box;
        const QString emu = refreshedStandin(box);
        // The bytes are taken after a good refresh and before the emulator is swapped. The script
        // below takes the same path, so the failed refresh aims at this very stored file.
        const QByteArray stored = readFile(CatalogueStore::pathFor(emu + "/mame"));

        scriptEmulator(emu, listBody);
        box.updateGameList();
        QCOMPARE(box.messages.size(), 1);
        const QString &text = box.messages[0];
        QVERIFY2(text.startsWith("The game list could not be updated: ") && text.contains(cause)
                     && text.contains(words) && text.endsWith("The previous game list is kept."),
                 qPrintable(text));
        // The list must survive in all three places: the stored file byte for byte, the session
        // and the open window.
        QCOMPARE(readFile(CatalogueStore::pathFor(emu + "/mame")), stored);
        QCOMPARE(box.session().gameCount(), 4);
        QCOMPARE(box.existingGames()->model()->rowCount(), 4);
    }

    void cancelEndsTheEmulator_data()
    {
        QTest::addColumn<bool>("inChild");
        QTest::newRow("the emulator hangs") << false;
        // A wrapper script that runs the emulator without exec: the child
        // holds the list's pipe, and must end with the wrapper.
        QTest::newRow("a child of the emulator hangs") << true;
    }

    void cancelEndsTheEmulator()
    {
        QFETCH(bool, inChild);
        Sandbox box;
        const QString emu = box.path("emu");
        const QByteArray pid = startSlowRefresh(box, emu, inChild);
        QVERIFY(!pid.isEmpty());
        box.mainWindow()->refreshRunner()->job()->cancel();
        // The job is gone once the refresh is over, so waiting for a null pointer waits for the
        // cancelled refresh to be wound up, not just for the request to be made.
        QTRY_VERIFY(!box.mainWindow()->refreshRunner()->job());
        // Ended and reaped: no process, not even a zombie.
        QTRY_VERIFY(!QFile::exists("/proc/" + pid));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains("cancelled"));
        // No refresh had succeeded before, so a stored list could only come from the partial
        // output, here a lone opening tag, and that must not be kept.
        QVERIFY(!CatalogueStore::exists(emu + "/mame"));
    }

    void aChildLeftHoldingTheOutputDoesNotHoldTheRefresh()
    {
        // A wrapper that leaves a process behind at every call, holding the
        // output it was given: the refresh ends when the emulator does.
        Sandbox box;
        const QString emu = box.path("emu");
        const QString pids = box.path("pids");
        QDir().mkpath(emu);
        // The background sleep inherits the script's output, so the pipe stays open for up to a
        // minute after the script has ended; a refresh that waited for the pipe to close would be
        // held as long. Each call appends one id to the file. An option the case does not match,
        // such as -showconfig, prints nothing and ends with status 0.
        writeFile(emu + "/mame", "#!/bin/sh\nsleep 60 & echo $! >> '" + pids.toUtf8() + "'\ncase \"$1\" in\n"
                                 "-version) printf '0.251 (script)' ;;\n"
                                 "-showusage) echo '-rompath   roms' ;;\n"
                                 "-listxml) printf '<mame><machine name=\"pong\"><description>Pong</description>"
                                 "</machine></mame>' ;;\nesac\n");
        QFile::setPermissions(emu + "/mame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        box.chooseEmulator(emu);
        box.updateGameList();
        const QList<QByteArray> left = readFile(pids).trimmed().split('\n');
        // The leftover processes are killed before the first check, because a failing QCOMPARE
        // leaves the function at once and would let them run on.
        for (const QByteArray &pid : left)
            ::kill(pid.toInt(), SIGKILL);
        QCOMPARE(left.size(), 4); // -version, -showusage, -showconfig, -listxml
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(box.session().gameCount(), 1);
        QVERIFY(box.session().hasCurrentCatalogue());
    }

    // The names are separated by plain blanks. Blanks inside a name are therefore written as
    // character references, which also keeps the XML parser from turning a tab or line end in an
    // attribute into a plain blank. The last row so holds four names, "pong" and three with a
    // blank, tab or line end, and one is kept.
    void namesTheEmulatorCannotBeGivenAreLeftOutAndSaid_data()
    {
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("box");
        QTest::newRow("all plain") << QByteArray("pong puckman") << 2 << "";
        // A machine name is passed to the emulator as an argument, so one with a leading dash
        // would be taken for an option. This row also checks the singular wording, the next one
        // the plural.
        QTest::newRow("one read as an option")
            << QByteArray("pong -verifyroms") << 1
            << "1 machine with a name the emulator cannot be given was left out.";
        QTest::newRow("blanks and line ends")
            << QByteArray("pong a&#32;b a&#9;b c&#13;&#10;d") << 1
            << "3 machines with names the emulator cannot be given were left out.";
    }

    void namesTheEmulatorCannotBeGivenAreLeftOutAndSaid()
    {
        QFETCH(QByteArray, names);
        QFETCH(int, kept);
        QFETCH(QString, box);
        Sandbox sandbox;
        const QString emu = sandbox.path("emu");
        QByteArray list = "<mame>";
        for (const QByteArray &name : names.split(' '))
            list += "<machine name=\"" + name + "\"><description>" + name + "</description></machine>";
        // The list goes through a file and cat, so neither the shell nor printf gets to interpret
        // the names.
        writeFile(sandbox.path("list.xml"), list + "</mame>");
        scriptEmulator(emu, "cat '" + sandbox.path("list.xml").toUtf8() + "'");
        sandbox.chooseEmulator(emu);
        sandbox.updateGameList();
        QCOMPARE(sandbox.messages, box.isEmpty() ? QStringList() : QStringList{box});
        QCOMPARE(sandbox.session().gameCount(), kept);
        // Reading the stored file back shows that the names were dropped before the list was
        // saved; a filter in the session alone would let them return at the next start.
        const CatalogueStore::Loaded stored = CatalogueStore::load(emu + "/mame");
        QVERIFY(stored.catalogue);
        QCOMPARE(stored.catalogue->machines.count(), kept);
        for (int i = 0; i < kept; ++i)
            QVERIFY(MachineTable::isPlainName(stored.catalogue->machines.name(i)));
    }

    // Closing the window must end the emulator's process just as Cancel does, but silently: a
    // cancelled refresh leaves one message, this one none.
    void closingTheDirectoriesWindowEndsTheRefresh()
    {
        Sandbox box;
        const QString emu = box.path("emu");
        const QByteArray pid = startSlowRefresh(box, emu);
        QVERIFY(!pid.isEmpty());
        box.directories()->subWindow()->close(); // its close box
        QTRY_VERIFY(!box.mainWindow()->directoriesWindow());
        QTRY_VERIFY(!QFile::exists("/proc/" + pid));
        QVERIFY(!box.mainWindow()->findChild<QWidget *>("refreshProgress"));
        QCOMPARE(box.messages, QStringList());
    }

    void startUpLoadsTheStoredListAndSaysWhenTheEmulatorChanged()
    {
        Sandbox box;
        const QString emu = refreshedStandin(box);
        // The settings are written here by hand so that the start after restart() finds the
        // emulator's folder; the refresh itself does not write them.
        QVERIFY(Platform::ensureConfigDir(nullptr));
        QVERIFY(SettingsFile::write(Platform::settingsFile(), box.session().folders()).isEmpty());

        // The unchanged round has to come first, since the emulator stays changed once its file
        // has grown. The stored list loads in both rounds, and only the note tells them apart.
        for (bool changed : {false, true}) {
            box.restart();
            if (changed) // a new emulator build: another size
                writeFile(emu + "/mame", readFile(emu + "/mame") + "more");
            box.mainWindow()->start();
            QCOMPARE(box.messages, QStringList());
            QCOMPARE(box.session().gameCount(), 4);
            QVERIFY(box.session().hasCurrentCatalogue());
            GamesWindow *g = box.existingGames();
            QVERIFY(g);
            // isVisibleTo asks whether the note would show if the games window did, so the answer
            // does not depend on that window being on screen.
            QCOMPARE(child<QLabel>(g, "emulatorChangedNote")->isVisibleTo(g), changed);
        }
    }

    void aStoredListChangedWhileShownKeepsShowing()
    {
        // Cut short in place, as truncate or a copy over it leaves the file,
        // while the list shows: scrolling it reads nothing from the file.
        Sandbox box;
        box.mainWindow()->show();
        const QString emu = refreshedStandin(box);
        QVERIFY(box.mainWindow()->loadGameList()); // from the stored file, as at start-up
        // Had the list kept the file mapped into memory, touching a page beyond its new end would
        // kill the program with a bus error. Everything shown must therefore be held apart from
        // the file.
        QVERIFY(QFile::resize(CatalogueStore::pathFor(emu + "/mame"), 0));
        auto *list = child<QTreeView>(box.existingGames(), "gameList");
        // Scrolling and then grabbing makes the view paint its last rows now, so their texts are
        // fetched after the file was cut.
        list->scrollToBottom();
        list->grab();
        const GameListModel *model = box.existingGames()->model();
        QCOMPARE(model->rowCount(), games.size());
        for (int row = 0; row < model->rowCount(); ++row)
            QVERIFY(!model->index(row, 0).data().toString().isEmpty());
        QCOMPARE(box.messages, QStringList());
    }

    void aDamagedStoredListIsReportedAndNothingIsLost()
    {
        Sandbox box;
        // This folder holds lists of the old kind, so there is a good list to show before a stored
        // one exists.
        const QString emu = box.emulatorFolder(generatedGames(5));
        box.session().setFolder(Folders::Emulator, emu);
        QVERIFY(box.mainWindow()->loadGameList()); // the old lists: 5 games
        QVERIFY(CatalogueStore::ensureCacheDir(nullptr));
        const QString stored = CatalogueStore::pathFor(emu + "/mame");
        writeFile(stored, "QNCAT\x01\r\n garbage");
        // A stored file takes precedence over the old lists beside the emulator: when it cannot be
        // read, loading fails and does not fall back on them. The five games already loaded stay,
        // and the damaged file is left as it was.
        QVERIFY(!box.mainWindow()->loadGameList());
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].contains("cannot be read") && box.messages[0].contains("Update Game List"),
                 qPrintable(box.messages[0]));
        QCOMPARE(box.session().gameCount(), 5);
        QCOMPARE(readFile(stored), QByteArray("QNCAT\x01\r\n garbage"));
    }

    // The search tries name.png in the folder first, then name/0000.png. With pong only the second
    // exists. With puckman both do, and the first wins. pacman has neither, and its parent
    // puckman's picture is not used in its place.
    void snapshotsWhereTodaysEmulatorSavesThem()
    {
        Sandbox box;
        const QString emu = refreshedStandin(box);
        const QString snaps = box.path("snap");
        QDir().mkpath(snaps + "/pong");
        QDir().mkpath(snaps + "/puckman");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(snaps + "/pong/0000.png"));
        QVERIFY(image.save(snaps + "/puckman.png"));
        QVERIFY(image.save(snaps + "/puckman/0000.png"));
        box.session().setFolder(Folders::Snapshots, snaps);
        GamesWindow *g = box.existingGames();
        const QLineEdit *shown = child<QLineEdit>(g, "snapshotPath");
        g->selectEntry(box.entryOf("pong"));
        QCOMPARE(shown->text(), snaps + "/pong/0000.png");
        g->selectEntry(box.entryOf("puckman")); // <name>.png comes first
        QCOMPARE(shown->text(), snaps + "/puckman.png");
        g->selectEntry(box.entryOf("pacman"));
        QCOMPARE(shown->text(), snaps + "/pacman.png"); // neither: the placeholder

        // With the snapshot box empty, where the emulator itself saves them
        // (its snapshot_directory, "snap" beside it).
        QDir().mkpath(emu + "/snap/pong");
        savePng(emu + "/snap/pong/0000.png", Qt::red);
        box.session().setFolder(Folders::Snapshots, QString());
        g->selectEntry(box.entryOf("pong"));
        QCOMPARE(shown->text(), emu + "/snap/pong/0000.png");
        // The path alone would not prove that the picture was loaded; its colour does.
        QCOMPARE(box.shownColour(), QColor(Qt::red));
    }

    void oldRefreshThatFailsKeepsTheListsAndSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("listBody");
        QTest::addColumn<QString>("words");
        QTest::newRow("emulator fails") << QByteArray("echo 'Error: cannot open the driver list' >&2; exit 3")
                                        << "Error: cannot open the driver list";
        // A good exit status is not enough: a list command that succeeds without writing anything
        // counts as a failure too.
        QTest::newRow("emulator writes nothing") << QByteArray("exit 0") << "empty list";
    }

    void oldRefreshThatFailsKeepsTheListsAndSaysWhy()
    {
        QFETCH(QByteArray, listBody);
        QFETCH(QString, words);
        Sandbox box;
        const QString emu = box.emulatorFolder(generatedGames(3));
        const QByteArray gamesBefore = readFile(emu + "/games.txt");
        // An old emulator: no version answer, and its list commands run listBody.
        writeFile(emu + "/mame", "#!/bin/sh\ncase \"$1\" in\n-listfull|-listgames) " + listBody
                                     + " ;;\n*) exit 2 ;;\nesac\n");
        QFile::setPermissions(emu + "/mame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        box.chooseEmulator(emu);
        box.directories()->updateGameList();
        QTRY_COMPARE_WITH_TIMEOUT(box.messages.size(), 1, 15000);
        QVERIFY2(box.messages[0].startsWith("The game list could not be updated") && box.messages[0].contains(words),
                 qPrintable(box.messages[0]));
        QCOMPARE(readFile(emu + "/games.txt"), gamesBefore);
        // Loading again shows that the old lists are still usable as well as unchanged.
        box.directories()->loadGameList();
        QCOMPARE(box.session().gameCount(), 3);
    }

    void startUpRemovesWhatEndedRunsOfEarlierSessionsLeft_data()
    {
        QTest::addColumn<bool>("alive"); // the Quarnel that started the runs
        QTest::newRow("its Quarnel has ended") << false;
        QTest::newRow("its Quarnel still runs") << true;
    }
    void startUpRemovesWhatEndedRunsOfEarlierSessionsLeft()
    {
        QFETCH(bool, alive);
        Sandbox box;
        QVERIFY(Platform::ensureConfigDir(nullptr));
        const QString dir = box.configDir();
        // Another Quarnel's pid: a process that still runs, or one that ended.
        QProcess other;
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        const qint64 pid = other.processId();
        // The guard runs on every way out, including a failed check, so the sleep is never left
        // behind. Killing it again after it has ended does nothing.
        auto end = qScopeGuard([&] {
            other.kill();
            other.waitForFinished();
        });
        if (!alive) {
            other.kill();
            // Waiting also reaps the process. Until then it would linger as a zombie that still
            // holds its pid and could pass for a running one.
            QVERIFY(other.waitForFinished());
        }
        // Run 1 has a status file and so has ended; run 2 has only its error output. With the
        // owner alive all three files stay. With it gone, the two of run 1 are removed and
        // names[2] remains. The names are in alphabetical order because the directory listing they
        // are compared with is sorted that way.
        const QStringList names{QStringLiteral("qnrun-%1-1.err").arg(pid), QStringLiteral("qnrun-%1-1.status").arg(pid),
                                QStringLiteral("qnrun-%1-2.err").arg(pid)};
        for (const QString &name : names)
            writeFile(dir + "/" + name, "2\n");
        box.mainWindow()->start();
        // A run still going (no status yet) keeps its error output.
        QCOMPARE(QDir(dir).entryList({"qnrun-*"}, QDir::Files), alive ? names : QStringList{names[2]});
    }

    // Debian puts the emulator in /usr/games, which root's PATH lacks; the
    // test's own folder stands in for it.
    // At the first start the new list arrives behind the Directories window,
    // whose Save alone writes the settings file.
    void theFirstListArrivesBehindTheDirectoriesWindow()
    {
        Sandbox box;
        box.mainWindow()->show();
        box.mainWindow()->start();
        QCOMPARE(box.messages.size(), 1); // the first-run message
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        installCurrentStandin(emu, games, flags);
        box.chooseEmulator(emu);
        box.updateGameList();
        QVERIFY(box.existingGames() && box.existingGames()->subWindow()->isVisible());
        QCOMPARE(box.session().gameCount(), 4);
        QMdiSubWindow *directories = box.directories()->subWindow();
        QVERIFY(directories->isVisible());
        QMdiArea *area = directories->mdiArea();
        // In stacking order the last entry is the topmost window, so this checks that the games
        // window did not open in front; the next line checks that it did not take the focus
        // either.
        QCOMPARE(area->subWindowList(QMdiArea::StackingOrder).constLast(), directories);
        QCOMPARE(area->activeSubWindow(), directories);
        QVERIFY(!QFile::exists(Platform::settingsFile())); // stored only by Save
        auto *save = child<QPushButton>(box.directories(), "saveButton");
        QVERIFY(save->isVisible());
        // Clicking the real button covers the path from the window to the file, which did not
        // exist until now.
        save->click();
        QCOMPARE(SettingsFile::read(Platform::settingsFile()).paths.emulator, emu);
    }

    // The rows cover each mix of the two places an emulator can be in. When it is in both, the
    // PATH must win.
    void firstRunOffersTheEmulatorFound_data()
    {
        QTest::addColumn<bool>("onPath");
        QTest::addColumn<bool>("inOtherFolder");
        QTest::addColumn<QString>("offered"); // "path", "other" or nothing
        QTest::newRow("on the PATH") << true << false << "path";
        QTest::newRow("only in the other folder") << false << true << "other";
        QTest::newRow("in both: the PATH first") << true << true << "path";
        QTest::newRow("nowhere: the box stays empty") << false << false << "";
    }
    void firstRunOffersTheEmulatorFound()
    {
        QFETCH(bool, onPath);
        QFETCH(bool, inOtherFolder);
        QFETCH(QString, offered);
        Sandbox box;
        const QString bin = box.path("bin");
        const QString other = box.path("games");
        QDir().mkpath(bin);
        QDir().mkpath(other);
        if (onPath)
            installStandin(bin, games);
        if (inOtherFolder)
            installStandin(other, games);
        // The PATH holds the test's folder alone, so an emulator installed on
        // this machine is not found instead.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toLocal8Bit());
        Platform::setEmulatorFoldersForTesting({other});
        // The PATH and the folder list belong to the whole process, so they are put back even when
        // a check fails; otherwise later tests would search the wrong places and fail to find
        // programs such as sleep.
        auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            Platform::setEmulatorFoldersForTesting({});
        });
        box.mainWindow()->start();
        const QString expected = offered == "path" ? bin : offered == "other" ? other : QString();
        QCOMPARE(child<QLineEdit>(box.directories(), "emulatorFolderEdit")->text(), expected);
        // The folder offered is in use by the session at once, not just shown in the box, even
        // though nothing has been saved.
        QCOMPARE(box.session().folders().emulator, expected);
        QVERIFY(!QFile::exists(Platform::settingsFile())); // stored only by Save
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included below it for the test to link.
QTEST_MAIN(TestCurrent)
#include "tst_current.moc"
