// Saving the settings, the Directories window and the folder picker.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/emulator/CommandLine.h"
#include "core/files/Platform.h"
#include "core/settings/Folders.h"
#include "core/settings/SettingsFile.h"
#include "gui/DirectoriesWindow.h"
#include "gui/FolderPicker.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// The boxes and "..." buttons of the five rows, in the settings file's order.
const char *const rowEdits[Folders::Count] = {"emulatorFolderEdit", "romFolderEdit", "sampleFolderEdit",
                                              "snapshotFolderEdit", "iconFolderEdit"};
// Runs in step with rowEdits and with the index of Folders: 1 is romFolderEdit, romFolderButton
// and folders[1]. One row number serves the three, so an entry moved in one list has to move in
// the other.
const char *const rowButtons[Folders::Count] = {"emulatorFolderButton", "romFolderButton", "sampleFolderButton",
                                                "snapshotFolderButton", "iconFolderButton"};

// The position is an index into Folders, given either as a loop counter or as a name such as
// Folders::Roms.
QLineEdit *rowEdit(DirectoriesWindow *window, int position)
{
    return child<QLineEdit>(window, rowEdits[position]);
}

// Hands every pick of the Directories window this answer (empty: cancelled).
void answerPicks(const QString &folder)
{
    // The hook belongs to the class, not to one window, and answers later picks until another one
    // replaces it. It outlives this call, hence the captured copy of the folder.
    DirectoriesWindow::setPickerHook([folder](FolderPicker &) { return folder; });
}

// The picker the Directories window shows for a pick, made at its first one
// and kept for the next while it lives.
FolderPicker *windowPicker(Sandbox &box)
{
    FolderPicker *shown = nullptr;
    // Captures by reference, which holds up because the hook is removed again before the locals go
    // out of scope.
    DirectoriesWindow::setPickerHook([&](FolderPicker &picker) {
        shown = &picker;
        // The empty answer counts as a cancelled pick, so fetching the picker leaves the ROM
        // folder as it was.
        return QString();
    });
    box.directories()->pickFolder(Folders::Roms);
    // Removes the hook that refers to the local variable; a later pick would otherwise write
    // through a dangling reference.
    DirectoriesWindow::setPickerHook({});
    return shown;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own Sandbox, which the exact message counts and the
// checks for a missing settings file depend on.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void saveWritesTheFileTwiceWithoutAccumulating()
    {
        Sandbox box;
        box.session().setFolders(Folders{"/emu", "/roms", "/samples", "/snap", "/icons"});
        child<QAction>(box.mainWindow(), "saveAction")->trigger();
        child<QAction>(box.mainWindow(), "saveAction")->trigger();
        // One save's worth of text after two saves shows that the file is replaced, not appended
        // to. Four quoted values share the first line, the icon folder has the second, and both
        // end in CR LF.
        QCOMPARE(readFile(Platform::settingsFile()),
                 QByteArray("\"/emu\",\"/roms\",\"/samples\",\"/snap\"\r\n\"/icons\"\r\n"));
        // Masks out the owner's bits, so the comparison with an empty set says just that group and
        // others may neither read nor write the file.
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
        // Only the parent folder was created above, which leaves the name of the settings folder
        // free to be taken by this file.
        writeFile(box.configDir(), "in the way");
        box.session().setFolder(Folders::Emulator, QStringLiteral("/emu"));
        box.mainWindow()->saveFolders();
        QCOMPARE(box.programEnds, 0);
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(Platform::settingsFile()));
        // The failed save does not roll back the session: the new folder stays in use although it
        // never reached the disk.
        QCOMPARE(box.session().folders().emulator, QStringLiteral("/emu"));
        QCOMPARE(readFile(box.configDir()), QByteArray("in the way"));
    }

    void directoriesWindowLayout()
    {
        Sandbox box;
        DirectoriesWindow *c = box.directories();
        // Geometry, palette and focus are QWidget matters, so the lookups below need not name the
        // concrete class.
        auto widget = [c](const char *name) { return child<QWidget>(c, name); };
        QCOMPARE(c->windowTitle(), QStringLiteral("Config Window"));
        // The expected size goes through Layout's own conversion, so the test states layout units
        // and not pixels.
        QCOMPARE(c->size(), Layout::size(8160, 6225));
        QCOMPARE(child<QPushButton>(c, "saveButton")->text(), QStringLiteral("Save "));
        QCOMPARE(child<QLabel>(c, "emulatorFolderLabel")->text(),
                 QStringLiteral("Choose Location of   Mame.exe   File :"));
        QCOMPARE(child<QPushButton>(c, "updateGameListButton")->text(), QStringLiteral("Update Game List"));
        QCOMPARE(child<QLabel>(c, "snapshotFolderLabel")->text(), QStringLiteral("Snap Shot:"));
        QCOMPARE(widget("iconFolderEdit")->geometry(), Layout::rect(2280, 3120, 5175, 495));
        QPushButton *ok = child<QPushButton>(c, "okButton");
        QCOMPARE(ok->geometry(), Layout::rect(4200, 5280, 1095, 855));
        QCOMPARE(widget("emulatorFolderButton")->palette().color(QPalette::Button), QColor(192, 192, 192));
        // With neither flag set, Enter pressed in one of the boxes cannot trigger OK by way of
        // Qt's default button handling.
        QVERIFY(!ok->isDefault() && !ok->autoDefault());
        QCOMPARE(child<QLabel>(c, "romFolderLabel")->buddy(), widget("romFolderEdit"));
        // Tab order: the first box, then on through the layout's order.
        auto nextTabStop = [](QWidget *w) {
            // The focus chain is a ring that also holds widgets Tab skips, such as labels.
            // Stepping before testing keeps the starting widget from being returned as its own
            // successor.
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
            return w;
        };
        // The order is not row by row: the emulator row comes after OK, and its button comes
        // before its box.
        const char *const expected[] = {"romFolderEdit", "sampleFolderEdit", "snapshotFolderEdit",
                                        "romFolderButton", "sampleFolderButton", "snapshotFolderButton",
                                        "saveButton", "okButton", "emulatorFolderButton", "emulatorFolderEdit",
                                        "updateGameListButton", "iconFolderEdit", "iconFolderButton"};
        // Starts at 1 because each step compares a neighbouring pair: from romFolderEdit the next
        // stop must be sampleFolderEdit, and so on to iconFolderButton.
        for (size_t i = 1; i < std::size(expected); ++i)
            QCOMPARE(nextTabStop(widget(expected[i - 1])), widget(expected[i]));
    }

    void pickingSetsExactlyTheRowsValues_data()
    {
        // The number indexes rowButtons, rowEdits and Folders alike.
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
        DirectoriesWindow *c = box.directories();
        const QString picked = QStringLiteral("/picked dir");
        answerPicks(picked);
        QPushButton *button = child<QPushButton>(c, rowButtons[row]);
        button->click();
        button->click(); // the same folder twice is the same as once

        const Folders &folders = box.session().folders();
        // Looks at all five rows, so a pick that also reached a neighbour would fail. With row 1,
        // folders[1] and the second box hold "/picked dir" and the other four of each stay empty.
        for (int i = 0; i < Folders::Count; ++i) {
            QCOMPARE(folders[i], i == row ? picked : QString());
            QCOMPARE(rowEdit(c, i)->text(), i == row ? picked : QString());
        }
        // Ties the index to the named members: 0 must be emulator, 1 roms and 2 samples, or the
        // command line would get another row's folder.
        QCOMPARE(folders.emulator, row == 0 ? picked : QString());
        // The argument brings its own leading space and leaves a path with a space unquoted; an
        // empty folder gives no argument at all.
        QCOMPARE(CommandLine::romPathArgFor(folders.roms), row == 1 ? QStringLiteral(" -rp /picked dir") : QString());
        QCOMPARE(CommandLine::samplePathArgFor(folders.samples),
                 row == 2 ? QStringLiteral(" -sp /picked dir") : QString());
        // A pick changes the session and the box; the file is not written until a save.
        QVERIFY(!QFile::exists(Platform::settingsFile()));
    }

    void pickerOpensAtTheFolderInItsBox_data()
    {
        QTest::addColumn<QString>("inBox"); // relative to the scratch folder; empty: nothing typed
        // False means the picker falls back to the current directory.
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
        DirectoriesWindow *c = box.directories();
        // An empty row has to leave the box truly empty, so it does not go through path().
        const QString typed = inBox.isEmpty() ? QString() : box.path(inBox);
        rowEdit(c, Folders::Roms)->setText(typed);
        QString startedAt;
        // Starts as true, so the check for a disabled OK below can pass only if the hook really
        // ran.
        bool okEnabled = true;
        // Inspects the picker while the pick is under way, then answers it as cancelled.
        DirectoriesWindow::setPickerHook([&](FolderPicker &picker) {
            startedAt = picker.path();
            okEnabled = child<QPushButton>(&picker, "okButton")->isEnabled();
            return QString();
        });
        child<QPushButton>(c, "romFolderButton")->click();
        // A missing folder, a plain file and an empty box all end at the current directory, and
        // without a message, unlike a direct openFolder() on a missing folder.
        QCOMPARE(startedAt, opensThere ? typed : QDir::currentPath());
        QVERIFY(!okEnabled); // where it opens is no choice yet
        QVERIFY(box.messages.isEmpty());
        // Cancelling keeps the typed text even where it names no existing folder.
        QCOMPARE(rowEdit(c, Folders::Roms)->text(), typed);
    }

    void cancelledPickChangesNothing()
    {
        Sandbox box;
        DirectoriesWindow *c = box.directories();
        // A real pick comes first, so that a cancel which cleared the folder could be told from
        // one that left it alone.
        answerPicks(QStringLiteral("/first"));
        c->pickFolder(Folders::Roms);
        answerPicks(QString());
        c->pickFolder(Folders::Roms);
        QCOMPARE(box.session().folders().roms, QStringLiteral("/first"));
        QCOMPARE(rowEdit(c, Folders::Roms)->text(), QStringLiteral("/first"));
        QCOMPARE(CommandLine::romPathArgFor(box.session().folders().roms), QStringLiteral(" -rp /first"));
    }

    void newRomFolderChangesTheArgumentAtOnceButTheCommandOnlyAtTheNextClick()
    {
        Sandbox box;
        const QString emu = box.emulatorFolder(generatedGames(3));
        box.session().setFolder(Folders::Emulator, emu);
        DirectoriesWindow *c = box.directories();
        // The games window does not exist before a list has been loaded, so this has to come
        // before existingGames() is used.
        box.mainWindow()->loadGameList();
        box.existingGames()->selectEntry(1);
        const QString before = box.session().launchCommand();

        answerPicks(QStringLiteral("/newroms"));
        c->pickFolder(Folders::Roms);
        QCOMPARE(CommandLine::romPathArgFor(box.session().folders().roms), QStringLiteral(" -rp /newroms"));
        // The launch command is kept as built at the last selection, so a changed folder does not
        // reach it by itself.
        QCOMPARE(box.session().launchCommand(), before);
        // Selecting the same entry again is enough to rebuild the command with the new folder.
        box.existingGames()->selectEntry(1);
        QVERIFY(box.session().launchCommand().contains(QStringLiteral(" -rp /newroms ")));
    }

    void typedTextIsTakenOverAndSaved()
    {
        Sandbox box;
        DirectoriesWindow *c = box.directories();
        // Sends single key presses and no Enter, so the session has to follow the text as it is
        // typed.
        QTest::keyClicks(rowEdit(c, Folders::Samples), QStringLiteral("/typed samples"));
        QTest::keyClicks(rowEdit(c, Folders::Emulator), QStringLiteral("/emu"));
        QCOMPARE(box.session().folders().samples, QStringLiteral("/typed samples"));
        QCOMPARE(CommandLine::samplePathArgFor(box.session().folders().samples), QStringLiteral(" -sp /typed samples"));
        QCOMPARE(box.session().folders().emulator, QStringLiteral("/emu"));
        child<QPushButton>(c, "saveButton")->click();
        // Folders never set are written as empty quoted values, which keeps each value at its
        // place in the file.
        QCOMPARE(readFile(Platform::settingsFile()),
                 QByteArray("\"/emu\",\"\",\"/typed samples\",\"\"\r\n\"\"\r\n"));
    }

    void typedQuoteIsReportedOnceAndKeptInItsBox()
    {
        Sandbox box;
        DirectoriesWindow *c = box.directories();
        QLineEdit *roms = rowEdit(c, Folders::Roms);
        QPushButton *save = child<QPushButton>(c, "saveButton");
        // The message comes at the third character, when the box holds /a" and no more. The three
        // characters typed after it must not raise another.
        QTest::keyClicks(roms, QStringLiteral("/a\"b c"));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(QStringLiteral("ROMS folder /a\"")));
        QVERIFY(box.messages[0].contains(QStringLiteral("double quote")));
        // Taken over up to the quote; the box keeps what was typed to be mended.
        QCOMPARE(box.session().folders().roms, QStringLiteral("/a"));
        QCOMPARE(CommandLine::romPathArgFor(box.session().folders().roms), QStringLiteral(" -rp /a"));
        QCOMPARE(roms->text(), QStringLiteral("/a\"b c"));

        // Saved while the box still shows it: nothing written, the folder named.
        save->click();
        QCOMPARE(box.messages.size(), 2);
        QVERIFY(box.messages[1].contains(QStringLiteral("not saved")));
        QVERIFY(box.messages[1].contains(QStringLiteral("ROMS folder /a\"b c")));
        QVERIFY(!QFile::exists(Platform::settingsFile()));

        // Mended, it is taken over and saved, and a new quote is reported again.
        roms->setCursorPosition(2);
        // With the cursor at 2, just behind "/a", Delete removes the quote and leaves "/ab c".
        QTest::keyClick(roms, Qt::Key_Delete);
        QCOMPARE(box.session().folders().roms, QStringLiteral("/ab c"));
        save->click();
        // Still two: neither the mended text nor the successful save adds a message.
        QCOMPARE(box.messages.size(), 2);
        QCOMPARE(readFile(Platform::settingsFile()), QByteArray("\"\",\"/ab c\",\"\",\"\"\r\n\"\"\r\n"));
        // The cursor is still at 2, so the quote lands where the old one was. Mending the text
        // must have rearmed the report for this third message to appear.
        QTest::keyClicks(roms, QStringLiteral("\""));
        QCOMPARE(box.messages.size(), 3);
    }

    void pickedQuoteIsRefused()
    {
        Sandbox box;
        DirectoriesWindow *c = box.directories();
        answerPicks(QStringLiteral("/first"));
        c->pickFolder(Folders::Snapshots);
        answerPicks(QStringLiteral("/say \"cheese\""));
        c->pickFolder(Folders::Snapshots);
        c->pickFolder(Folders::Snapshots); // every pick is answered
        // Two refused picks give two messages, whereas typing on behind a quote reports it once.
        QCOMPARE(box.messages.size(), 2);
        QVERIFY(box.messages[0].contains(QStringLiteral("Snap Shot folder /say \"cheese\"")));
        // A picked path with a quote is dropped whole and the earlier folder stays; it is not cut
        // at the quote as typed text is.
        QCOMPARE(box.session().folders().snapshots, QStringLiteral("/first"));
        QCOMPARE(rowEdit(c, Folders::Snapshots)->text(), QStringLiteral("/first"));
    }

    void saveRefusesAQuoteReadFromAHandMadeFile()
    {
        // Unquoted values run to the comma, so a hand-made file can bring a quote.
        Sandbox box;
        QDir().mkpath(box.configDir());
        // The fourth value carries the quote in its middle, so it is read as part of the snapshot
        // folder and not as a delimiter.
        const QByteArray handMade = "/emu,/roms,/samples,/my\"snaps\r\n/icons\r\n";
        writeFile(Platform::settingsFile(), handMade);
        box.session().setFolders(SettingsFile::read(Platform::settingsFile()).paths);
        QCOMPARE(box.session().folders().snapshots, QStringLiteral("/my\"snaps"));
        box.mainWindow()->saveFolders();
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(QStringLiteral("Snap Shot folder /my\"snaps")));
        // Compared byte for byte: the refusal must come before the file is opened for writing, or
        // the old contents would be lost.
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
        box.session().setFolder(Folders::Emulator, emu);
        DirectoriesWindow *c = box.directories();
        // Shown first, so that the window being hidden after a good load, or left open after a
        // failed one, can be observed.
        c->showWindow();
        child<QPushButton>(c, "okButton")->click();
        if (loads) {
            QVERIFY(box.messages.isEmpty());
            // isVisibleTo() asks about the window relative to the main window, so the answer does
            // not depend on the main window being on screen.
            QVERIFY(!c->subWindow()->isVisibleTo(box.mainWindow()));
            QCOMPARE(box.existingGames()->model()->rowCount(), 4);
        } else {
            QCOMPARE(box.messages, QStringList{"You need to update Game List, Click Update Game List"});
            QVERIFY(c->subWindow()->isVisibleTo(box.mainWindow()));
            // With one file missing, the games window is not even created.
            QVERIFY(!box.existingGames());
        }
    }

    void okTestsNamesBuiltByPlainJoining()
    {
        // An empty emulator folder tests the root; a trailing separator doubles.
        Sandbox box;
        box.session().setFolder(Folders::Emulator, QString());
        box.directories()->loadGameList();
        QCOMPARE(box.messages.size(), 1);

        const QString emu = box.emulatorFolder(generatedGames(2));
        box.session().setFolder(Folders::Emulator, emu + u'/');
        box.directories()->loadGameList();
        // The count stays at the one message from the empty folder, so the second load succeeded.
        QCOMPARE(box.messages.size(), 1);
        QCOMPARE(box.existingGames()->model()->rowCount(), 2);
        // The doubled separator shows that the path is joined as it stands and not cleaned up
        // first.
        QCOMPARE(box.session().listReadPosition().file, emu + QStringLiteral("//games.txt"));
    }

    void pickerStartsWithOkDisabledAndReturnsTheOpenFolder()
    {
        Sandbox box;
        const QString root = box.path("tree");
        QDir().mkpath(root + "/a/b");
        QDir().mkpath(root + "/c");
        FolderPicker *p = windowPicker(box);
        QVERIFY(p);
        QPushButton *ok = child<QPushButton>(p, "okButton");
        QPushButton *cancel = child<QPushButton>(p, "cancelButton");
        QListWidget *folders = child<QListWidget>(p, "folderList");
        QCOMPARE(p->windowTitle(), QStringLiteral("Dir Dialog"));
        QVERIFY(!ok->isEnabled());
        QVERIFY(cancel->isEnabled());
        QCOMPARE(p->path(), QDir::currentPath());

        QVERIFY(p->openFolder(root));
        QVERIFY(ok->isEnabled());
        // Sub-folders are listed after the chain; a single click only highlights.
        QList<QListWidgetItem *> a;
        // The list also holds the chain of parent folders, so the entry is searched for by its
        // trimmed text. The size check below makes sure the match is unique.
        for (int i = 0; i < folders->count(); ++i) {
            if (folders->item(i)->text().trimmed() == QStringLiteral("a"))
                a << folders->item(i);
        }
        QCOMPARE(a.size(), 1);
        folders->setCurrentItem(a[0]);
        // "a" is merely highlighted here, so OK must answer with the open folder, root.
        ok->click();
        QCOMPARE(p->chosenFolder(), root);

        // Opened by double click: the result is the open folder.
        emit folders->itemDoubleClicked(a[0]);
        QCOMPARE(p->path(), root + "/a");
        ok->click();
        QCOMPARE(p->chosenFolder(), root + "/a");

        // Hidden, it keeps its folder for the next use.
        QCOMPARE(windowPicker(box), p);
        // No folder is opened in between: the cancelled pick above, made with an empty ROM box,
        // must have left root/a open for OK to return.
        ok->click();
        QCOMPARE(p->chosenFolder(), root + "/a");

        cancel->click();
        QVERIFY(p->chosenFolder().isEmpty());
    }

    void pickerCloseBoxActsAsCancelAndStartsAfresh()
    {
        Sandbox box;
        // A QPointer turns null when its object is deleted, which is how the end of the picker is
        // noticed below.
        QPointer<FolderPicker> p = windowPicker(box);
        p->openFolder(QDir::rootPath());
        p->takeOpenFolder(); // an earlier answer
        QCOMPARE(p->chosenFolder(), QDir::rootPath());
        p->show();
        p->close();
        QVERIFY(p->chosenFolder().isEmpty());
        // The deletion comes some time after close(), so this runs the event loop until the
        // pointer is null. The check of chosenFolder() before it needs the picker still alive.
        QTRY_VERIFY(!p);
        FolderPicker *again = windowPicker(box);
        QVERIFY(again);
        QVERIFY(!child<QPushButton>(again, "okButton")->isEnabled());
        QCOMPARE(again->path(), QDir::currentPath());
    }

    void pickerDriveChangeOpensItsRootAndEnablesOk()
    {
        Sandbox box;
        // Declared after the sandbox, so it is destroyed before the main window that is its
        // parent.
        FolderPicker p(box.mainWindow());
        QComboBox *drives = child<QComboBox>(&p, "driveList");
        QVERIFY(drives->count() >= 1);
        QCOMPARE(drives->itemText(0), QStringLiteral("/"));
        drives->setCurrentIndex(0);
        // Called directly because index 0 may already be the current one, in which case
        // setCurrentIndex() emits no change signal.
        p.openSelectedDrive();
        QCOMPARE(p.path(), QStringLiteral("/"));
        QVERIFY(child<QPushButton>(&p, "okButton")->isEnabled());
    }

    void pickerReportsAFolderThatCannotBeOpened()
    {
        Sandbox box;
        FolderPicker p(box.mainWindow());
        const QString before = p.path();
        QVERIFY(!p.openFolder(box.path("missing")));
        QCOMPARE(box.messages.size(), 1);
        QVERIFY(box.messages[0].contains(box.path("missing")));
        // A failed open leaves the picker at the folder it was showing.
        QCOMPARE(p.path(), before);
        QCOMPARE(box.programEnds, 0);
    }
};

// Supplies main() with the Qt application object that widgets need. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
