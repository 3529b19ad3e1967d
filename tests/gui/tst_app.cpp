// Start-up, the main window's menus, quit, the command runner and the stored
// pictures.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/emulator/CommandLine.h"
#include "core/files/Platform.h"
#include "core/settings/Folders.h"
#include "gui/Background.h"
#include "gui/DirectoriesWindow.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QResource>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

namespace {

// The top byte is ff because a pixel read back from an RGB32 image is always opaque; with another
// alpha the comparison with pixel() would fail.
constexpr QRgb Untouched = 0xff123456;

// The background as a window of this size paints it where exposed (all of
// it by default), on a colour it never has.
QImage paintedBackground(QSize size, QRect exposed = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Untouched);
    QPainter painter(&image);
    // The whole image is passed as the area even when only a part is exposed, so the picture keeps
    // the same scale and position and a partial painting can be compared with a full one. A null
    // rectangle, the default, means everything.
    Background::paint(painter, image.rect(), exposed.isNull() ? image.rect() : exposed);
    return image;
}

} // namespace

// Tests that need the running program make their own Sandbox, so settings, batch file and windows
// do not carry over from one to the next. What the program would tell the user is read from
// box.messages, and its endings are counted in box.programEnds. Tests of the pictures alone do
// without a Sandbox.
class TestApp : public QObject
{
    Q_OBJECT

private:
    // Writes a settings file naming emu as the emulator folder.
    void writeSettings(const Sandbox &box, const QString &emu)
    {
        // The folder has to exist before a file can be written into it.
        QDir().mkpath(box.configDir());
        // Five quoted fields in a fixed order: emulator, ROMs, samples and snapshots on the first
        // line, icons alone on the second. The startup tests look for the same paths in the window
        // and the session.
        writeFile(Platform::settingsFile(),
                  QStringLiteral("\"%1\",\"/roms\",\"/samples\",\"/snap\"\r\n\"/icons\"\r\n").arg(emu).toUtf8());
    }

private slots:
    void firstRunShowsMessageThenDirectoriesWindow()
    {
        Sandbox box;
        // No settings file has been written at this point, and that is what makes this a first
        // run.
        box.mainWindow()->start();

        QCOMPARE(box.messages,
                 QStringList{"This is The First Time you open Quarnel, Please Configure and Click Save"});
        DirectoriesWindow *config = box.mainWindow()->directoriesWindow();
        QVERIFY(config);
        QVERIFY(config->subWindow()->isVisibleTo(box.mainWindow()));
        QCOMPARE(config->subWindow()->size(), Layout::size(8280, 6630));
        QVERIFY(child<QLineEdit>(config, "emulatorFolderEdit")->text().isEmpty());
        // The games window must not even have been created, not merely be hidden.
        QVERIFY(!box.existingGames());
        QVERIFY(box.session().folders().emulator.isEmpty());
        // Without a ROM folder the argument is left out altogether, rather than given as -rp with
        // nothing after it.
        QVERIFY(CommandLine::romPathArgFor(box.session().folders().roms).isEmpty());
    }

    void startupWithoutBothCatalogueFiles_data()
    {
        // Names the catalogue files that exist before the start. Either file alone must count as
        // no catalogue, just like neither.
        QTest::addColumn<QStringList>("present");
        QTest::newRow("neither") << QStringList{};
        QTest::newRow("games.txt only") << QStringList{"games.txt"};
        QTest::newRow("gamedet.txt only") << QStringList{"gamedet.txt"};
    }
    void startupWithoutBothCatalogueFiles()
    {
        QFETCH(QStringList, present);
        Sandbox box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        for (const QString &name : present)
            writeFile(emu + u'/' + name, "x\r\n");
        // The settings are complete in every row, so the message can only come from the catalogue
        // files.
        writeSettings(box, emu);

        box.mainWindow()->start();

        QCOMPARE(box.messages, QStringList{"You Need to update the GameList"});
        QCOMPARE(box.programEnds, 0);
        DirectoriesWindow *config = box.mainWindow()->directoriesWindow();
        QVERIFY(config->subWindow()->isVisibleTo(box.mainWindow()));
        // The missing catalogue must not stop the stored paths from being loaded. Each of the five
        // fields is checked in its own edit, so two swapped fields would show.
        QCOMPARE(child<QLineEdit>(config, "emulatorFolderEdit")->text(), emu);
        QCOMPARE(child<QLineEdit>(config, "romFolderEdit")->text(), QStringLiteral("/roms"));
        QCOMPARE(child<QLineEdit>(config, "sampleFolderEdit")->text(), QStringLiteral("/samples"));
        QCOMPARE(child<QLineEdit>(config, "snapshotFolderEdit")->text(), QStringLiteral("/snap"));
        QCOMPARE(child<QLineEdit>(config, "iconFolderEdit")->text(), QStringLiteral("/icons"));
        QCOMPARE(box.session().folders().emulator, emu);
        // The leading space belongs to the returned text, so a caller can append the argument to a
        // command as it is.
        QCOMPARE(CommandLine::romPathArgFor(box.session().folders().roms), QStringLiteral(" -rp /roms"));
        QCOMPARE(CommandLine::samplePathArgFor(box.session().folders().samples), QStringLiteral(" -sp /samples"));
    }

    void startupWithCatalogueLoadsGames()
    {
        Sandbox box;
        const QString emu = box.emulatorFolder(generatedGames(5));
        writeSettings(box, emu);

        box.mainWindow()->start();

        QVERIFY(box.messages.isEmpty());
        // existingGames() can return null, as the first-run test shows, so the pointer is checked
        // before it is used.
        GamesWindow *games = box.existingGames();
        QVERIFY(games && games->subWindow()->isVisibleTo(box.mainWindow()));
        QCOMPARE(games->model()->rowCount(), 5);
        // The Directories window is loaded with the paths but not shown.
        DirectoriesWindow *config = box.mainWindow()->directoriesWindow();
        QVERIFY(!config->subWindow()->isVisibleTo(box.mainWindow()));
        QCOMPARE(child<QLineEdit>(config, "emulatorFolderEdit")->text(), emu);
    }

    void shortSettingsFileKeepsWhatWasReadAndGoesOn()
    {
        Sandbox box;
        QDir().mkpath(box.configDir());
        // The second line, which holds the icon folder, is left out, so reading stops after four
        // of the five fields.
        writeFile(Platform::settingsFile(), "\"/emu\",\"/roms\",\"/samples\",\"/snap\"\r\n");

        box.mainWindow()->start();

        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(Platform::settingsFile()));
        QVERIFY(box.messages[0].contains(QStringLiteral("4 of the 5")));
        // The last field that was read is kept, and the one that was missing stays empty. A short
        // file neither discards everything nor ends the program.
        QCOMPARE(box.session().folders().snapshots, QStringLiteral("/snap"));
        QVERIFY(box.session().folders().icons.isEmpty());
        QCOMPARE(box.session().folders().emulator, QStringLiteral("/emu"));
        QVERIFY(box.mainWindow()->directoriesWindow()->subWindow()->isVisibleTo(box.mainWindow()));
        // The file is left for the user to repair by saving.
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"/emu\",\"/roms\",\"/samples\",\"/snap\"\r\n"));
    }

    // The build stores the pictures raw, the background as a colour per row;
    // what the windows draw from there must be the originals as the program
    // would decode and scale them.
    void storedPicturesMatchTheirOriginals_data()
    {
        // Each row holds what the program draws and the same picture decoded from its original
        // file, scaled where the window needs it.
        QTest::addColumn<QImage>("drawn");
        QTest::addColumn<QImage>("original");
        const QImage background = QImage(QStringLiteral(":/background.jpg")).convertToFormat(QImage::Format_RGB32);
        const QSize classic = Layout::size(13005, 8775);
        // At the picture's own size no scaling takes part, so a difference here lies in the stored
        // colours or in the painting.
        QTest::newRow("background") << paintedBackground(background.size()) << background;
        QTest::newRow("background for the Games window")
            << paintedBackground(classic) << background.scaled(classic, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A window can be resized to sizes that backgroundsAreStoredByTheBuild does not list, and
        // the result there must still equal a smooth scaling of the original.
        QTest::newRow("background for a grown Games window")
            << paintedBackground(classic + QSize(200, 100))
            << background.scaled(classic + QSize(200, 100), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QTest::newRow("list background") << Layout::listBackground().toImage()
                                         << QPixmap(QStringLiteral(":/listback.jpg")).toImage();
        // The original is not scaled here, so the icon asked for at 32 must come out at the size
        // of quarnel.png itself.
        QTest::newRow("icon") << Layout::icon().pixmap(32).toImage()
                              << QPixmap(QStringLiteral(":/quarnel.png")).toImage();
    }

    // Both images are brought to one format first, because QCOMPARE treats images of different
    // formats as unequal even where their colours agree.
    void storedPicturesMatchTheirOriginals()
    {
        QFETCH(QImage, drawn);
        QFETCH(QImage, original);
        // Pixels only: a decoded PNG carries a colour space, which painting ignores.
        for (QImage *image : {&drawn, &original}) {
            *image = image->convertToFormat(QImage::Format_ARGB32);
            image->setColorSpace(QColorSpace());
        }
        QCOMPARE(drawn, original);
    }

    // A part exposed is drawn exactly as the whole would be there, and
    // nothing around it is touched.
    void backgroundPaintsOnlyWhatIsExposed()
    {
        const QSize classic = Layout::size(13005, 8775);
        const QImage whole = paintedBackground(classic);
        // The first part lies away from the top and left edges. The second starts five pixels left
        // of the image and runs on to x 1994, so it has to be clipped. The third is a single
        // column, where an error of one pixel would show.
        for (const QRect &exposed : {QRect(10, 20, 300, 7), QRect(-5, 580, 2000, 40), QRect(866, 0, 1, 585)}) {
            const QImage part = paintedBackground(classic, exposed);
            // Limits the comparison to pixels that exist; copy() would fill anything beyond the
            // image with made-up ones.
            const QRect inside = exposed & whole.rect();
            QCOMPARE(part.copy(inside), whole.copy(inside));
            // The corners stand in for the surroundings. One that lies within the exposed part is
            // skipped, since it is rightly painted over.
            for (const QPoint corner : {QPoint(0, 0), QPoint(classic.width() - 1, 0), QPoint(0, classic.height() - 1)}) {
                if (!inside.contains(corner))
                    QCOMPARE(part.pixel(corner), Untouched);
            }
        }
    }

    // A missing or damaged stored copy would quietly decode the picture at
    // every start instead; the stored copies are a few kilobytes, where the
    // pictures are megabytes.
    void backgroundsAreStoredByTheBuild_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("unscaled") << QSize(805, 805);
        QTest::newRow("Games window") << Layout::size(13005, 8775);
    }

    void backgroundsAreStoredByTheBuild()
    {
        QFETCH(QSize, size);
        QVERIFY(Background::isStored(size));
        // The resource name carries the size in pixels, so 805 by 805 is looked up as
        // background-805x805.rows. A change to that pattern in the build must be made here too.
        const QResource stored(QStringLiteral(":/prescaled/background-%1x%2.rows").arg(size.width()).arg(size.height()));
        QVERIFY(stored.isValid());
        // Tells a compact copy from a full one: 805 by 805 pixels at four bytes each would take
        // 2,592,100 bytes, far above this limit of 65,536.
        QCOMPARE_LT(stored.size(), 64 * 1024);
    }

    void clientAreaShowsTheBackgroundFromItsTopLeftCorner()
    {
        Sandbox box;
        MainWindow *w = box.mainWindow();
        w->show();
        // Grabs the viewport, where the background is drawn, rather than the window with its menu
        // bar. start() has not been called, so no Directories window covers it.
        const QImage shot = child<QMdiArea>(w, "workspace")->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = QImage(QStringLiteral(":/background.jpg")).convertToFormat(QImage::Format_RGB32);
        // Window and picture may differ in size, so only the area both have is compared, from the
        // top left corner of each.
        const QRect shown = shot.rect() & picture.rect();
        // Two empty copies would compare equal, and the test would pass without having looked at a
        // pixel.
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shot.copy(shown), picture.copy(shown));
    }

    void menuBarMatchesTheLayout()
    {
        Sandbox box;
        MainWindow *w = box.mainWindow();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quarnel - VER. 0.15"));

        const QList<QAction *> tops = w->menuBar()->actions();
        QStringList topCaptions;
        for (QAction *a : tops)
            topCaptions << a->text();
        QCOMPARE(topCaptions, (QStringList{"&File", "&Options", "&Games"}));

        // Turns a menu into a list of object name and caption, with a dash for a separator. An
        // action that has a shortcut, is checkable, disabled or hidden adds an extra entry, which
        // makes the comparison with the expected list fail.
        auto items = [](QMenu *menu) {
            QStringList out;
            for (QAction *a : menu->actions()) {
                out << a->objectName() + u'=' + (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->shortcut().isEmpty() || a->isCheckable() || !a->isEnabled() || !a->isVisible())
                    out << QStringLiteral("unexpected state");
            }
            return out;
        };
        QCOMPARE(items(child<QMenu>(w, "fileMenu")),
                 (QStringList{"playGameAction=&Play Game", "saveAction=&Save Configuration", "fileSeparator=-",
                              "quitAction=Quit"}));
        QCOMPARE(items(child<QMenu>(w, "optionsMenu")),
                 (QStringList{"directoriesAction=&Directorys", "videoAction=&Video", "inputAction=&Input",
                              "soundAction=&Sound", "extrasFolderAction=Extras Folder...",
                              "emulatorOptionsAction=Emulator Options..."}));
        // Check ROMs waits, disabled, for a list from today's emulator.
        for (const char *name : {"checkRomsAction", "checkRomsWithEmulatorAction"}) {
            QAction *checkRoms = child<QAction>(w, name);
            QVERIFY(!checkRoms->isEnabled());
            // Enabled only after its disabled state has been checked; otherwise items() would add
            // its extra entry for both actions and the list below would not match.
            checkRoms->setEnabled(true);
        }
        QCOMPARE(items(child<QMenu>(w, "gamesMenu")),
                 (QStringList{"updateListAction=&Update List", "checkRomsAction=Check ROMs",
                              "checkRomsWithEmulatorAction=Check ROMs with the Emulator",
                              "machineOptionsMenuAction=Machine Options...",
                              "startWithFileMenuAction=Start with File..."}));
    }

    void videoInputAndSoundDoNothing()
    {
        Sandbox box;
        MainWindow *w = box.mainWindow();
        for (const char *name : {"videoAction", "inputAction", "soundAction"})
            child<QAction>(w, name)->trigger();
        QVERIFY(box.messages.isEmpty());
        // start() was not called, so a Directories window could only have come from one of the
        // three actions.
        QVERIFY(!w->directoriesWindow());
        QCOMPARE(box.programEnds, 0);
    }

    void directoriesAndUpdateListOpenTheSameWindow()
    {
        Sandbox box;
        MainWindow *w = box.mainWindow();
        // Set before the window is first opened, so that the window made afresh at the end has a
        // path to show.
        box.session().setFolder(Folders::Emulator, QStringLiteral("/emu"));
        child<QAction>(w, "directoriesAction")->trigger();
        DirectoriesWindow *config = w->directoriesWindow();
        QVERIFY(config);
        // Spoils the size on purpose: opening the window again must restore it as well as keep the
        // same window.
        config->subWindow()->resize(100, 100);
        child<QAction>(w, "updateListAction")->trigger();
        QCOMPARE(w->directoriesWindow(), config);
        QCOMPARE(config->subWindow()->size(), Layout::size(8280, 6630));

        // After the close box destroyed it, the next opening makes it afresh,
        // showing the directories in force.
        config->subWindow()->close();
        // The window may be destroyed only once the event loop runs, so this keeps processing
        // events until the pointer is null. Triggering the action at once could find the old
        // window still there.
        QTRY_VERIFY(!w->directoriesWindow());
        child<QAction>(w, "directoriesAction")->trigger();
        QVERIFY(w->directoriesWindow());
        QCOMPARE(child<QLineEdit>(w->directoriesWindow(), "emulatorFolderEdit")->text(), QStringLiteral("/emu"));
    }

    void playGameWithMissingFileReportsAndKeepsRunning()
    {
        Sandbox box;
        // Points to a folder that was never created, so the files needed to play cannot be found.
        // The error has to be shown where it arises, without ending the program.
        box.session().setFolder(Folders::Emulator, box.path("nothing-here"));
        child<QAction>(box.mainWindow(), "playGameAction")->trigger();
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '76':")));
    }

    void quit_data()
    {
        // Quitting removes the batch file. The row without one makes sure that having nothing to
        // remove is not reported as an error.
        QTest::addColumn<bool>("batchPresent");
        QTest::newRow("no batch file") << false;
        QTest::newRow("batch file left over") << true;
    }
    void quit()
    {
        QFETCH(bool, batchPresent);
        Sandbox box;
        if (batchPresent) {
            QDir().mkpath(box.configDir());
            writeFile(Platform::batchFile(), "echo\r\n");
        }
        child<QAction>(box.mainWindow(), "quitAction")->trigger();
        QCOMPARE(box.programEnds, 1);
        QVERIFY(box.messages.isEmpty());
        QVERIFY(!QFile::exists(Platform::batchFile()));
    }

    // The counterpart of quit(): both end the program once, but only the Quit action removes the
    // batch file. Moving the removal into the handling of the window's closing would break this
    // test.
    void closingTheMainWindowEndsTheProgramAndKeepsTheBatchFile()
    {
        Sandbox box;
        QDir().mkpath(box.configDir());
        writeFile(Platform::batchFile(), "echo\r\n");
        box.mainWindow()->show();
        box.mainWindow()->close();
        QCOMPARE(box.programEnds, 1);
        QVERIFY(QFile::exists(Platform::batchFile()));
    }

    void runBatchWritesTheTextWithCrLf_data()
    {
        // The texts are run one after another in the same Sandbox, and only the file left by the
        // last call is compared.
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one command") << QStringList{"dir"} << QByteArray("dir\r\n");
        // The closing line break is added even when there is no text before it.
        QTest::newRow("empty text") << QStringList{""} << QByteArray("\r\n");
        // Line breaks within the text are kept as they are, and just one is added at the end.
        QTest::newRow("three lines") << QStringList{"a\r\nb\r\nc"} << QByteArray("a\r\nb\r\nc\r\n");
        // The file must be cut to the new length. Overwriting only its beginning would leave the
        // rest of the longer command behind the x.
        QTest::newRow("second call replaces a longer first")
            << QStringList{"a much longer first command", "x"} << QByteArray("x\r\n");
    }
    void runBatchWritesTheTextWithCrLf()
    {
        QFETCH(QStringList, texts);
        QFETCH(QByteArray, expected);
        Sandbox box;
        // A missing interpreter keeps these from running anything.
        Platform::setInterpreterForTesting(box.path("no-such-interpreter"));
        // Each call also reports the missing interpreter. Those messages are not checked here;
        // runBatchReportsAMissingInterpreterAndGoesOn does that.
        for (const QString &text : texts)
            box.runBatch(text);
        QCOMPARE(readFile(Platform::batchFile()), expected);
        // In Qt's permission flags the last two hexadecimal digits are those of group and others.
        // The folder that holds the batch file must grant them nothing, while the owner's bits are
        // left out of the comparison.
        QCOMPARE(QFileInfo(box.configDir()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void runBatchRunsTheFileWithoutWaiting()
    {
        Sandbox box;
        const QString marker = box.path("marker");
        const QString late = box.path("late");
        // The first command shows that the batch runs, the second, a second later, that nobody
        // waited for it. The lines are parted by a carriage return and a line feed; a Unix shell
        // would take the carriage return as part of the file name, so finding the plain name shows
        // that it does not reach the shell.
        box.runBatch(QStringLiteral("echo hi > %1\r\nsleep 1; echo \"$1\" > %2").arg(marker, late));
        // The run has returned while the batch still sleeps.
        QVERIFY(!QFile::exists(late));
        QVERIFY(waitForFile(marker));
        QCOMPARE(readFile(marker), QByteArray("hi\n"));
        QVERIFY(waitForFile(late));
        // The second command echoes its first argument, so this checks that the interpreter is
        // started with /b after the batch file.
        QCOMPARE(readFile(late), QByteArray("/b\n"));
        QVERIFY(box.messages.isEmpty());
    }

    void runBatchReportsAMissingInterpreterAndGoesOn()
    {
        Sandbox box;
        Platform::setInterpreterForTesting(box.path("no-such-interpreter"));
        box.runBatch(QStringLiteral("dir"));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '53':\n\nFile not found")));
        QCOMPARE(box.programEnds, 0);
        // The file is written before the interpreter is started, so it holds the command even
        // though nothing could run it.
        QCOMPARE(readFile(Platform::batchFile()), QByteArray("dir\r\n"));
    }

    void runBatchReportsAnUnwritableBatchFile()
    {
        Sandbox box;
        // mkpath() creates the parent folders too, so the folder in the way is the only obstacle
        // to writing.
        QDir().mkpath(Platform::batchFile()); // a folder where the file should be
        box.runBatch(QStringLiteral("dir"));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '75':")));
        QCOMPARE(box.programEnds, 0);
    }

    void escapedRuntimeErrorIsShownAndEndsTheProgram()
    {
        Sandbox box;
        // No games have been loaded, so the access raises an error that nothing inside the call
        // handles. Guard::guarded() is the last stop: it shows the message and ends the program,
        // unlike the errors of runBatch and Play Game, after which the program goes on.
        Guard::guarded([&] { box.session().games().at(1); });
        QCOMPARE(box.messages, QStringList{"Run-time error '9':\n\nSubscript out of range"});
        QCOMPARE(box.programEnds, 1);
    }
};

// Creates the application object that the widgets and pixmaps in these tests need.
QTEST_MAIN(TestApp)
#include "tst_app.moc"
