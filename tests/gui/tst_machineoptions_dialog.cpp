// The Machine Options dialog for a Neo-Geo game, a C64 and a machine with no
// choices; Reset to defaults; Emulator Options for all machines; Start with
// File with a .prg, and the files it refuses.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/catalogue/ListXmlReader.h"
#include "core/files/Platform.h"
#include "gui/Ask.h"
#include "gui/MainWindow.h"
#include "gui/games/DetailsPane.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/MachineOptionsDialog.h"
#include "gui/games/FileStarter.h"
#include "gui/games/MachinePane.h"
#include "gui/games/RecentGamesDialog.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QSignalSpy>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

// The option names stored as the catalogue's list of what the emulator accepts. A dialog box needs
// its option here and, for machine choices, a machine that has them: "ramsize" is listed, yet the
// tests expect no RAM box for kof98 or pong.
const QStringList Listed = {"bios", "ramsize", "window", "keepaspect", "filter", "video", "bgfx_screen_chains",
                            "sound", "cheat", "skip_gameinfo", "autosave", "rompath"};

// Today's emulator's catalogue of the fixture machines, with their setups
// stored beside it as Update Game List stores them.
GamesWindow *loadMachines(Sandbox &box, const QString &fixture = QStringLiteral("setups.xml"))
{
    // Set before emulatorProgram() is asked below, because its answer names both the catalogue's
    // program and the setup file's.
    box.session().setFolder(Folders::Emulator, box.path("emu"));
    const QByteArray xml = readFile(QStringLiteral(QUARNEL_FIXTURES "/listxml/") + fixture);
    ListXmlReader reader;
    // The whole fixture goes in as one piece, and finish() must accept it too. A failure ends the
    // test program through qFatal: QVERIFY returns without a value, so it cannot be used in a
    // function that returns a pointer.
    if (!reader.feed(xml.constData(), xml.size()) || !reader.finish())
        qFatal("the fixture is not read");
    CatalogueStore::Catalogue catalogue;
    catalogue.program = box.session().emulatorProgram();
    catalogue.options = Listed;
    catalogue.machines = reader.takeMachines();
    // Saved with the catalogue's own program and stamp, and before installCatalogue(), so that the
    // setups are on disk when the session gets the machines they belong to. The two names at the
    // end are the shader chains that neoGeoGame() expects to find in the shader box.
    SetupStore::save(catalogue.program, catalogue.stamp, reader.takeSetups(), {"crt-geom", "default"});
    box.mainWindow()->show();
    box.games()->showPlaced();
    // The catalogue goes through its stored form and back, so the tests run on what a saved list
    // gives rather than on the reader's own objects. The temporary that deserialize() returns
    // lives until the end of the statement, so moving out of it is sound.
    box.session().installCatalogue(
        std::move(*CatalogueStore::deserialize(CatalogueStore::serialize(catalogue)).catalogue));
    // Delivers the events queued by showing the window and installing the catalogue before a test
    // looks at either.
    QCoreApplication::processEvents();
    return box.existingGames();
}

// The texts as shown, row 0 being the "Default (...)" entry. choose() goes by the data behind a
// row instead.
QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Where a widget is in the dialog, or in the scroll area's view of its rows.
QRect placed(const QWidget *widget, const QWidget *within)
{
    // mapTo() requires that within is an ancestor of widget.
    return QRect(widget->mapTo(within, QPoint(0, 0)), widget->size());
}

// Picks a row by its stored value, such as "unibios40", not by its label. A missing value records
// a failure, but QVERIFY2 returns only from this helper, so the calling test runs on with the box
// unchanged.
void choose(QComboBox *box, const QString &value)
{
    const int at = box->findData(value);
    QVERIFY2(at >= 0, qPrintable(value));
    box->setCurrentIndex(at);
}

} // namespace

// The tests drive the dialog as a person would: load the fixture machines into a fresh Sandbox,
// choose() in the boxes, then keep(). The outcome is read from where it takes effect, mostly the
// session's launch command for the selected game, the batch file or machine-options.txt. Since
// launchCommand() speaks of the selected game, selectGame() comes before it.
class TestMachineOptionsDialog : public QObject
{
    Q_OBJECT

private slots:
    // Follows one BIOS choice from the dialog to the launch command, the details text and the
    // settings file, and then checks that Reset clears it from all three.
    void neoGeoGame()
    {
        Sandbox box;
        loadMachines(box);
        const int entry = box.entryOf("kof98");
        MachineOptionsDialog dialog(box.session(), "kof98", entry);
        QComboBox *bios = dialog.box("bios");
        QVERIFY(bios);
        // Two BIOSes give three rows: the default names the BIOS it stands for, and that same BIOS
        // can also be chosen outright.
        QCOMPARE(items(bios), (QStringList{"Default (Europe MVS (Ver. 2) (euro))", "Europe MVS (Ver. 2) (euro)",
                                           "Universe BIOS (Hack, Ver. 4.0) (unibios40)"}));
        QCOMPARE(bios->accessibleName(), QStringLiteral("BIOS"));
        QVERIFY(!dialog.box("ramsize"));
        // Only what the emulator listed; the shader from its chains.
        QVERIFY(dialog.box("screen"));
        // mid(1) leaves out row 0, the default. What remains must be the chains loadMachines()
        // saved.
        QCOMPARE(items(dialog.box("shader")).mid(1), (QStringList{"crt-geom", "default"}));

        choose(bios, "unibios40");
        dialog.keep();
        box.session().selectGame(entry);
        QVERIFY2(box.session().launchCommand().contains(" kof98 -bios unibios40"), qPrintable(box.session().launchCommand()));
        auto *details = box.existingGames()->machinePane()->details();
        details->show();
        // The text is brought up to date by this call, so it is made again after the reset before
        // the text is read a second time.
        details->writeIfStale();
        QVERIFY(details->toPlainText().contains("Options: BIOS Universe BIOS (Hack, Ver. 4.0)"));
        // A kept setting is one line of machine, option and value with tabs between them.
        QVERIFY(readFile(box.configDir() + "/machine-options.txt").contains("kof98\tbios\tunibios40"));

        // Shown again as it was kept; Reset removes it all.
        MachineOptionsDialog again(box.session(), "kof98", entry);
        QCOMPARE(again.box("bios")->currentData().toString(), QStringLiteral("unibios40"));
        // Takes effect at once, with no keep() after it.
        again.resetToDefaults();
        QVERIFY(!box.session().launchCommand().contains("-bios"));
        details->writeIfStale();
        QVERIFY(!details->toPlainText().contains("Options:"));
        QVERIFY(!readFile(box.configDir() + "/machine-options.txt").contains("kof98"));
    }

    // With the setup file damaged there is no BIOS box and no shader box; OK
    // keeps what was set for them, and Reset says beforehand that it removes it.
    void okKeepsChoicesItCannotShow()
    {
        Sandbox box;
        loadMachines(box);
        const int entry = box.entryOf("kof98");
        MachineOptions &options = box.session().machineOptions();
        // Set directly rather than through a dialog: two settings whose boxes will be missing, and
        // one, cheat, whose box remains.
        options.setSettings("kof98", {{"bios", "unibios40"}, {"shader", "crt-geom"}, {"cheat", "on"}});
        const QString setupFile = SetupStore::pathFor(box.session().emulatorProgram());
        const QByteArray bytes = readFile(setupFile);
        // Cutting off the last 200 bytes leaves a file that is there but incomplete, which the
        // dialog has to report as damaged.
        writeFile(setupFile, bytes.left(bytes.size() - 200));

        MachineOptionsDialog dialog(box.session(), "kof98", entry);
        QVERIFY(!dialog.box("bios") && !dialog.box("shader"));
        QVERIFY(child<QLabel>(&dialog, "noChoicesNote")->text().contains("damaged"));
        // The note has two lists. Reset removes all three settings, while OK keeps unseen only the
        // two without a box; cheats are left out of the second list because their box can still
        // change them.
        const QString note = child<QLabel>(&dialog, "resetNote")->text();
        QVERIFY2(note.contains("removes: BIOS unibios40, shader crt-geom, cheats on.")
                     && note.contains("kept by OK: BIOS unibios40, shader crt-geom."),
                 qPrintable(note));
        QCOMPARE(child<QPushButton>(&dialog, "resetButton")->toolTip(), note);
        choose(dialog.box("cheat"), "off");
        choose(dialog.box("screen"), "window");
        dialog.keep();
        // The merge after OK: bios and shader untouched, cheat changed from on to off, and screen
        // added.
        const LaunchOptions::Settings kept{{"bios", "unibios40"}, {"shader", "crt-geom"}, {"cheat", "off"}, {"screen", "window"}};
        QCOMPARE(options.settings("kof98"), kept);
        QVERIFY(readFile(box.configDir() + "/machine-options.txt").contains("kof98\tbios\tunibios40"));

        // A new dialog, still without the two boxes, must remove their settings as well.
        MachineOptionsDialog again(box.session(), "kof98", entry);
        again.resetToDefaults();
        QVERIFY(options.settings("kof98").isEmpty());
    }

    // Slots and RAM: how the defaults are labelled, and how an emptied slot differs from one left
    // at its default.
    void commodore64()
    {
        Sandbox box;
        loadMachines(box);
        const int entry = box.entryOf("c64");
        MachineOptionsDialog dialog(box.session(), "c64", entry);
        QCOMPARE(dialog.box("bios")->itemText(0), QStringLiteral("Default (Kernal rev. 3 (r3))"));
        QCOMPARE(items(dialog.box("ramsize")), (QStringList{"Default (64K)", "64K"}));
        // The list describes the C1541 device, not the C1581.
        QCOMPARE(items(dialog.box("slot:iec8")),
                 (QStringList{"Default (C1541 (c1541))", "(empty)", "C1541 (c1541)", "c1581"}));
        QCOMPARE(dialog.box("slot:exp")->itemText(0), QStringLiteral("Default (empty)"));
        // The empty string is the value of the "(empty)" row, not of the default. This slot's
        // default is the C1541, so leaving it empty is a real choice that must reach the command
        // line.
        choose(dialog.box("slot:iec8"), "");
        choose(dialog.box("slot:exp"), "reu1764");
        dialog.keep();
        box.session().selectGame(entry);
        // An emptied slot is passed as a quoted empty argument; without the quotes a shell would
        // drop it and -iec8 would lose its value. The exp slot comes first although iec8 was
        // chosen first.
        QVERIFY2(box.session().launchCommand().contains(" c64 -exp reu1764 -iec8 ''"),
                 qPrintable(box.session().launchCommand()));
    }

    // Even with no choices of its own, a machine has the general boxes such as screen, and a note
    // says why the others are missing.
    void machineWithNoChoices()
    {
        Sandbox box;
        loadMachines(box);
        MachineOptionsDialog dialog(box.session(), "pong", box.entryOf("pong"));
        QVERIFY(!dialog.box("bios") && !dialog.box("ramsize"));
        QVERIFY(child<QLabel>(&dialog, "noChoicesNote")->text().contains("no BIOS, RAM or slot choices"));
        choose(dialog.box("screen"), "window");
        dialog.keep();
        box.session().selectGame(box.entryOf("pong"));
        QVERIFY(box.session().launchCommand().endsWith(" -window"));
    }

    // The name "*" with entry 0 opens the settings for all machines, which have no machine's BIOS
    // to offer.
    void emulatorOptionsForAllMachines()
    {
        Sandbox box;
        loadMachines(box);
        MachineOptionsDialog all(box.session(), "*", 0);
        QVERIFY(!all.box("bios"));
        choose(all.box("sound"), "off");
        choose(all.box("screen"), "window");
        all.keep();
        // A machine's own setting wins over the one for all.
        MachineOptionsDialog pong(box.session(), "pong", box.entryOf("pong"));
        // Row 0 tells what the default now comes to, here the window setting just kept for all
        // machines.
        QCOMPARE(pong.box("screen")->itemText(0), QStringLiteral("Default (as for all machines: In a window)"));
        choose(pong.box("screen"), "fullscreen");
        pong.keep();
        box.session().selectGame(box.entryOf("pong"));
        // Settings combine one by one: Pong's own fullscreen gives -nowindow in place of the
        // general -window, while its sound, not set for Pong, still comes from the general "off".
        // kof98 has nothing of its own and gets both general settings.
        QVERIFY2(box.session().launchCommand().endsWith(" -nowindow -sound none"), qPrintable(box.session().launchCommand()));
        box.session().selectGame(box.entryOf("kof98"));
        QVERIFY(box.session().launchCommand().endsWith(" -window -sound none"));
    }

    // With Debian's own list, on a laptop's screen and an office one, each
    // with a panel: nothing outside the dialog, no scroll bar, and every box
    // wide enough for each of its texts, its arrow showing.
    void fitsTheScreen_data()
    {
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QSize>("screen");
        // Three dialogs on two screens make six rows, with names such as "kof98 1366x768".
        for (const QSize screen : {QSize(1366, 768), QSize(1280, 1024)}) {
            const QByteArray size = QByteArray::number(screen.width()) + "x" + QByteArray::number(screen.height());
            QTest::newRow("kof98 " + size) << "kof98" << screen;
            QTest::newRow("spectrum " + size) << "spectrum" << screen;
            QTest::newRow("emulator options " + size) << "*" << screen;
        }
    }
    void fitsTheScreen()
    {
        QFETCH(QString, machine);
        QFETCH(QSize, screen);
        Sandbox box;
        loadMachines(box, QStringLiteral("kof98-zx.xml"));
        MachineOptionsDialog dialog(box.session(), machine, machine == u"*" ? 0 : box.entryOf(machine));
        // The panel takes 32 pixels of height. On 1366x768 that leaves 1366x736, and with 30 more
        // for the title bar the dialog may be at most 706 high.
        const QRect room(QPoint(0, 0), screen - QSize(0, 32));
        dialog.fitInto(room);
        dialog.show();
        // The geometry is measured only once the window is really on screen, when the layouts have
        // been applied and isVisible() holds for its children.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Room for a title bar of 30 pixels too.
        QVERIFY2(dialog.width() <= room.width() && dialog.height() + 30 <= room.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(dialog.width()).arg(dialog.height())));

        auto *scroll = child<QScrollArea>(&dialog, "optionsScrollArea");
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        for (const QWidget *widget : dialog.findChildren<QWidget *>()) {
            // Hidden widgets take no room, and a child that is a window of its own, such as a
            // combo box's popup, is not bound to the dialog's area.
            if (!widget->isVisible() || widget->isWindow())
                continue;
            const QRect where = placed(widget, &dialog);
            QVERIFY2(dialog.rect().contains(where), qPrintable(widget->objectName()));
            // Rows in the scroll area are checked against its viewport as well: one could be cut
            // off there and still lie within the dialog's rectangle.
            if (scroll->widget()->isAncestorOf(widget))
                QVERIFY2(scroll->viewport()->rect().contains(placed(widget, scroll->viewport())),
                         qPrintable(widget->objectName()));
        }
        const QList<QComboBox *> boxes = dialog.findChildren<QComboBox *>();
        // A lower limit, so that the loop below cannot pass by finding no boxes. The dialog for
        // all machines may have one fewer.
        QVERIFY(boxes.size() >= (machine == u"*" ? 7 : 8));
        for (const QComboBox *combo : boxes) {
            // The style is asked for the arrow and the text field with an option filled in from
            // the box, since subControlRect() works from the option's rectangle and frame.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.subControls = QStyle::SC_All;
            option.frame = combo->hasFrame();
            const QRect arrow = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            QVERIFY2(!arrow.isEmpty() && combo->rect().contains(arrow), qPrintable(combo->objectName()));
            // Measures all the rows, not just the current one, so a long choice is not cut off
            // once it is picked.
            for (const QString &text : items(combo))
                QVERIFY2(combo->fontMetrics().horizontalAdvance(text) <= field.width(), qPrintable(text));
        }
        if (machine == u"spectrum") {
            // Only the first three rows are compared exactly; for the rest of the list, one known
            // device is looked for.
            const QStringList exp = items(dialog.box("slot:exp"));
            QCOMPARE(exp.mid(0, 3), (QStringList{"Default (Kempston Joystick Interface (spectrum_kempjoy))", "(empty)",
                                                 "AT&Y Spec-Mate (spectrum_specmate)"}));
            QVERIFY(exp.contains("SpecDrum (spectrum_specdrum)"));
        }
        if (machine == u"kof98")
            QVERIFY(!dialog.box("slot:cslot1")); // the cartridge slot takes nothing to choose
    }

    // The command is in the main window's menu and among the games window's actions. Whether Start
    // with File is enabled follows the selected machine, so each check comes after a selectGame().
    void commandsInTheMenus()
    {
        Sandbox box;
        GamesWindow *games = loadMachines(box);
        auto *menuItem = child<QAction>(box.mainWindow(), "machineOptionsMenuAction");
        QCOMPARE(menuItem->text(), QStringLiteral("Machine Options..."));
        QCOMPARE(child<QAction>(box.mainWindow(), "emulatorOptionsAction")->text(), QStringLiteral("Emulator Options..."));
        auto *rowItem = child<QAction>(games, "machineOptionsAction");
        QCOMPARE(rowItem->text(), QStringLiteral("Machine Options..."));
        box.session().selectGame(box.entryOf("pong"));
        QVERIFY(rowItem->isEnabled());
        QVERIFY(!child<QAction>(games, "startWithFileAction")->isEnabled()); // Pong takes no file
        box.session().selectGame(box.entryOf("c64"));
        QVERIFY(child<QAction>(games, "startWithFileAction")->isEnabled());
    }

    // A file name with a space, an apostrophe and a dollar sign must reach the emulator as one
    // unchanged argument.
    void startWithFile()
    {
        Sandbox box;
        GamesWindow *games = loadMachines(box);
        box.session().selectGame(box.entryOf("c64"));
        // The batch runs; the emulator it names is not there.
        const QString file = box.path("my games/it's $game.prg");
        QDir().mkpath(box.path("my games"));
        writeFile(file, "\x01\x08");
        // Answers the file question in advance, so it has to come before startWithFile().
        Ask::setNextFile(file);
        games->startWithFile();
        const QByteArray batch = readFile(Platform::batchFile());
        // Single quotes keep the space and the dollar sign literal but cannot hold an apostrophe.
        // So the quote is closed after "it", the apostrophe stands in double quotes, and a new
        // single quote opens for "s $game.prg". The line ends in \r\n.
        QVERIFY2(batch.contains(" c64 -quik '" + box.path("my games/it").toUtf8() + "'\"'\"'s $game.prg'\r\n"),
                 batch.constData());
        // The recent list has the plain path, without the quoting of the batch.
        QCOMPARE(box.session().machineOptions().recentFiles("c64"), QStringList{file});
    }

    void startWithFileRefusals()
    {
        Sandbox box;
        GamesWindow *games = loadMachines(box);
        box.session().selectGame(box.entryOf("spectrum"));
        Platform::setInterpreterForTesting(box.path("no-such-interpreter"));
        // A FIFO exists and has a fitting suffix, but opening it to read would wait for a writer,
        // so it has to be refused by its kind.
        QVERIFY(::mkfifo(native(box.path("pipe.tap")).constData(), 0600) == 0);
        // A refusal gives exactly one message and writes no batch file. The messages are cleared
        // on each turn, and the pipe comes last so that the check after the loop reads its
        // message.
        for (const QString &file : {box.path("missing.tap"), box.path(""), box.path("pipe.tap")}) {
            box.messages.clear();
            Ask::setNextFile(file);
            games->startWithFile();
            QCOMPARE(box.messages.size(), 1);
            QVERIFY(!QFile::exists(Platform::batchFile()));
        }
        QVERIFY(box.messages.at(0).contains("FIFO"));
        // Two devices take .tap: the person is asked, and the answer counts.
        writeFile(box.path("game.tap"), "x");
        Ask::setNextFile(box.path("game.tap"));
        // Choices count from 0, so 1 is the second item, "cassette (-cass)", and the batch must
        // use -cass.
        Ask::setNextChoice(1);
        games->startWithFile();
        // Put back before the closing checks, because a failing QCOMPARE or QVERIFY returns at
        // once and would leave the setting for later tests.
        Platform::setInterpreterForTesting({});
        QCOMPARE(Ask::lastItems(), (QStringList{"snapshot (-dump)", "cassette (-cass)"}));
        QVERIFY(readFile(Platform::batchFile()).contains(" spectrum -cass "));
    }

    void droppedFileOffersTheSystemsThatTakeIt()
    {
        Sandbox box;
        GamesWindow *games = loadMachines(box);
        box.session().selectGame(box.entryOf("c64"));
        writeFile(box.path("game.tap"), "x");
        auto *files = games->findChild<FileStarter *>();
        // The spy is connected before offer() is called, so that the signal cannot be missed.
        QSignalSpy offered(files, &FileStarter::offered);
        Ask::setNextChoice(-1); // cancelled: nothing starts
        // What the window's drop hands on (a drop needs a real drag to arrive).
        files->offer(box.path("game.tap"));
        // wait() counts only a signal that arrives after it is called, so offer() must answer
        // later from the event loop, within five seconds. On failure the sandbox's messages are
        // printed.
        QVERIFY2(offered.wait(5000), qPrintable(box.messages.join(" / ")));
        // The chosen system first, then the others that take .tap.
        QCOMPARE(Ask::lastItems(), (QStringList{"Commodore 64 (NTSC) (c64)", "ZX Spectrum (spectrum)"}));
        QVERIFY(!QFile::exists(Platform::batchFile()));
    }

    void recentFilesStartAgain()
    {
        Sandbox box;
        GamesWindow *games = loadMachines(box);
        box.session().selectGame(box.entryOf("c64"));
        // A run that goes on and writes no status: with the fixture's missing
        // emulator it would fail, and count or not by whether it ended first.
        Platform::setInterpreterForTesting(QStringLiteral("/bin/true"));
        writeFile(box.path("game.prg"), "x");
        Ask::setNextFile(box.path("game.prg"));
        games->startWithFile();
        // Called after each start and before the recent list is shown, so that the play is in it.
        box.session().settlePlays(); // the start counts as a play
        // Removed so that the batch read further down can only be the one written by
        // playChosenGame().
        QFile::remove(Platform::batchFile());
        games->showRecentGames();
        auto *list = child<QTreeWidget>(games->recentGamesDialog(), "recentList");
        // Reads the rows afresh at each call. The same tree widget is used throughout, as
        // showRecentGames() refills it.
        const auto shown = [list] {
            QStringList titles;
            for (int row = 0; row < list->topLevelItemCount(); ++row)
                titles << list->topLevelItem(row)->text(0);
            return titles;
        };
        // One row per start: the file beside its system, not the system again.
        QCOMPARE(shown(), QStringList{"game.prg \u2013 Commodore 64 (NTSC)"});
        list->setCurrentItem(list->topLevelItem(0));
        games->recentGamesDialog()->playChosenGame();
        // This path has no character that needs quoting, so it stands bare, unlike the one in
        // startWithFile().
        QVERIFY(readFile(Platform::batchFile()).contains(" c64 -quik " + box.path("game.prg").toUtf8()));
        box.session().settlePlays();
        games->showRecentGames();
        // Starting the same file on the same system again leaves one row, not two.
        QCOMPARE(shown(), QStringList{"game.prg \u2013 Commodore 64 (NTSC)"});

        // Another file, then the system alone: each start its own row, newest first.
        QTest::qWait(5);
        writeFile(box.path("other.prg"), "x");
        Ask::setNextFile(box.path("other.prg"));
        games->startWithFile();
        box.session().settlePlays();
        // A few milliseconds between starts give them different times, without which newest first
        // would not settle their order.
        QTest::qWait(5);
        // The C64 is still selected, and this starts it without a file. A false result goes with a
        // start that counts, as the first row below shows.
        QVERIFY(!box.session().playSelectedGame());
        box.session().settlePlays();
        games->showRecentGames();
        QCOMPARE(shown(), (QStringList{"Commodore 64 (NTSC)", "other.prg \u2013 Commodore 64 (NTSC)",
                                       "game.prg \u2013 Commodore 64 (NTSC)"}));
        // Row 2 is the oldest start, game.prg, which must still have its time in the second
        // column.
        QVERIFY(!list->topLevelItem(2)->text(1).isEmpty()); // each with its own time
    }
};

// Makes the main() that creates the application and runs the private slots as tests. The .moc file
// is included because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestMachineOptionsDialog)
#include "tst_machineoptions_dialog.moc"
