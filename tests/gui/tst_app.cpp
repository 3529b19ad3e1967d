// Start-up, the main window's menus, quit, the command runner and the emulator
// command lines.
#include "TestSupport.h"

#include "core/settings/Folders.h"
#include "core/emulator/CommandLine.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "app/Module1.h"
#include "core/files/Platform.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/DirectoriesWindow.h"
#include "core/settings/SettingsFile.h"

#include <QColorSpace>
#include <QDir>
#include <QImage>
#include <QResource>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>

class TestApp : public QObject
{
    Q_OBJECT

private:
    // Writes a settings file naming emu as the emulator folder.
    void writeSettings(const Sandbox &box, const QString &emu)
    {
        QDir().mkpath(box.configDir());
        writeFile(Platform::settingsFile(),
                  QStringLiteral("\"%1\",\"/roms\",\"/samples\",\"/snap\"\r\n\"/icons\"\r\n").arg(emu).toUtf8());
    }

private slots:
    void firstRunShowsMessageThenDirectoriesWindow()
    {
        Sandbox box;
        MDIForm1::instance()->MDIForm_Load();

        QCOMPARE(box.messages,
                 QStringList{"This is The First Time you open Quarnel, Please Configure and Click Save"});
        Config *config = Config::existing();
        QVERIFY(config);
        QVERIFY(config->subWindow()->isVisibleTo(MDIForm1::instance()));
        QCOMPARE(config->subWindow()->size(), Layout::size(8280, 6630));
        QVERIFY(config->txtFileName->text().isEmpty());
        QVERIFY(!Games::existing());
        QVERIFY(AppState::MameDir.isEmpty());
        QVERIFY(AppState::RomPathArg.isEmpty());
    }

    void startupWithoutBothCatalogueFiles_data()
    {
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
        writeSettings(box, emu);

        MDIForm1::instance()->MDIForm_Load();

        QCOMPARE(box.messages, QStringList{"You Need to update the GameList"});
        QCOMPARE(box.programEnds, 0);
        Config *config = Config::existing();
        QVERIFY(config->subWindow()->isVisibleTo(MDIForm1::instance()));
        QCOMPARE(config->txtFileName->text(), emu);
        QCOMPARE(config->txtDir[0]->text(), QStringLiteral("/roms"));
        QCOMPARE(config->txtDir[1]->text(), QStringLiteral("/samples"));
        QCOMPARE(config->txtDir[2]->text(), QStringLiteral("/snap"));
        QCOMPARE(config->txtDir[3]->text(), QStringLiteral("/icons"));
        QCOMPARE(AppState::MameDir, emu);
        QCOMPARE(AppState::RomPathArg, QStringLiteral(" -rp /roms"));
        QCOMPARE(AppState::SamplePathArg, QStringLiteral(" -sp /samples"));
    }

    void startupWithCatalogueLoadsGames()
    {
        Sandbox box;
        const QString emu = box.emulatorFolder(generatedGames(5));
        writeSettings(box, emu);

        MDIForm1::instance()->MDIForm_Load();

        QVERIFY(box.messages.isEmpty());
        Games *games = Games::existing();
        QVERIFY(games && games->subWindow()->isVisibleTo(MDIForm1::instance()));
        QCOMPARE(games->model()->rowCount(), 5);
        // The Directories window is loaded with the paths but not shown.
        QVERIFY(!Config::existing()->subWindow()->isVisibleTo(MDIForm1::instance()));
        QCOMPARE(Config::existing()->txtFileName->text(), emu);
    }

    void shortSettingsFileKeepsWhatWasReadAndGoesOn()
    {
        Sandbox box;
        QDir().mkpath(box.configDir());
        writeFile(Platform::settingsFile(), "\"/emu\",\"/roms\",\"/samples\",\"/snap\"\r\n");

        MDIForm1::instance()->MDIForm_Load();

        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(Platform::settingsFile()));
        QVERIFY(box.messages[0].contains(QStringLiteral("4 of the 5")));
        QCOMPARE(AppState::PathSettings.SnapPath, QStringLiteral("/snap"));
        QVERIFY(AppState::PathSettings.IconPath.isEmpty());
        QCOMPARE(AppState::MameDir, QStringLiteral("/emu"));
        QVERIFY(Config::existing()->subWindow()->isVisibleTo(MDIForm1::instance()));
        // The file is left for the user to repair by saving.
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"/emu\",\"/roms\",\"/samples\",\"/snap\"\r\n"));
    }

    // The build stores the pictures raw; what the windows draw from there
    // must be the originals as the program would decode and scale them.
    void storedPicturesMatchTheirOriginals_data()
    {
        QTest::addColumn<QImage>("drawn");
        QTest::addColumn<QImage>("original");
        const QImage background = QImage(QStringLiteral(":/background.jpg")).convertToFormat(QImage::Format_RGB32);
        const QSize classic = Layout::size(13005, 8775);
        QTest::newRow("background") << Layout::backgroundImage() << background;
        QTest::newRow("background as a pixmap") << Layout::background().toImage() << background;
        QTest::newRow("background for the Games window")
            << Layout::scaledBackground(classic)
            << background.scaled(classic, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QTest::newRow("background for a grown Games window")
            << Layout::scaledBackground(classic + QSize(200, 100))
            << background.scaled(classic + QSize(200, 100), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QTest::newRow("list background") << Layout::listBackground().toImage()
                                         << QPixmap(QStringLiteral(":/listback.jpg")).toImage();
        QTest::newRow("icon") << Layout::icon().pixmap(32).toImage()
                              << QPixmap(QStringLiteral(":/quarnel.png")).toImage();
    }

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

    // A compressed or misaligned copy would quietly be decoded into memory at
    // every start instead.
    void backgroundsAreDrawnFromTheProgramItself_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("resource");
        QTest::newRow("unscaled") << Layout::backgroundImage() << QStringLiteral(":/prescaled/background-805x805.rgb");
        QTest::newRow("Games window")
            << Layout::scaledBackground(Layout::size(13005, 8775)) << QStringLiteral(":/prescaled/background-867x585.rgb");
    }

    void backgroundsAreDrawnFromTheProgramItself()
    {
        QFETCH(QImage, image);
        QFETCH(QString, resource);
        const QResource stored(resource);
        QVERIFY(stored.isValid());
        QCOMPARE(static_cast<const void *>(image.constBits()), static_cast<const void *>(stored.data()));
    }

    void clientAreaShowsTheBackgroundFromItsTopLeftCorner()
    {
        Sandbox box;
        MDIForm1 *w = MDIForm1::instance();
        w->show();
        const QImage shot = w->mdiArea()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage picture = QImage(QStringLiteral(":/background.jpg")).convertToFormat(QImage::Format_RGB32);
        const QRect shown = shot.rect() & picture.rect();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shot.copy(shown), picture.copy(shown));
    }

    void menuBarMatchesTheLayout()
    {
        Sandbox box;
        MDIForm1 *w = MDIForm1::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Quarnel - VER. 0.15"));

        const QList<QAction *> tops = w->menuBar()->actions();
        QStringList topCaptions;
        for (QAction *a : tops)
            topCaptions << a->text();
        QCOMPARE(topCaptions, (QStringList{"&File", "&Options", "&Games"}));

        auto items = [](QMenu *menu) {
            QStringList out;
            for (QAction *a : menu->actions()) {
                out << a->objectName() + u'=' + (a->isSeparator() ? QStringLiteral("-") : a->text());
                if (!a->shortcut().isEmpty() || a->isCheckable() || !a->isEnabled() || !a->isVisible())
                    out << QStringLiteral("unexpected state");
            }
            return out;
        };
        QCOMPARE(items(w->mnuFile), (QStringList{"mnuPlay=&Play Game", "mnuSave=&Save Configuration",
                                                  "mnuHypen1=-", "mnuQuit=Quit"}));
        QCOMPARE(items(w->mnuOptions), (QStringList{"mnuDirectorys=&Directorys", "mnuVideo=&Video",
                                                     "mnuInput=&Input", "mnuSound=&Sound"}));
        // Check ROMs waits, disabled, for a list from today's emulator.
        QVERIFY(!w->mnuCheckRoms->isEnabled());
        w->mnuCheckRoms->setEnabled(true);
        QCOMPARE(items(w->mnuGames), (QStringList{"mnuUpdate=&Update List", "mnuCheckRoms=Check ROMs"}));
    }

    void videoInputAndSoundDoNothing()
    {
        Sandbox box;
        MDIForm1 *w = MDIForm1::instance();
        for (QAction *a : {w->mnuVideo, w->mnuInput, w->mnuSound})
            a->trigger();
        QVERIFY(box.messages.isEmpty());
        QVERIFY(!Config::existing());
        QCOMPARE(box.programEnds, 0);
    }

    void directoriesAndUpdateListOpenTheSameWindow()
    {
        Sandbox box;
        MDIForm1 *w = MDIForm1::instance();
        AppState::PathSettings.MamePath = QStringLiteral("/emu");
        w->mnuDirectorys->trigger();
        Config *config = Config::existing();
        QVERIFY(config);
        config->subWindow()->resize(100, 100);
        w->mnuUpdate->trigger();
        QCOMPARE(Config::existing(), config);
        QCOMPARE(config->subWindow()->size(), Layout::size(8280, 6630));

        // After the close box destroyed it, the next opening makes it afresh,
        // showing the directories in force.
        config->subWindow()->close();
        QTRY_VERIFY(!Config::existing());
        w->mnuDirectorys->trigger();
        QVERIFY(Config::existing());
        QCOMPARE(Config::existing()->txtFileName->text(), QStringLiteral("/emu"));
    }

    void playGameWithMissingFileReportsAndKeepsRunning()
    {
        Sandbox box;
        AppState::MameDir = box.path("nothing-here");
        MDIForm1::instance()->mnuPlay->trigger();
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '76':")));
    }

    void quit_data()
    {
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
        MDIForm1::instance()->mnuQuit->trigger();
        QCOMPARE(box.programEnds, 1);
        QVERIFY(box.messages.isEmpty());
        QVERIFY(!QFile::exists(Platform::batchFile()));
    }

    void closingTheMainWindowEndsTheProgramAndKeepsTheBatchFile()
    {
        Sandbox box;
        QDir().mkpath(box.configDir());
        writeFile(Platform::batchFile(), "echo\r\n");
        MDIForm1::instance()->show();
        MDIForm1::instance()->close();
        QCOMPARE(box.programEnds, 1);
        QVERIFY(QFile::exists(Platform::batchFile()));
    }

    void runBatchWritesTheTextWithCrLf_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("one command") << QStringList{"dir"} << QByteArray("dir\r\n");
        QTest::newRow("empty text") << QStringList{""} << QByteArray("\r\n");
        QTest::newRow("three lines") << QStringList{"a\r\nb\r\nc"} << QByteArray("a\r\nb\r\nc\r\n");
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
        for (const QString &text : texts)
            Module1::RunBatch(text);
        QCOMPARE(readFile(Platform::batchFile()), expected);
        QCOMPARE(QFileInfo(box.configDir()).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void runBatchRunsTheFileWithoutWaiting()
    {
        Sandbox box;
        const QString marker = box.path("marker");
        const QString late = box.path("late");
        Module1::RunBatch(QStringLiteral("echo hi > %1\r\nsleep 1; echo \"$1\" > %2").arg(marker, late));
        // RunBatch has returned while the batch still sleeps.
        QVERIFY(!QFile::exists(late));
        QVERIFY(waitForFile(marker));
        QCOMPARE(readFile(marker), QByteArray("hi\n"));
        QVERIFY(waitForFile(late));
        QCOMPARE(readFile(late), QByteArray("/b\n"));
        QVERIFY(box.messages.isEmpty());
    }

    void runBatchReportsAMissingInterpreterAndGoesOn()
    {
        Sandbox box;
        Platform::setInterpreterForTesting(box.path("no-such-interpreter"));
        Module1::RunBatch(QStringLiteral("dir"));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '53':\n\nFile not found")));
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(readFile(Platform::batchFile()), QByteArray("dir\r\n"));
    }

    void runBatchReportsAnUnwritableBatchFile()
    {
        Sandbox box;
        QDir().mkpath(Platform::batchFile()); // a folder where the file should be
        Module1::RunBatch(QStringLiteral("dir"));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].startsWith(QStringLiteral("Run-time error '75':")));
        QCOMPARE(box.programEnds, 0);
    }

    void escapedRuntimeErrorIsShownAndEndsTheProgram()
    {
        Sandbox box;
        Module1::Guarded([] { AppState::GameTable.at(1); });
        QCOMPARE(box.messages, QStringList{"Run-time error '9':\n\nSubscript out of range"});
        QCOMPARE(box.programEnds, 1);
    }

    void shellQuote_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain path") << "/emu/roms-1.0_x@y%z+=:," << "/emu/roms-1.0_x@y%z+=:,";
        QTest::newRow("space") << "/my roms" << "'/my roms'";
        QTest::newRow("semicolon") << "/a;rm -rf x" << "'/a;rm -rf x'";
        QTest::newRow("dollar") << "/$HOME" << "'/$HOME'";
        QTest::newRow("single quote") << "/it's" << "'/it'\"'\"'s'";
        QTest::newRow("non-ASCII letter") << "/jeux/é" << "'/jeux/é'";
        QTest::newRow("empty") << "" << "";
    }
    void shellQuote()
    {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        QCOMPARE(Platform::shellQuote(word), quoted);
    }

    void launchCommand_data()
    {
        QTest::addColumn<QString>("mameDir");
        QTest::addColumn<QString>("rom");
        QTest::addColumn<QString>("romArg");
        QTest::addColumn<QString>("sampleArg");
        QTest::addColumn<QString>("expected");
        const QString tail = QStringLiteral(" -afs -notb -nodd -nosl -noswitchres -noswitchbpp -hws -mouse -joy");
        QTest::newRow("padded name")
            << "/emu" << "astro   " << " -rp /emu/roms" << " -sp /emu/samples"
            << "/emu/mame astro    -rp /emu/roms -sp /emu/samples" + tail;
        QTest::newRow("eight-character name")
            << "/emu" << "mspacman" << " -rp /r" << " -sp /s" << "/emu/mame mspacman -rp /r -sp /s" + tail;
        QTest::newRow("no paths picked yet") << "/emu" << "pacman  " << "" << ""
                                             << "/emu/mame pacman  " + tail;
        QTest::newRow("folders with space and quote")
            << "/my emu" << "pacman  " << " -rp /my roms" << " -sp /it's"
            << "'/my emu/mame' pacman   -rp '/my roms' -sp '/it'\"'\"'s'" + tail;
        QTest::newRow("name needing quotes") << "/emu" << "a;b     " << "" << ""
                                             << "/emu/mame 'a;b'     " + tail;
        // An option without its folder would take the next option as the folder.
        QTest::newRow("empty ROM folder") << "/emu" << "btime   " << AppState::romPathArgFor("") << " -sp /s"
                                          << "/emu/mame btime    -sp /s" + tail;
        QTest::newRow("empty samples folder") << "/emu" << "btime   " << " -rp /r" << AppState::samplePathArgFor("")
                                              << "/emu/mame btime    -rp /r" + tail;
        QTest::newRow("bare options") << "/emu" << "btime   " << " -rp " << " -sp "
                                      << "/emu/mame btime   " + tail;
        // The interpreter drops a CR before each line end; '' keeps this one.
        QTest::newRow("CR LF inside a folder") << "/emu" << "btime   " << " -rp /a\r\nb" << ""
                                               << "/emu/mame btime    -rp '/a\r''\nb'" + tail;
        QTest::newRow("emulator folder that reads as an assignment")
            << "x=y" << "btime   " << "" << "" << "'x=y/mame' btime   " + tail;
        QTest::newRow("folder of one space") << "/emu" << "btime   " << AppState::romPathArgFor(" ") << ""
                                             << "/emu/mame btime    -rp ' '" + tail;
    }
    void launchCommand()
    {
        QFETCH(QString, mameDir);
        QFETCH(QString, rom);
        QFETCH(QString, romArg);
        QFETCH(QString, sampleArg);
        QFETCH(QString, expected);
        Emulator::LaunchPieces pieces{mameDir, rom, romArg, sampleArg,
                                      {" -afs", " -notb", " -nodd", " -nosl", " -noswitchres", " -noswitchbpp"}};
        QCOMPARE(Emulator::launchCommand(pieces), expected);
    }

    void refreshScript()
    {
        QCOMPARE(Emulator::refreshScript(QStringLiteral("/emu")),
                 QStringLiteral("/emu/mame -listfull -sortname > /emu/delete.me\r\n"
                                "/emu/mame -listfull -sortname > /emu/games.txt.new"
                                " && /emu/mame -listgames -sortname > /emu/gamedet.txt.new"
                                " && test -s /emu/games.txt.new && test -s /emu/gamedet.txt.new"
                                " && mv -f /emu/gamedet.txt.new /emu/gamedet.txt"
                                " && mv -f /emu/games.txt.new /emu/games.txt"));
        QVERIFY(Emulator::refreshScript(QStringLiteral("/my emu")).split(QStringLiteral("\r\n"))[1].startsWith(
                 QStringLiteral("'/my emu/mame' -listfull -sortname > '/my emu/games.txt.new' && ")));
    }
};

QTEST_MAIN(TestApp)
#include "tst_app.moc"
