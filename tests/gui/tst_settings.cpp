// The settings file, the Directories window and the directory picker.
#include "TestSupport.h"

#include "core/settings/Folders.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "core/files/Platform.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/DirectoriesWindow.h"
#include "gui/FolderPicker.h"
#include "core/settings/SettingsFile.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void readerFollowsTheInputRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("read");
        const QStringList empty5{"", "", "", "", ""};
        QTest::newRow("writer's layout") << QByteArray("\"C:\\EMU\",\"r\",\"s\",\"p\"\r\n\"i\"\r\n")
                                         << QStringList{"C:\\EMU", "r", "s", "p", "i"} << 5;
        QTest::newRow("all empty") << QByteArray("\"\",\"\",\"\",\"\"\r\n\"\"\r\n") << empty5 << 5;
        QTest::newRow("comma inside quotes") << QByteArray("\"/games,old\",\"b\",\"c\",\"d\"\r\n\"e\"\r\n")
                                             << QStringList{"/games,old", "b", "c", "d", "e"} << 5;
        QTest::newRow("unquoted, one per line") << QByteArray("/emu\r\n/roms\r\n/samples\r\n/snap\r\n/icons\r\n")
                                                << QStringList{"/emu", "/roms", "/samples", "/snap", "/icons"} << 5;
        QTest::newRow("all on one line") << QByteArray("a,b,c,d,e")
                                         << QStringList{"a", "b", "c", "d", "e"} << 5;
        QTest::newRow("leading spaces: quoted kept, unquoted dropped")
            << QByteArray("\"  /a\",   /b,c,d\r\ne\r\n") << QStringList{"  /a", "/b", "c", "d", "e"} << 5;
        QTest::newRow("blank line and empty field") << QByteArray("a,,b\r\n\r\nc\r\n")
                                                    << QStringList{"a", "", "b", "", "c"} << 5;
        QTest::newRow("LF line ends") << QByteArray("\"a\",\"b\",\"c\",\"d\"\n\"e\"\n")
                                      << QStringList{"a", "b", "c", "d", "e"} << 5;
        QTest::newRow("only the first line") << QByteArray("\"a\",\"b\",\"c\",\"d\"\r\n")
                                             << QStringList{"a", "b", "c", "d", ""} << 4;
        QTest::newRow("empty file") << QByteArray() << empty5 << 0;
        QTest::newRow("a quote inside a path ends the value")
            << QByteArray("\"/a\"b\",\"c\",\"d\",\"e\"\r\n\"f\"\r\n") << QStringList{"/a", "c", "d", "e", "f"} << 5;
        QTest::newRow("UTF-8 path") << QByteArray("\"/jeux/\xc3\xa9t\xc3\xa9\",b,c,d,e")
                                    << QStringList{"/jeux/été", "b", "c", "d", "e"} << 5;
    }
    void readerFollowsTheInputRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, values);
        QFETCH(int, read);
        const SettingsFile::ReadResult result = SettingsFile::parse(file);
        QCOMPARE(result.valuesRead, read);
        QStringList got;
        for (int i = 0; i < PathSettings::Count; ++i)
            got << result.paths[i];
        QCOMPARE(got, values);
        QCOMPARE(result.problem.isEmpty(), read == 5);
    }

    void writerIsByteExactAndRoundTrips()
    {
        PathSettings paths{"/emu", "/games,old", "  /lead", "/snap", "/icons"};
        const QByteArray bytes = SettingsFile::format(paths);
        QCOMPARE(bytes, QByteArray("\"/emu\",\"/games,old\",\"  /lead\",\"/snap\"\r\n\"/icons\"\r\n"));
        QCOMPARE(SettingsFile::parse(bytes).paths, paths);
        QCOMPARE(SettingsFile::format(PathSettings{}), QByteArray("\"\",\"\",\"\",\"\"\r\n\"\"\r\n"));
    }

    void saveWritesTheFileTwiceWithoutAccumulating()
    {
        Sandbox box;
        AppState::PathSettings = PathSettings{"/emu", "/roms", "/samples", "/snap", "/icons"};
        MDIForm1::instance()->mnuSave->trigger();
        MDIForm1::instance()->mnuSave->trigger();
        QCOMPARE(readFile(Platform::settingsFile()),
                 QByteArray("\"/emu\",\"/roms\",\"/samples\",\"/snap\"\r\n\"/icons\"\r\n"));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(Platform::settingsFile()).permissions() & others, QFileDevice::Permissions());
        QVERIFY(box.messages.isEmpty());
    }

    void failedSaveKeepsTheOldFileAndTheProgramGoesOn()
    {
        Sandbox box;
        // The settings folder is a plain file: nothing can be written below it.
        QDir().mkpath(QFileInfo(box.configDir()).path());
        writeFile(box.configDir(), "in the way");
        AppState::PathSettings.MamePath = QStringLiteral("/emu");
        MDIForm1::instance()->mnuSave_Click();
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(Platform::settingsFile()));
        QCOMPARE(AppState::PathSettings.MamePath, QStringLiteral("/emu"));
        QCOMPARE(readFile(box.configDir()), QByteArray("in the way"));
    }

    void directoriesWindowLayout()
    {
        Sandbox box;
        Config *c = Config::instance();
        QCOMPARE(c->windowTitle(), QStringLiteral("Config Window"));
        QCOMPARE(c->size(), Layout::size(8160, 6225));
        QCOMPARE(c->cmdSave->text(), QStringLiteral("Save "));
        QCOMPARE(c->Label2->text(), QStringLiteral("Choose Location of   Mame.exe   File :"));
        QCOMPARE(c->Command1->text(), QStringLiteral("Update Game List"));
        QCOMPARE(c->lblDir[2]->text(), QStringLiteral("Snap Shot:"));
        QCOMPARE(c->txtDir[3]->geometry(), Layout::rect(2280, 3120, 5175, 495));
        QCOMPARE(c->cmdOK->geometry(), Layout::rect(4200, 5280, 1095, 855));
        QCOMPARE(c->cmdFileName->palette().color(QPalette::Button), QColor(192, 192, 192));
        QVERIFY(!c->cmdOK->isDefault() && !c->cmdOK->autoDefault());
        QCOMPARE(c->lblDir[0]->buddy(), c->txtDir[0]);
        // Tab order: the first box, then on through the layout's order.
        auto nextTabStop = [](QWidget *w) {
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        QWidget *expected[] = {c->txtDir[0], c->txtDir[1], c->txtDir[2], c->cmdDirRom, c->cmdDirSam,
                               c->cmdDirSnap, c->cmdSave, c->cmdOK, c->cmdFileName, c->txtFileName,
                               c->Command1, c->txtDir[3], c->cmdDirIcon};
        for (size_t i = 1; i < std::size(expected); ++i)
            QCOMPARE(nextTabStop(expected[i - 1]), expected[i]);
    }

    void pickingSetsExactlyTheRowsValues_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("emulator") << 0;
        QTest::newRow("roms") << 1;
        QTest::newRow("samples") << 2;
        QTest::newRow("snapshots") << 3;
        QTest::newRow("icons") << 4;
    }
    void pickingSetsExactlyTheRowsValues()
    {
        QFETCH(int, row);
        Sandbox box;
        Config *c = Config::instance();
        const QString picked = QStringLiteral("/picked dir");
        Config::SetPickerHook([&] { AppState::PickedDir = picked; });
        QPushButton *buttons[] = {c->cmdFileName, c->cmdDirRom, c->cmdDirSam, c->cmdDirSnap, c->cmdDirIcon};
        buttons[row]->click();
        buttons[row]->click(); // the same folder twice is the same as once

        QLineEdit *boxes[] = {c->txtFileName, c->txtDir[0], c->txtDir[1], c->txtDir[2], c->txtDir[3]};
        for (int i = 0; i < PathSettings::Count; ++i) {
            QCOMPARE(AppState::PathSettings[i], i == row ? picked : QString());
            QCOMPARE(boxes[i]->text(), i == row ? picked : QString());
        }
        QCOMPARE(AppState::MameDir, row == 0 ? picked : QString());
        QCOMPARE(AppState::RomPathArg, row == 1 ? QStringLiteral(" -rp /picked dir") : QString());
        QCOMPARE(AppState::SamplePathArg, row == 2 ? QStringLiteral(" -sp /picked dir") : QString());
        QVERIFY(!QFile::exists(Platform::settingsFile()));
    }

    void pickerOpensAtTheFolderInItsBox_data()
    {
        QTest::addColumn<QString>("inBox"); // relative to the scratch folder; empty: nothing typed
        QTest::addColumn<bool>("opensThere");
        QTest::newRow("existing folder") << "my roms" << true;
        QTest::newRow("folder with a quote") << "it's here" << true;
        QTest::newRow("missing folder") << "missing" << false;
        QTest::newRow("a file, not a folder") << "file.txt" << false;
        QTest::newRow("empty box") << "" << false;
    }
    void pickerOpensAtTheFolderInItsBox()
    {
        QFETCH(QString, inBox);
        QFETCH(bool, opensThere);
        Sandbox box;
        QDir().mkpath(box.path("my roms"));
        QDir().mkpath(box.path("it's here"));
        writeFile(box.path("file.txt"), "x");
        Config *c = Config::instance();
        const QString typed = inBox.isEmpty() ? QString() : box.path(inBox);
        c->txtDir[0]->setText(typed);
        QString startedAt;
        bool okEnabled = true;
        Config::SetPickerHook([&] {
            startedAt = Form4::existing()->path();
            okEnabled = Form4::existing()->cmdOK->isEnabled();
            AppState::PickedDir.clear();
        });
        c->cmdDirRom->click();
        QCOMPARE(startedAt, opensThere ? typed : QDir::currentPath());
        QVERIFY(!okEnabled); // where it opens is no choice yet
        QVERIFY(box.messages.isEmpty());
        QCOMPARE(c->txtDir[0]->text(), typed);
    }

    void cancelledPickChangesNothing()
    {
        Sandbox box;
        Config *c = Config::instance();
        Config::SetPickerHook([] { AppState::PickedDir = QStringLiteral("/first"); });
        c->cmdDirRom_Click();
        Config::SetPickerHook([] { AppState::PickedDir.clear(); });
        c->cmdDirRom_Click();
        QCOMPARE(AppState::PathSettings.RomPath, QStringLiteral("/first"));
        QCOMPARE(c->txtDir[0]->text(), QStringLiteral("/first"));
        QCOMPARE(AppState::RomPathArg, QStringLiteral(" -rp /first"));
    }

    void newRomFolderChangesTheArgumentAtOnceButTheCommandOnlyAtTheNextClick()
    {
        Sandbox box;
        const QString emu = box.emulatorFolder(generatedGames(3));
        AppState::MameDir = emu;
        Config *c = Config::instance();
        c->ListLoad();
        Games::existing()->lstRoms_ItemClick(1);
        const QString before = AppState::LaunchCommand;

        Config::SetPickerHook([] { AppState::PickedDir = QStringLiteral("/newroms"); });
        c->cmdDirRom_Click();
        QCOMPARE(AppState::RomPathArg, QStringLiteral(" -rp /newroms"));
        QCOMPARE(AppState::LaunchCommand, before);
        Games::existing()->lstRoms_ItemClick(1);
        QVERIFY(AppState::LaunchCommand.contains(QStringLiteral(" -rp /newroms ")));
    }

    void typedTextIsTakenOverAndSaved()
    {
        Sandbox box;
        Config *c = Config::instance();
        QTest::keyClicks(c->txtDir[1], QStringLiteral("/typed samples"));
        QTest::keyClicks(c->txtFileName, QStringLiteral("/emu"));
        QCOMPARE(AppState::PathSettings.SamplePath, QStringLiteral("/typed samples"));
        QCOMPARE(AppState::SamplePathArg, QStringLiteral(" -sp /typed samples"));
        QCOMPARE(AppState::MameDir, QStringLiteral("/emu"));
        c->cmdSave->click();
        QCOMPARE(readFile(Platform::settingsFile()),
                 QByteArray("\"/emu\",\"\",\"/typed samples\",\"\"\r\n\"\"\r\n"));
    }

    void typedQuoteIsReportedOnceAndKeptInItsBox()
    {
        Sandbox box;
        Config *c = Config::instance();
        QTest::keyClicks(c->txtDir[0], QStringLiteral("/a\"b c"));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(QStringLiteral("ROMS folder /a\"")));
        QVERIFY(box.messages[0].contains(QStringLiteral("double quote")));
        // Taken over up to the quote; the box keeps what was typed to be mended.
        QCOMPARE(AppState::PathSettings.RomPath, QStringLiteral("/a"));
        QCOMPARE(AppState::RomPathArg, QStringLiteral(" -rp /a"));
        QCOMPARE(c->txtDir[0]->text(), QStringLiteral("/a\"b c"));

        // Saved while the box still shows it: nothing written, the folder named.
        c->cmdSave->click();
        QCOMPARE(box.messages.size(), 2);
        QVERIFY(box.messages[1].contains(QStringLiteral("not saved")));
        QVERIFY(box.messages[1].contains(QStringLiteral("ROMS folder /a\"b c")));
        QVERIFY(!QFile::exists(Platform::settingsFile()));

        // Mended, it is taken over and saved, and a new quote is reported again.
        c->txtDir[0]->setCursorPosition(2);
        QTest::keyClick(c->txtDir[0], Qt::Key_Delete);
        QCOMPARE(AppState::PathSettings.RomPath, QStringLiteral("/ab c"));
        c->cmdSave->click();
        QCOMPARE(box.messages.size(), 2);
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"\",\"/ab c\",\"\",\"\"\r\n\"\"\r\n"));
        QTest::keyClicks(c->txtDir[0], QStringLiteral("\""));
        QCOMPARE(box.messages.size(), 3);
    }

    void pickedQuoteIsRefused()
    {
        Sandbox box;
        Config *c = Config::instance();
        Config::SetPickerHook([] { AppState::PickedDir = QStringLiteral("/first"); });
        c->cmdDirSnap_Click();
        Config::SetPickerHook([] { AppState::PickedDir = QStringLiteral("/say \"cheese\""); });
        c->cmdDirSnap_Click();
        c->cmdDirSnap_Click(); // every pick is answered
        QCOMPARE(box.messages.size(), 2);
        QVERIFY(box.messages[0].contains(QStringLiteral("Snap Shot folder /say \"cheese\"")));
        QCOMPARE(AppState::PathSettings.SnapPath, QStringLiteral("/first"));
        QCOMPARE(c->txtDir[2]->text(), QStringLiteral("/first"));
    }

    void saveRefusesAQuoteReadFromAHandMadeFile()
    {
        // Unquoted values run to the comma, so a hand-made file can bring a quote.
        Sandbox box;
        QDir().mkpath(box.configDir());
        const QByteArray handMade = "/emu,/roms,/samples,/my\"snaps\r\n/icons\r\n";
        writeFile(Platform::settingsFile(), handMade);
        AppState::PathSettings = SettingsFile::read(Platform::settingsFile()).paths;
        QCOMPARE(AppState::PathSettings.SnapPath, QStringLiteral("/my\"snaps"));
        MDIForm1::instance()->mnuSave_Click();
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(QStringLiteral("Snap Shot folder /my\"snaps")));
        QCOMPARE(readFile(Platform::settingsFile()), handMade);
    }

    void okChecksBothFiles_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("loads");
        QTest::newRow("both") << QStringList{"games.txt", "gamedet.txt"} << true;
        QTest::newRow("games.txt only") << QStringList{"games.txt"} << false;
        QTest::newRow("gamedet.txt only") << QStringList{"gamedet.txt"} << false;
    }
    void okChecksBothFiles()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, loads);
        Sandbox box;
        const QString emu = box.path("emu");
        QDir().mkpath(emu);
        const QList<FixtureGame> games = generatedGames(4);
        if (present.contains("games.txt"))
            writeFile(emu + "/games.txt", gamesTxt(games));
        if (present.contains("gamedet.txt"))
            writeFile(emu + "/gamedet.txt", gamedetTxt(games));
        AppState::MameDir = emu;
        Config *c = Config::instance();
        c->ShowWindow();
        c->cmdOK->click();
        if (loads) {
            QVERIFY(box.messages.isEmpty());
            QVERIFY(!c->subWindow()->isVisibleTo(MDIForm1::instance()));
            QCOMPARE(Games::existing()->model()->rowCount(), 4);
        } else {
            QCOMPARE(box.messages, QStringList{"You need to update Game List, Click Update Game List"});
            QVERIFY(c->subWindow()->isVisibleTo(MDIForm1::instance()));
            QVERIFY(!Games::existing());
        }
    }

    void okTestsNamesBuiltByPlainJoining()
    {
        // An empty emulator folder tests the root; a trailing separator doubles.
        Sandbox box;
        AppState::MameDir.clear();
        Config::instance()->cmdOK_Click();
        QCOMPARE(box.messages.size(), 1);

        const QString emu = box.emulatorFolder(generatedGames(2));
        AppState::MameDir = emu + u'/';
        Config::instance()->cmdOK_Click();
        QCOMPARE(box.messages.size(), 1);
        QCOMPARE(Games::existing()->model()->rowCount(), 2);
        QCOMPARE(Config::existing()->ListFile, emu + QStringLiteral("//games.txt"));
    }

    void pickerStartsWithOkDisabledAndReturnsTheOpenFolder()
    {
        Sandbox box;
        const QString root = box.path("tree");
        QDir().mkpath(root + "/a/b");
        QDir().mkpath(root + "/c");
        Form4 *p = Form4::instance();
        QCOMPARE(p->windowTitle(), QStringLiteral("Dir Dialog"));
        QVERIFY(!p->cmdOK->isEnabled());
        QVERIFY(p->cmdCancel->isEnabled());
        QCOMPARE(p->path(), QDir::currentPath());

        QVERIFY(p->OpenFolder(root));
        QVERIFY(p->cmdOK->isEnabled());
        // Sub-folders are listed after the chain; a single click only highlights.
        QList<QListWidgetItem *> a;
        for (int i = 0; i < p->Dir1->count(); ++i) {
            if (p->Dir1->item(i)->text().trimmed() == QStringLiteral("a"))
                a << p->Dir1->item(i);
        }
        QCOMPARE(a.size(), 1);
        p->Dir1->setCurrentItem(a[0]);
        p->cmdOK->click();
        QCOMPARE(AppState::PickedDir, root);

        // Opened by double click: the result is the open folder.
        emit p->Dir1->itemDoubleClicked(a[0]);
        QCOMPARE(p->path(), root + "/a");
        p->cmdOK->click();
        QCOMPARE(AppState::PickedDir, root + "/a");

        // Hidden, it keeps its folder for the next use.
        QCOMPARE(Form4::instance(), p);
        p->cmdOK->click();
        QCOMPARE(AppState::PickedDir, root + "/a");

        p->cmdCancel->click();
        QVERIFY(AppState::PickedDir.isEmpty());
    }

    void pickerCloseBoxActsAsCancelAndStartsAfresh()
    {
        Sandbox box;
        Form4 *p = Form4::instance();
        p->OpenFolder(QDir::rootPath());
        AppState::PickedDir = QStringLiteral("/earlier");
        p->show();
        p->close();
        QVERIFY(AppState::PickedDir.isEmpty());
        QTRY_VERIFY(!Form4::existing());
        Form4 *again = Form4::instance();
        QVERIFY(!again->cmdOK->isEnabled());
        QCOMPARE(again->path(), QDir::currentPath());
    }

    void pickerDriveChangeOpensItsRootAndEnablesOk()
    {
        Sandbox box;
        Form4 *p = Form4::instance();
        QVERIFY(p->Drive1->count() >= 1);
        QCOMPARE(p->Drive1->itemText(0), QStringLiteral("/"));
        p->Drive1->setCurrentIndex(0);
        p->Drive1_Change();
        QCOMPARE(p->path(), QStringLiteral("/"));
        QVERIFY(p->cmdOK->isEnabled());
    }

    void pickerReportsAFolderThatCannotBeOpened()
    {
        Sandbox box;
        Form4 *p = Form4::instance();
        const QString before = p->path();
        QVERIFY(!p->OpenFolder(box.path("missing")));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(box.path("missing")));
        QCOMPARE(p->path(), before);
        QCOMPARE(box.programEnds, 0);
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
