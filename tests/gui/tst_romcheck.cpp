// Check ROMs from the user's side, through the stand-in and small emulator
// scripts. The reading of the emulator's -verifyroms output is tested in the
// core's tst_romverdicts.
#include "Packs.h"
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/MachineTable.h"
#include "core/emulator/RomCheckJob.h"
#include "core/settings/Folders.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/DetailsPane.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/MachinePane.h"
#include "gui/games/RomCheckRunner.h"
#include "gui/games/VerdictMark.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>

#include <signal.h>

using Result = MachineInfo::RomCheck;

namespace {

const QList<FixtureGame> games = {
    {"puckman", "1980", "Namco", "Puck Man (Japan set 1)"},
    {"pacman", "1980", "Namco (Midway license)", "Pac-Man (Midway)"},
    {"galaga", "1981", "Namco", "Galaga (Namco rev. B)"},
    {"dkong", "1981", "Nintendo", "Donkey Kong (US set 1)"},
    {"pong", "1972", "Atari", "Pong (Rev E) [TTL]"},
};
// One of each: good, a good clone, bad, missing, and a machine with no ROMs.
const QHash<QString, QString> flags = {
    {"pacman", "clone=puckman"}, {"galaga", "bad"}, {"dkong", "missing"}, {"pong", "norom"}};
// The emulator's verdicts, in the audit's words.
const QHash<QString, QString> marks = {
    {"puckman", "good"}, {"pacman", "good"}, {"galaga", "bad"}, {"dkong", "not found"}, {"pong", "needs nothing"}};

// Today's emulator with these games, refreshed and shown.
QString currentEmulator(Sandbox &box)
{
    box.mainWindow()->show(); // buttons take clicks only when shown
    return box.refreshedCurrentStandin(games, flags);
}

QPushButton *checkRomsButton(Sandbox &box)
{
    return child<QPushButton>(box.existingGames(), "checkRomsButton");
}

RomCheckRunner *romCheck(Sandbox &box)
{
    return box.mainWindow()->romCheckRunner();
}

// Games → Check ROMs with the Emulator.
QAction *checkWithEmulator(Sandbox &box)
{
    return child<QAction>(box.mainWindow(), "checkRomsWithEmulatorAction");
}

// The emulator's check as a person starts it, then wait until it has ended.
void checkRoms(Sandbox &box)
{
    QTRY_VERIFY(checkRomsButton(box)->isEnabled()); // the window follows a new list once it is loaded
    QVERIFY(checkWithEmulator(box)->isEnabled());
    checkWithEmulator(box)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!romCheck(box)->job(), 20000);
}

// What the list's ROMs column shows, by game name.
QHash<QString, QString> shownMarks(Sandbox &box)
{
    QHash<QString, QString> shown;
    const GameListModel *model = box.existingGames()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown.insert(box.session().games().gameName(row + 1),
                     model->index(row, int(GameListModel::Column::Roms)).data(Qt::ToolTipRole).toString());
    return shown;
}

// The colour of the mark beside a game's verdict; invalid without one.
QColor markColour(Sandbox &box, const QString &name)
{
    const QModelIndex cell = box.existingGames()->model()->index(box.entryOf(name) - 1, int(GameListModel::Column::Roms));
    const QIcon mark = cell.data(Qt::DecorationRole).value<QIcon>();
    return mark.isNull() ? QColor() : mark.pixmap(24).toImage().pixelColor(12, 12);
}

// Sets of the fixture's games in a ROM folder of their own: puckman and
// dkong good, galaga's file cut short, nothing of pacman's own.
QString someSets(Sandbox &box)
{
    const QString roms = box.path("my roms");
    QDir().mkpath(roms + "/dkong");
    makeZip(roms + "/puckman.zip", {{"puckman.1", forged(4096, 0)}});
    writeFile(roms + "/dkong/dkong.1", forged(4096, 0));
    makeZip(roms + "/galaga.zip", {{"galaga.1", forged(4000, 0)}});
    return roms;
}

// The audit of someSets(), in the column's words.
const QHash<QString, QString> audited{{"puckman", "good"}, {"pacman", "not found"}, {"galaga", "bad"},
                                      {"dkong", "good"}, {"pong", "needs nothing"}};

QHash<QString, Result> storedMarks(const QString &program)
{
    QHash<QString, Result> stored;
    const CatalogueStore::Loaded loaded = CatalogueStore::load(program);
    if (loaded.catalogue) {
        const MachineTable &machines = loaded.catalogue->machines;
        for (int i = 0; i < machines.count(); ++i)
            stored.insert(machines.name(i).toString(), machines.romCheck(i));
    }
    return stored;
}

// The emulator turned into a script that answers -verifyroms with body;
// the catalogue already loaded stays.
void verifyScript(const QString &folder, const QByteArray &body)
{
    writeFile(folder + "/mame", "#!/bin/sh\ncase \"$1\" in\n-verifyroms) " + body
                                    + " ;;\n*) echo \"Error: unknown option: $1\" >&2; exit 6 ;;\nesac\n");
    QFile::setPermissions(folder + "/mame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class TestRomCheck : public QObject
{
    Q_OBJECT

private slots:
    void aCheckMarksEveryGameAndTheMarksSurviveARestart()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        GamesWindow *g = box.existingGames();
        QCOMPARE(g->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("ROMs"));
        for (const QString &mark : shownMarks(box))
            QCOMPARE(mark, QString()); // unchecked
        // Sorted by the ROMs column before the check: the new marks reorder it.
        g->sortBy(3, Qt::AscendingOrder);

        checkRoms(box);
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(shownMarks(box), marks);
        QCOMPARE(storedMarks(emu + "/mame"),
                 (QHash<QString, Result>{{"puckman", Result::Good}, {"pacman", Result::Good},
                                         {"galaga", Result::Incomplete}, {"dkong", Result::Missing},
                                         {"pong", Result::Good}}));
        QVERIFY(!box.mainWindow()->findChild<QProgressDialog *>("romCheckProgress"));

        // Good first, not found last (the column says it short, the tip whole).
        QCOMPARE(g->proxy()->index(0, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("good"));
        QCOMPARE(g->proxy()->index(4, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("not found"));
        QCOMPARE(g->proxy()->index(4, 3).data().toString(), QStringLiteral("missing"));
        // With the audit's marks in the audit's colours.
        for (auto it = marks.cbegin(); it != marks.cend(); ++it) {
            const auto summary = it.value() == u"good" ? SetVerdict::Summary::Good
                                 : it.value() == u"bad" ? SetVerdict::Summary::Bad
                                 : it.value() == u"not found" ? SetVerdict::Summary::NotFound
                                                              : SetVerdict::Summary::NeedsNothing;
            QCOMPARE(markColour(box, it.key()), VerdictMark::colour(summary));
        }
        // Details say whose verdict it is; the emulator's names no files.
        g->selectEntry(box.entryOf("galaga"));
        g->machinePane()->setCurrentIndex(1);
        QTextBrowser *details = g->machinePane()->details();
        QTRY_VERIFY2(details->toPlainText().contains("ROMs: bad, by the emulator's check (Check ROMs names the files)"),
                     qPrintable(details->toPlainText()));

        // A person reads the mark through the accessibility interface too.
        const int galaga = g->proxy()->indexOfEntry(box.entryOf("galaga")).row();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(child<QTreeView>(g, "gameList"));
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface *cell = list->tableInterface()->cellAt(galaga, 3);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("bad"));

        // A new start loads the marks with the stored list.
        box.restart();
        box.chooseEmulator(emu);
        QVERIFY(box.mainWindow()->loadGameList());
        QCOMPARE(shownMarks(box), marks);
    }

    void theRomFolderGoesToTheEmulatorAsOneArgument()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        const QString roms = box.path("my 'roms'; $x");
        QDir().mkpath(roms);
        box.session().setFolder(Folders::Roms, roms);
        const QString args = box.path("args");
        verifyScript(emu, "printf '%s\\n' \"$@\" > '" + args.toUtf8()
                              + "'; echo 'romset puckman is good'; echo '1 romsets found, 1 were OK.'");
        checkRoms(box);
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(readFile(args), "-verifyroms\n-rompath\n" + roms.toUtf8() + "\n");
        QCOMPARE(shownMarks(box).value("puckman"), QStringLiteral("good"));
        QCOMPARE(shownMarks(box).value("galaga"), QStringLiteral("not found"));
    }

    void aCheckThatFailsKeepsTheMarks_data()
    {
        QTest::addColumn<QByteArray>("body"); // empty: the emulator is gone
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("words");
        QTest::newRow("cannot start") << QByteArray() << "could not be started" << "";
        QTest::newRow("fails")
            << QByteArray("echo 'romset galaga is good'; echo 'Fatal error: cannot open the ROM folder' >&2; exit 3")
            << "ended with status 3" << "Fatal error: cannot open the ROM folder";
        QTest::newRow("crashes")
            << QByteArray("echo 'romset galaga is good'; echo 'Segmentation fault' >&2; kill -9 $$")
            << "stopped before it had checked every set" << "Segmentation fault";
        QTest::newRow("ends without its summary")
            << QByteArray("echo 'romset galaga is good'") << "without finishing its check" << "";
        QTest::newRow("knows no check")
            << QByteArray("echo 'Error: unknown option: -verifyroms' >&2; exit 6") << "ended with status 6"
            << "Error: unknown option: -verifyroms";
    }

    void aCheckThatFailsKeepsTheMarks()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, cause);
        QFETCH(QString, words);
        Sandbox box;
        const QString emu = currentEmulator(box);
        checkRoms(box);
        const QByteArray stored = readFile(CatalogueStore::pathFor(emu + "/mame"));

        if (body.isEmpty())
            QVERIFY(QFile::remove(emu + "/mame"));
        else
            verifyScript(emu, body);
        checkRoms(box);
        QCOMPARE(box.messages.size(), 1);
        const QString &text = box.messages[0];
        QVERIFY2(text.startsWith("The ROMs could not be checked: ") && text.contains(cause) && text.contains(words)
                     && text.endsWith("The previous marks are kept."),
                 qPrintable(text));
        QCOMPARE(shownMarks(box), marks);
        QCOMPARE(readFile(CatalogueStore::pathFor(emu + "/mame")), stored);
    }

    void cancelEndsTheEmulator_data()
    {
        QTest::addColumn<bool>("inChild");
        QTest::newRow("the emulator hangs") << false;
        // A wrapper script that runs the emulator without exec.
        QTest::newRow("a child of the emulator hangs") << true;
    }

    void cancelEndsTheEmulator()
    {
        QFETCH(bool, inChild);
        Sandbox box;
        const QString emu = currentEmulator(box);
        checkRoms(box);
        const QString pidFile = box.path("pid");
        // Reports one set, then hangs.
        verifyScript(emu, inChild ? "echo 'romset galaga is good'; sh -c \"echo \\$\\$ > '" + pidFile.toUtf8()
                                        + "'; exec sleep 60\""
                                  : "echo 'romset galaga is good'; echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 60");
        checkWithEmulator(box)->trigger();
        QVERIFY(waitForFile(pidFile));
        auto *progress = box.mainWindow()->findChild<QProgressDialog *>("romCheckProgress");
        QVERIFY(progress);
        QCOMPARE(progress->maximum(), 5);
        QTRY_COMPARE(progress->labelText(), QStringLiteral("Sets checked so far: %1").arg(box.entryOf("galaga")));

        QPushButton *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel && cancel->text() == QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!romCheck(box)->job());
        const QByteArray pid = readFile(pidFile).trimmed();
        QTRY_VERIFY(!QFile::exists("/proc/" + pid)); // ended and reaped
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].contains("cancelled"), qPrintable(box.messages[0]));
        QCOMPARE(shownMarks(box), marks); // galaga stays bad
    }

    void aChildLeftHoldingTheOutputDoesNotHoldTheCheck()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        // A wrapper that leaves a process holding the output, then runs the emulator.
        QVERIFY(QFile::rename(emu + "/mame", emu + "/mame.real"));
        const QString pidFile = box.path("pid");
        writeFile(emu + "/mame", "#!/bin/sh\nsleep 60 & echo $! > '" + pidFile.toUtf8() + "'\nexec \"$0.real\" \"$@\"\n");
        QFile::setPermissions(emu + "/mame", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        checkRoms(box);
        ::kill(readFile(pidFile).trimmed().toInt(), SIGKILL);
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(shownMarks(box), marks);
    }

    void onlyTodaysEmulatorCanCheck()
    {
        Sandbox box;
        const QString emu = box.emulatorFolder(games);
        installStandin(emu, games);
        MainWindow *window = box.mainWindow();
        window->show();
        box.chooseEmulator(emu);
        QVERIFY(window->loadGameList()); // the old lists
        GamesWindow *g = box.existingGames();
        QPushButton *button = checkRomsButton(box);
        QTreeView *list = child<QTreeView>(g, "gameList");
        QAction *menu = child<QAction>(window, "checkRomsAction");
        QTRY_VERIFY(!button->isEnabled());
        QVERIFY(button->isVisibleTo(g));
        QVERIFY(list->header()->isSectionHidden(3)); // nothing to show there
        QVERIFY(!menu->isEnabled());
        QVERIFY(!checkWithEmulator(box)->isEnabled());
        QCOMPARE(menu->text(), QStringLiteral("Check ROMs"));
        QCOMPARE(checkWithEmulator(box)->text(), QStringLiteral("Check ROMs with the Emulator"));
        QVERIFY(child<QMenu>(window, "gamesMenu")->actions().contains(menu));
        QCOMPARE(button->accessibleName(), QStringLiteral("Check ROMs"));
        QCOMPARE(button->text(), QStringLiteral("Check ROMs"));
        romCheck(box)->start();
        QVERIFY(!romCheck(box)->job());

        installCurrentStandin(emu, games, flags);
        box.updateGameList();
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(menu->isEnabled());
        // With it comes the ROMs column, inside the list's width.
        QHeaderView *header = list->header();
        QVERIFY(!header->isSectionHidden(3));
        QVERIFY2(header->sectionPosition(3) + header->sectionSize(3) <= list->viewport()->width(),
                 qPrintable(QString::number(header->sectionPosition(3) + header->sectionSize(3))));
        checkWithEmulator(box)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!romCheck(box)->job(), 20000);
        QCOMPARE(shownMarks(box), marks);
    }

    // Check ROMs is Quarnel's own audit of the folders: each game's verdict
    // with its mark, a summary line, and Available only by the verdicts; a
    // set dropped in is seen by the next audit.
    void checkRomsAuditsTheFoldersItself()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        verifyScript(emu, "exit 1"); // the emulator's check is not asked
        const QString roms = someSets(box);
        box.session().setFolder(Folders::Roms, roms);
        QLabel *status = child<QLabel>(box.existingGames(), "extrasStatus");

        QTRY_VERIFY(checkRomsButton(box)->isEnabled());
        QTest::mouseClick(checkRomsButton(box), Qt::LeftButton);
        QTRY_VERIFY2(status->toolTip().startsWith("2 good, 0 best available, 1 bad, 1 not found, 1 needs nothing, "),
                     qPrintable(status->toolTip()));
        QVERIFY(!romCheck(box)->job());
        // (The stand-in gives every file one CRC, so pacman's own file would
        // pass for its parent's: its set is not there.)
        QCOMPARE(shownMarks(box), audited);
        const GameListModel *model = box.existingGames()->model();
        const int roms_ = int(GameListModel::Column::Roms);
        QVERIFY(!model->index(box.entryOf("galaga") - 1, roms_).data(Qt::DecorationRole).isNull());
        QVERIFY(model->index(box.entryOf("puckman") - 1, roms_).data(Qt::DecorationRole).isValid());
        // Beside the mark a short word, whole at the window's first size; the tip has the full words.
        const QHash<QString, QString> words{{"pacman", "missing"}, {"pong", "no ROMs"}, {"galaga", "bad"}};
        QTreeView *list = child<QTreeView>(box.existingGames(), "gameList");
        for (auto it = words.cbegin(); it != words.cend(); ++it) {
            const QModelIndex cell = model->index(box.entryOf(it.key()) - 1, roms_);
            QCOMPARE(cell.data().toString(), it.value());
            QVERIFY(list->columnWidth(roms_) >= list->fontMetrics().horizontalAdvance(it.value()) + 16 + 8);
        }
        // Details tell the verdict, each file that is not right and where it
        // was looked for, and the sets a clone needs.
        box.existingGames()->selectEntry(box.entryOf("galaga"));
        box.existingGames()->machinePane()->setCurrentIndex(1);
        QTextBrowser *details = box.existingGames()->machinePane()->details();
        QTRY_VERIFY2(details->toPlainText().contains("ROMs: bad, by Quarnel's audit\ngalaga.1: wrong size: expected 4096 bytes, found 4000, in "
                                                     + roms + "/galaga.zip\nLooked for in the sets galaga, in " + roms),
                     qPrintable(details->toPlainText()));
        box.existingGames()->selectEntry(box.entryOf("pacman"));
        QTRY_VERIFY2(details->toPlainText().contains("ROMs: not found, by Quarnel's audit\nNeeds the sets of: Puck Man (Japan set 1)\n"
                                                     "None of its own files is there\nLooked for in the sets pacman, puckman, in "
                                                     + roms),
                     qPrintable(details->toPlainText()));
        QVERIFY(details->toHtml().contains("machine:puckman"));
        // The emulator's marks stay in the store.
        QCOMPARE(storedMarks(box.session().emulatorProgram()).value("galaga"), Result::Unchecked);

        child<QAction>(box.existingGames(), "availableOnlyAction")->trigger();
        auto shownNames = [&box] {
            QStringList names;
            const GameListProxy *proxy = box.existingGames()->proxy();
            for (int row = 0; row < proxy->rowCount(); ++row)
                names << box.session().games().gameName(proxy->entryAt(proxy->index(row, 0)));
            names.sort();
            return names;
        };
        QCOMPARE(shownNames(), (QStringList{"dkong", "pong", "puckman"}));
        // A set mended: the next audit sees it, and Available only follows.
        makeZip(roms + "/galaga.zip", {{"galaga.1", forged(4096, 0)}});
        QTest::mouseClick(checkRomsButton(box), Qt::LeftButton);
        QTRY_VERIFY2(status->toolTip().startsWith("3 good, 0 best available, 0 bad, 1 not found, 1 needs nothing, "),
                     qPrintable(status->toolTip()));
        QCOMPARE(shownNames(), (QStringList{"dkong", "galaga", "pong", "puckman"}));
        // The emulator's own check, when asked, marks the games with the same
        // words and colours.
        verifyScript(emu, "echo 'romset galaga is bad'; echo 'romset dkong is best available'; "
                          "echo '2 romsets found, 1 were OK.'");
        checkRoms(box);
        QCOMPARE(shownMarks(box).value("galaga"), QStringLiteral("bad"));
        QCOMPARE(markColour(box, "galaga"), VerdictMark::colour(SetVerdict::Summary::Bad));
        QCOMPARE(shownMarks(box).value("dkong"), QStringLiteral("best available"));
        QCOMPARE(markColour(box, "dkong"), VerdictMark::colour(SetVerdict::Summary::BestAvailable));
        QVERIFY(box.messages.isEmpty());
    }

    // A new start shows the verdicts the last audit kept for the same list and
    // folders with the list, before any audit runs: never the emulator's older
    // words first, and an audit that finds the same moves no row.
    void theKeptVerdictsShowWithTheList()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        const QString roms = someSets(box);
        box.session().setFolder(Folders::Roms, roms);
        QLabel *status = child<QLabel>(box.existingGames(), "extrasStatus");
        QTRY_VERIFY(checkRomsButton(box)->isEnabled());
        QTest::mouseClick(checkRomsButton(box), Qt::LeftButton);
        QTRY_VERIFY(status->toolTip().startsWith("2 good, "));
        // The emulator's check, once, in the session before.
        verifyScript(emu, "echo 'romset galaga is good'; echo '1 romsets found, 1 were OK.'");
        checkRoms(box);
        QCOMPARE(shownMarks(box).value("galaga"), QStringLiteral("good"));

        box.restart();
        box.session().setFolder(Folders::Roms, roms);
        box.chooseEmulator(emu);
        QVERIFY(box.mainWindow()->loadGameList());
        QVERIFY(!box.session().romAudit().isRunning());
        QCOMPARE(shownMarks(box), audited);
        QCOMPARE(markColour(box, "galaga"), VerdictMark::colour(SetVerdict::Summary::Bad));
        GamesWindow *g = box.existingGames();
        g->sortBy(3, Qt::AscendingOrder);
        const auto rows = [g, &box] {
            QStringList names;
            for (int row = 0; row < g->proxy()->rowCount(); ++row)
                names << box.session().games().gameName(g->proxy()->entryAt(g->proxy()->index(row, 0)));
            return names;
        };
        const QStringList before = rows();
        QSignalSpy ended(&box.session(), &Session::romAuditEnded);
        box.session().auditRoms();
        QVERIFY(ended.wait(20000));
        QCOMPARE(shownMarks(box), audited);
        QCOMPARE(rows(), before);

        // Other folders: their verdicts are not these.
        box.restart();
        box.session().setFolder(Folders::Roms, box.path("other roms"));
        box.chooseEmulator(emu);
        QVERIFY(box.mainWindow()->loadGameList());
        QCOMPARE(shownMarks(box).value("galaga"), QStringLiteral("good")); // the emulator's word
    }

    void aRomFolderThatIsNotThereIsSaidAndNothingRuns()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        checkRoms(box);
        const QString args = box.path("args");
        verifyScript(emu, "echo run > '" + args.toUtf8() + "'");
        box.session().setFolder(Folders::Roms, box.path("no such roms"));
        checkWithEmulator(box)->trigger();
        QVERIFY(!romCheck(box)->job());
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].contains(box.path("no such roms")) && box.messages[0].contains("does not exist"),
                 qPrintable(box.messages[0]));
        QVERIFY(!QFile::exists(args));
        QCOMPARE(shownMarks(box), marks);
    }
};

QTEST_MAIN(TestRomCheck)
#include "tst_romcheck.moc"
