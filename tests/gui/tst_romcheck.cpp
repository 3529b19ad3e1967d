// Check ROMs: the reading of the emulator's -verifyroms output, and the check
// from the user's side through the stand-in and small emulator scripts.
#include "TestSupport.h"

#include "core/settings/Folders.h"
#include "gui/MainWindow.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/GameListProxy.h"
#include "browser/GamesView.h"
#include "gui/games/RomCheckRunner.h"
#include "core/catalogue/CatalogueStore.h"
#include "gui/games/GameListModel.h"
#include "core/emulator/RefreshJob.h"
#include "core/catalogue/RomCheck.h"
#include "core/emulator/RomCheckJob.h"
#include "gui/DirectoriesWindow.h"

#include <QAccessible>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

using Result = MachineInfo::RomCheck;
Q_DECLARE_METATYPE(MachineInfo::RomCheck)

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
const QHash<QString, QString> marks = {
    {"puckman", "good"}, {"pacman", "good"}, {"galaga", "incomplete"}, {"dkong", "missing"}, {"pong", "good"}};

// Today's emulator with these games, refreshed and shown.
QString currentEmulator(Sandbox &box)
{
    MDIForm1::instance()->show(); // buttons take clicks only when shown
    return refreshedCurrentStandin(box, games, flags);
}

// Check ROMs as a person clicks it, then wait until the check has ended.
void checkRoms()
{
    QPushButton *button = Games::existing()->view()->cmdCheckRoms;
    QTRY_VERIFY(button->isEnabled()); // the window follows a new list once it is loaded
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!RomCheckRun::instance()->job(), 20000);
}

// What the list's ROMs column shows, by game name.
QHash<QString, QString> shownMarks()
{
    QHash<QString, QString> shown;
    const GameListModel *model = Games::existing()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown.insert(AppState::GameTable.gameName(row + 1),
                     model->index(row, int(GameListModel::Column::Roms)).data().toString());
    return shown;
}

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

MachineInfo machine(const QString &name, bool needsFiles)
{
    MachineInfo m;
    m.name = name;
    m.needsFiles = needsFiles;
    return m;
}

} // namespace

class TestRomCheck : public QObject
{
    Q_OBJECT

private slots:
    void readsTheEmulatorsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name"); // empty: no verdict
        QTest::addColumn<Result>("result");
        QTest::addColumn<bool>("closing");
        QTest::newRow("good") << "romset puckman is good" << "puckman" << Result::Good << false;
        QTest::newRow("good clone") << "romset pacman [puckman] is good" << "pacman" << Result::Good << false;
        QTest::newRow("best available") << "romset pong is best available" << "pong" << Result::Good << false;
        QTest::newRow("best available clone")
            << "romset 1392apvs [1292apvs] is best available" << "1392apvs" << Result::Good << false;
        QTest::newRow("bad") << "romset puckman is bad" << "puckman" << Result::Incomplete << false;
        QTest::newRow("bad clone") << "romset pacman [puckman] is bad" << "pacman" << Result::Incomplete << false;
        QTest::newRow("not found") << "romset galaga not found" << "galaga" << Result::Missing << false;
        QTest::newRow("carriage return") << "romset galaga is good\r" << "galaga" << Result::Good << false;
        QTest::newRow("file not found")
            << "puckman     : pm1_prg2.6k (2048 bytes) - NOT FOUND" << "" << Result::Unchecked << false;
        QTest::newRow("file of a long name")
            << "alfaskop4101: alfaskop4101.bin (2048 bytes) - NOT FOUND - NO GOOD DUMP KNOWN" << ""
            << Result::Unchecked << false;
        QTest::newRow("file wrong length")
            << "puckman     : pm1_prg1.6e (2048 bytes) - INCORRECT LENGTH: 3 bytes" << "" << Result::Unchecked << false;
        QTest::newRow("summary") << "198 romsets found, 197 were OK." << "" << Result::Unchecked << true;
        QTest::newRow("nothing matched") << "romset \"galaga\" not found!" << "" << Result::Unchecked << true;
        QTest::newRow("no such system")
            << "No matching systems found for 'xyz'" << "" << Result::Unchecked << false;
        QTest::newRow("no name") << "romset  is good" << "" << Result::Unchecked << false;
        QTest::newRow("unclosed parent") << "romset pacman [puckman is good" << "" << Result::Unchecked << false;
        QTest::newRow("words after") << "romset pacman is good enough" << "" << Result::Unchecked << false;
        QTest::newRow("sample set") << "sampleset pacman is good" << "" << Result::Unchecked << false;
        QTest::newRow("summary without counts") << "some romsets found, few were OK." << ""
                                                << Result::Unchecked << false;
    }

    void readsTheEmulatorsLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, name);
        QFETCH(Result, result);
        QFETCH(bool, closing);
        const std::optional<RomCheck::Report> report = RomCheck::parseLine(line);
        QCOMPARE(report.has_value(), !name.isEmpty());
        if (report) {
            QCOMPARE(report->name, name);
            QCOMPARE(report->result, result);
        }
        QCOMPARE(RomCheck::isClosingLine(line), closing);
    }

    void aSetTheEmulatorIsSilentAboutIsMissingOnlyWhenItNeedsFiles_data()
    {
        QTest::addColumn<bool>("needsFiles");
        QTest::addColumn<int>("reported"); // -1: not reported
        QTest::addColumn<Result>("mark");
        QTest::newRow("reported good") << true << int(Result::Good) << Result::Good;
        QTest::newRow("reported bad") << true << int(Result::Incomplete) << Result::Incomplete;
        QTest::newRow("reported not found") << true << int(Result::Missing) << Result::Missing;
        QTest::newRow("silent, needs files") << true << -1 << Result::Missing;
        QTest::newRow("silent, no files") << false << -1 << Result::Good;
        QTest::newRow("no files, reported not found") << false << int(Result::Missing) << Result::Good;
    }

    void aSetTheEmulatorIsSilentAboutIsMissingOnlyWhenItNeedsFiles()
    {
        QFETCH(bool, needsFiles);
        QFETCH(int, reported);
        QFETCH(Result, mark);
        QHash<QString, Result> verdicts{{"other", Result::Good}};
        if (reported >= 0)
            verdicts.insert("game", Result(reported));
        QCOMPARE(RomCheck::verdict(machine("game", needsFiles), verdicts), mark);
    }

    void outputInPiecesGivesTheSameVerdicts()
    {
        const QByteArray out = "puckman     : pm1_prg2.6k (2048 bytes) - NOT FOUND\n"
                               "romset puckman is bad\nromset pacman [puckman] is good\r\n"
                               "romset pong is best available\n";
        const QByteArray err = "ALSA lib confmisc.c:855: cannot find card '0'\n2 romsets found, 1 were OK.";
        RomCheck::Collector collector;
        for (char c : out)
            collector.feedOutput(QByteArrayView(&c, 1));
        for (char c : err)
            collector.feedErrors(QByteArrayView(&c, 1));
        QVERIFY(!collector.closed()); // the last line has no line end yet
        collector.finish();
        QVERIFY(collector.closed());
        QCOMPARE(collector.reported(), (QHash<QString, Result>{
                                           {"puckman", Result::Incomplete}, {"pacman", Result::Good},
                                           {"pong", Result::Good}}));
        QCOMPARE(collector.lastName(), QStringLiteral("pong"));
        QCOMPARE(RomCheck::lastWords(collector.errors()), QStringLiteral("2 romsets found, 1 were OK."));
    }

    void aCheckMarksEveryGameAndTheMarksSurviveARestart()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        QCOMPARE(Games::existing()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("ROMs"));
        for (const QString &mark : shownMarks())
            QCOMPARE(mark, QString()); // unchecked
        // Sorted by the ROMs column before the check: the new marks reorder it.
        Games *g = Games::existing();
        g->view()->sortBy(3, Qt::AscendingOrder);

        checkRoms();
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(shownMarks(), marks);
        QCOMPARE(storedMarks(emu + "/mame"),
                 (QHash<QString, Result>{{"puckman", Result::Good}, {"pacman", Result::Good},
                                         {"galaga", Result::Incomplete}, {"dkong", Result::Missing},
                                         {"pong", Result::Good}}));
        QVERIFY(!MDIForm1::instance()->findChild<QProgressDialog *>("RomCheckProgress"));

        // Good first, missing last.
        QCOMPARE(g->proxy()->index(0, 3).data().toString(), QStringLiteral("good"));
        QCOMPARE(g->proxy()->index(4, 3).data().toString(), QStringLiteral("missing"));

        // A person reads the mark through the accessibility interface too.
        const int galaga = g->proxy()->indexOfEntry(entryOf("galaga")).row();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(g->lstRoms);
        QVERIFY(list && list->tableInterface());
        QAccessibleInterface *cell = list->tableInterface()->cellAt(galaga, 3);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("incomplete"));

        // A new start loads the marks with the stored list.
        destroyWindows();
        AppState::reset();
        chooseEmulator(emu);
        QVERIFY(Config::instance()->ListLoad());
        QCOMPARE(shownMarks(), marks);
    }

    void theRomFolderGoesToTheEmulatorAsOneArgument()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        const QString roms = box.path("my 'roms'; $x");
        QDir().mkpath(roms);
        AppState::PathSettings.RomPath = roms;
        const QString args = box.path("args");
        verifyScript(emu, "printf '%s\\n' \"$@\" > '" + args.toUtf8()
                              + "'; echo 'romset puckman is good'; echo '1 romsets found, 1 were OK.'");
        checkRoms();
        QCOMPARE(box.messages, QStringList());
        QCOMPARE(readFile(args), "-verifyroms\n-rompath\n" + roms.toUtf8() + "\n");
        QCOMPARE(shownMarks().value("puckman"), QStringLiteral("good"));
        QCOMPARE(shownMarks().value("galaga"), QStringLiteral("missing"));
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
        checkRoms();
        const QByteArray stored = readFile(CatalogueStore::pathFor(emu + "/mame"));

        if (body.isEmpty())
            QVERIFY(QFile::remove(emu + "/mame"));
        else
            verifyScript(emu, body);
        checkRoms();
        QCOMPARE(box.messages.size(), 1);
        const QString &text = box.messages[0];
        QVERIFY2(text.startsWith("The ROMs could not be checked: ") && text.contains(cause) && text.contains(words)
                     && text.endsWith("The previous marks are kept."),
                 qPrintable(text));
        QCOMPARE(shownMarks(), marks);
        QCOMPARE(readFile(CatalogueStore::pathFor(emu + "/mame")), stored);
    }

    void cancelEndsTheEmulator()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        checkRoms();
        const QString pidFile = box.path("pid");
        // Reports one set, then hangs.
        verifyScript(emu, "echo 'romset galaga is good'; echo $$ > '" + pidFile.toUtf8() + "'; exec sleep 60");
        QTest::mouseClick(Games::existing()->view()->cmdCheckRoms, Qt::LeftButton);
        QVERIFY(waitForFile(pidFile));
        auto *progress = MDIForm1::instance()->findChild<QProgressDialog *>("RomCheckProgress");
        QVERIFY(progress);
        QCOMPARE(progress->maximum(), 5);
        QTRY_COMPARE(progress->labelText(), QStringLiteral("Sets checked so far: %1").arg(entryOf("galaga")));

        QPushButton *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel && cancel->text() == QStringLiteral("Cancel"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTRY_VERIFY(!RomCheckRun::instance()->job());
        const QByteArray pid = readFile(pidFile).trimmed();
        QTRY_VERIFY(!QFile::exists("/proc/" + pid)); // ended and reaped
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].contains("cancelled"), qPrintable(box.messages[0]));
        QCOMPARE(shownMarks(), marks); // galaga stays incomplete
    }

    void onlyTodaysEmulatorCanCheck()
    {
        Sandbox box;
        const QString emu = box.emulatorFolder(games);
        installStandin(emu, games);
        MDIForm1::instance()->show();
        chooseEmulator(emu);
        QVERIFY(Config::instance()->ListLoad()); // the old lists
        Games *g = Games::existing();
        QAction *menu = MDIForm1::instance()->mnuCheckRoms;
        QTRY_VERIFY(!g->view()->cmdCheckRoms->isEnabled());
        QVERIFY(g->view()->cmdCheckRoms->isVisibleTo(g));
        QVERIFY(g->lstRoms->header()->isSectionHidden(3)); // nothing to show there
        QVERIFY(!menu->isEnabled());
        QCOMPARE(menu->text(), QStringLiteral("Check ROMs"));
        QVERIFY(MDIForm1::instance()->mnuGames->actions().contains(menu));
        QCOMPARE(g->view()->cmdCheckRoms->accessibleName(), QStringLiteral("Check ROMs"));
        QCOMPARE(g->view()->cmdCheckRoms->text(), QStringLiteral("Check ROMs"));
        RomCheckRun::instance()->start();
        QVERIFY(!RomCheckRun::instance()->job());

        installCurrentStandin(emu, games, flags);
        updateGameList();
        QTRY_VERIFY(g->view()->cmdCheckRoms->isEnabled());
        QVERIFY(menu->isEnabled());
        // With it comes the ROMs column, inside the list's width.
        QHeaderView *header = g->lstRoms->header();
        QVERIFY(!header->isSectionHidden(3));
        QVERIFY2(header->sectionPosition(3) + header->sectionSize(3) <= g->lstRoms->viewport()->width(),
                 qPrintable(QString::number(header->sectionPosition(3) + header->sectionSize(3))));
        menu->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!RomCheckRun::instance()->job(), 20000);
        QCOMPARE(shownMarks(), marks);
    }

    void aRomFolderThatIsNotThereIsSaidAndNothingRuns()
    {
        Sandbox box;
        const QString emu = currentEmulator(box);
        checkRoms();
        const QString args = box.path("args");
        verifyScript(emu, "echo run > '" + args.toUtf8() + "'");
        AppState::PathSettings.RomPath = box.path("no such roms");
        QTest::mouseClick(Games::existing()->view()->cmdCheckRoms, Qt::LeftButton);
        QVERIFY(!RomCheckRun::instance()->job());
        QCOMPARE(box.messages.size(), 1);
        QVERIFY2(box.messages[0].contains(box.path("no such roms")) && box.messages[0].contains("does not exist"),
                 qPrintable(box.messages[0]));
        QVERIFY(!QFile::exists(args));
        QCOMPARE(shownMarks(), marks);
    }
};

QTEST_MAIN(TestRomCheck)
#include "tst_romcheck.moc"
