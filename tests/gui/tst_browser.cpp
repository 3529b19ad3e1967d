// The Games window, selection and launch, and the snapshot preview.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/emulator/CommandLine.h"
#include "core/files/Platform.h"
#include "core/settings/Folders.h"
#include "gui/DirectoriesWindow.h"
#include "gui/Layout.h"
#include "gui/LoadingNotice.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {

// The tail that launches with every video switch on must end in: the six video switches, then the
// fixed ones. Its leading space lets a test append it straight after a folder name. Where it is
// split into arguments, that same space has to be skipped as an empty part.
const QString Switches = QStringLiteral(" -afs -notb -nodd -nosl -noswitchres -noswitchbpp -hws -mouse -joy");

// The Games window's controls, by their object names.
QTreeView *gameList(GamesWindow *g)
{
    return child<QTreeView>(g, QStringLiteral("gameList"));
}
QPushButton *playButton(GamesWindow *g)
{
    return child<QPushButton>(g, QStringLiteral("playButton"));
}
QCheckBox *showSnapshots(GamesWindow *g)
{
    return child<QCheckBox>(g, QStringLiteral("showSnapshots"));
}
QLabel *snapshot(GamesWindow *g)
{
    return child<QLabel>(g, QStringLiteral("snapshot"));
}
QLineEdit *snapshotPathBox(GamesWindow *g)
{
    return child<QLineEdit>(g, QStringLiteral("snapshotPath"));
}

// Types a folder into a box of the Directories window over what it shows,
// as a person would: unsaved, it is the folder in force.
void typeFolder(Sandbox &box, const QString &edit, const QString &folder)
{
    // Goes through key events rather than setText(), so the box also emits textEdited, which Qt
    // sends only for a user's edits. Nothing here saves the Directories window, and the callers
    // rely on that.
    QLineEdit *line = child<QLineEdit>(box.directories(), edit);
    // Whatever the box holds is selected and erased first, or "/saved" and "/typed" would run
    // together into one path. When the new folder is empty, keyClicks() sends nothing and the box
    // is left empty, which is a case of its own for the snapshot path.
    if (!line->text().isEmpty()) {
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
    }
    QTest::keyClicks(line, folder);
}

// The Loading notice when one was made: a window of its own, without a parent.
QWidget *existingLoadingNotice()
{
    // topLevelWidgets() lists hidden windows too, so a notice that was made and then hidden is
    // still found. Callers therefore check isHidden() separately; nullptr means that no notice
    // exists at all.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QStringLiteral("loadingNotice"))
            return window;
    }
    return nullptr;
}

} // namespace

// Each test builds its own Sandbox, so no state passes from one to the next through this class. Qt
// Test runs a slot once for each row of the function with the same name plus _data, and QFETCH
// reads that row's columns by name, so the variable must be named as the column is.
class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void newWindowState()
    {
        Sandbox box;
        GamesWindow *g = box.games();
        QCOMPARE(g->windowTitle(), QStringLiteral("Mame Games. Choose And Play :-)"));
        // Joined without a separator, so the comparison also fixes that each entry carries its own
        // leading space, and the order in which they stand.
        QString videoSwitches;
        for (const char16_t *option : CommandLine::VideoSwitches)
            videoSwitches += QString::fromUtf16(option);
        QCOMPARE(videoSwitches, QStringLiteral(" -afs -notb -nodd -nosl -noswitchres -noswitchbpp"));
        QLabel *totalLabel = child<QLabel>(g, QStringLiteral("totalLabel"));
        QPushButton *closeButton = child<QPushButton>(g, QStringLiteral("closeButton"));
        QLineEdit *searchBox = child<QLineEdit>(g, QStringLiteral("searchBox"));
        QVERIFY(showSnapshots(g)->isChecked());
        // isHidden() tells whether the label itself was hidden. isVisible() would also be false
        // merely because a window around it is not on screen.
        QVERIFY(!snapshot(g)->isHidden());
        QVERIFY(snapshot(g)->pixmap().isNull());
        QVERIFY(!playButton(g)->isEnabled());
        QVERIFY(snapshotPathBox(g)->text().isEmpty());
        QVERIFY(child<QLabel>(g, QStringLiteral("gameCount"))->text().isEmpty());
        QCOMPARE(playButton(g)->text(), QStringLiteral("Let's Play"));
        QCOMPARE(closeButton->text(), QStringLiteral("Close Quarnel"));
        QCOMPARE(totalLabel->text(), QStringLiteral("Total Games"));
        QVERIFY(totalLabel->font().underline());
        QCOMPARE(showSnapshots(g)->text(), QStringLiteral("Show Snap Shots"));
        // The search row takes the top of the list's classic box.
        // Where the window shows them, whichever pane holds them.
        const auto inWindow = [g](QWidget *control) { return QRect(control->mapTo(g, QPoint(0, 0)), control->size()); };
        // geometry() would be relative to the pane that holds the list, so the position is mapped
        // to the window first. The numbers are classic layout units, which Layout turns into
        // pixels: the list runs from 525 down to 3855, and the search box starts above it at 120.
        QCOMPARE(inWindow(gameList(g)), Layout::rect(120, 525, 10455, 3330));
        QCOMPARE(inWindow(searchBox).top(), Layout::px(120));
        QCOMPARE(searchBox->accessibleName(), QStringLiteral("Search"));
        QCOMPARE(child<QTabWidget>(g, QStringLiteral("pictureTabs"))->geometry(), Layout::rect(120, 3960, 4695, 3975));
        QCOMPARE(playButton(g)->geometry(), Layout::rect(6960, 5160, 1695, 975));
        QCOMPARE(gameList(g)->header()->sectionSize(0), Layout::px(6612));
        QVERIFY(!gameList(g)->isSortingEnabled());
        // The background lies below every other control.
        QCOMPARE(g->children().indexOf(child<QLabel>(g, QStringLiteral("background"))),
                 g->children().indexOf(g->findChild<QWidget *>()));
    }

    // The background label paints the picture scaled to whatever size the
    // window gives it, as a label with scaled contents would.
    void backgroundFillsTheLabelAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("classic") << Layout::size(13005, 8775);
        // A second size with a different shape, 300 pixels wider but only 140 taller, catches a
        // picture that is scaled once and then kept, or that holds on to its proportions.
        QTest::newRow("grown") << Layout::size(13005, 8775) + QSize(300, 140);
    }

    void backgroundFillsTheLabelAtEverySize()
    {
        QFETCH(QSize, size);
        Sandbox box;
        QLabel *background = child<QLabel>(box.games(), QStringLiteral("background"));
        background->resize(size);
        // Both images are brought to the same pixel format, so that the comparison is about the
        // colours and not about how they are stored.
        const QImage shot = background->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = QImage(QStringLiteral(":/background.jpg"))
                                    .convertToFormat(QImage::Format_RGB32)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shot, expected);
    }

    void showSnapShotsHidesAndShowsThePicture()
    {
        Sandbox box;
        GamesWindow *g = box.games();
        // The contents of this pixmap do not matter, only that it is not null, so that hiding the
        // label can be told apart from clearing it.
        snapshot(g)->setPixmap(QPixmap(4, 4));
        showSnapshots(g)->click();
        QVERIFY(snapshot(g)->isHidden());
        QVERIFY(!snapshot(g)->pixmap().isNull());
        showSnapshots(g)->click();
        QVERIFY(!snapshot(g)->isHidden());
    }

    void closeQuarnel_data()
    {
        QTest::addColumn<bool>("batchPresent");
        QTest::newRow("no batch file") << false;
        QTest::newRow("batch file present") << true;
    }
    void closeQuarnel()
    {
        QFETCH(bool, batchPresent);
        Sandbox box;
        // Without the file, the row shows that closing also copes when there is nothing to remove.
        // In both rows the program must end exactly once and no batch file may be left.
        if (batchPresent) {
            QDir().mkpath(box.configDir());
            writeFile(Platform::batchFile(), "x\r\n");
        }
        child<QPushButton>(box.games(), QStringLiteral("closeButton"))->click();
        QCOMPARE(box.programEnds, 1);
        QVERIFY(!QFile::exists(Platform::batchFile()));
    }

    void closedWindowComesBackFreshAtTheNextLoad()
    {
        Sandbox box;
        box.loadGames(generatedGames(3));
        GamesWindow *g = box.existingGames();
        // A chosen game and an unchecked box are states a new window does not have, so the checks
        // further down can tell a fresh window from the old one brought back.
        g->selectEntry(2);
        showSnapshots(g)->click();
        g->subWindow()->close();
        // The window need not be gone when close() returns, so events are run until it is. From
        // here on g must not be used, as it may point to a deleted window.
        QTRY_VERIFY(!box.existingGames());

        // The games are not written again here. The new window has to fill its own model from the
        // list already present, which the row count of 3 confirms.
        box.mainWindow()->loadGameList();
        GamesWindow *again = box.existingGames();
        QVERIFY(again);
        QVERIFY(!playButton(again)->isEnabled());
        QVERIFY(showSnapshots(again)->isChecked());
        QVERIFY(snapshot(again)->pixmap().isNull());
        QCOMPARE(again->model()->rowCount(), 3);
        // Games chosen in the new window still start with every video switch.
        again->selectEntry(1);
        // Only the end of the command is compared, so the folders in front of it do not matter:
        // the last of the video switches must be directly followed by the fixed tail.
        QVERIFY(box.session().launchCommand().endsWith(QStringLiteral(" -noswitchbpp")
                                                       + QString::fromUtf16(CommandLine::FixedTail)));
    }

    void focusHidesLoading()
    {
        Sandbox box;
        GamesWindow *g = box.games();
        box.mainWindow()->show();
        g->showPlaced();
        // A widget has the focus only while its window is active, so without this wait the focus
        // checks below could fail for reasons that have nothing to do with the notice.
        QVERIFY(QTest::qWaitForWindowActive(box.mainWindow()));
        // The focus comes back to the window while the notice is up.
        gameList(g)->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(gameList(g)->hasFocus());
        g->loadingNotice()->show();
        // The list took the focus earlier so that this call really moves it. Setting the focus on
        // a widget that already has it sends no focus event, and the notice would stay up.
        g->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(g->hasFocus());
        QWidget *loading = existingLoadingNotice();
        QVERIFY(loading);
        QVERIFY(loading->isHidden());
        QCOMPARE(child<QLabel>(loading, QStringLiteral("loadingLabel"))->text(), QStringLiteral("Loading"));
        QCOMPARE(loading->size(), Layout::size(2640, 720));
    }

    void clickBuildsTheLaunchCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("padded");
        // Names are filled up to eight characters. "astro" has five and gets three spaces, and the
        // command adds one more before -rp, so four stand there in all; "mspacman" already has
        // eight and is followed by that single space.
        QTest::newRow("astro, three spaces") << "astro" << "astro   ";
        QTest::newRow("eight characters, one space before -rp") << "mspacman" << "mspacman";
    }
    void clickBuildsTheLaunchCommand()
    {
        QFETCH(QString, name);
        QFETCH(QString, padded);
        Sandbox box;
        box.loadGames({{"first", "1980", "M", "First"}, {name, "1981", "N", "Second"}});
        Folders folders = box.session().folders();
        folders.emulator = QStringLiteral("/emu");
        folders.roms = QStringLiteral("/emu/roms");
        folders.samples = QStringLiteral("/emu/samples");
        box.session().setFolders(folders);

        GamesWindow *g = box.existingGames();
        QTreeView *list = gameList(g);
        // Model rows count from 0 while entries count from 1, so row 1 is the entry 2 expected
        // below. Clicking the second game rather than the first keeps a default choice from
        // passing.
        const QModelIndex row2 = list->model()->index(1, 0);
        list->scrollTo(row2);
        // An item view receives its mouse events through its viewport, and visualRect() is in the
        // viewport's coordinates. The row is scrolled into view first, since a click must land on
        // a visible part of it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row2).center());

        QCOMPARE(box.session().selectedEntry(), 2);
        QCOMPARE(box.session().selectedName(), padded);
        QCOMPARE(box.session().launchCommand(), "/emu/mame " + padded + " -rp /emu/roms -sp /emu/samples" + Switches);
        QVERIFY(playButton(g)->isEnabled());
    }

    void letsPlayStartsTheEmulatorWithExactArguments_data()
    {
        QTest::addColumn<QString>("romFolder");
        QTest::newRow("plain") << "roms";
        QTest::newRow("space") << "my roms";
        // This row and the two after it hold characters that a shell or a batch file acts on. If
        // the folder were ever read as command text, it would be split, or touch would run and
        // leave a file named INJECTED.
        QTest::newRow("semicolon") << "roms; touch INJECTED";
        QTest::newRow("quote and dollar") << "it's $(touch INJECTED)";
        QTest::newRow("CR LF and a line of its own") << "roms\r\ntouch INJECTED\r\n";
    }
    void letsPlayStartsTheEmulatorWithExactArguments()
    {
        QFETCH(QString, romFolder);
        Sandbox box;
        const QList<FixtureGame> games{{"astro", "1980", "M", "Astro"}, {"pacman", "1980", "Midway", "Pac-Man"}};
        const QString emu = box.loadGames(games);
        // The program put in the emulator's place records the arguments it was started with, so
        // the test sees what really arrived and not just the command text.
        installStandin(emu, games);
        const QString roms = emu + u'/' + romFolder;
        box.session().setFolder(Folders::Roms, roms);
        box.session().setFolder(Folders::Samples, emu + "/samples");

        GamesWindow *g = box.existingGames();
        g->selectEntry(2);
        playButton(g)->click();
        QVERIFY(box.messages.isEmpty());
        QWidget *loading = existingLoadingNotice();
        QVERIFY(loading && loading->isHidden());

        const QString log = emu + "/mame-standin.log";
        // The emulator runs as a process of its own, so its log may appear some time after the
        // click has returned.
        QVERIFY(waitForFile(log));
        // The game's name arrives without the padding that the launch command shows, and each
        // folder arrives as one argument, even with spaces or line breaks in it.
        const QStringList expected{"pacman", "-rp", roms, "-sp", emu + "/samples", "-afs", "-notb", "-nodd",
                                   "-nosl", "-noswitchres", "-noswitchbpp", "-hws", "-mouse", "-joy"};
        // The log joins the arguments with tabs, which shows where one ends and the next begins:
        // "my roms" split in two would have a tab where the space is.
        QCOMPARE(QString::fromUtf8(readFile(log)), expected.join(u'\t') + u'\n');
        // A stray command could have run in the emulator's folder or in the test's own working
        // directory, so both are searched.
        QVERIFY(!QFile::exists(emu + "/INJECTED"));
        QVERIFY(!QFile::exists(QDir::current().filePath("INJECTED")));
    }

    void emptyFoldersAreLeftOutOfTheLaunch_data()
    {
        QTest::addColumn<bool>("roms");
        QTest::addColumn<bool>("samples");
        QTest::newRow("ROMs box empty") << false << true;
        QTest::newRow("samples box empty") << true << false;
        QTest::newRow("both empty") << false << false;
    }
    void emptyFoldersAreLeftOutOfTheLaunch()
    {
        QFETCH(bool, roms);
        QFETCH(bool, samples);
        Sandbox box;
        const QList<FixtureGame> games{{"btime", "1982", "Data East", "BurgerTime"}};
        const QString emu = box.loadGames(games);
        installStandin(emu, games);
        // Typed into the Directories window, then emptied again.
        DirectoriesWindow *directories = box.directories();
        QLineEdit *romEdit = child<QLineEdit>(directories, QStringLiteral("romFolderEdit"));
        QLineEdit *sampleEdit = child<QLineEdit>(directories, QStringLiteral("sampleFolderEdit"));
        // Both boxes are typed into, and then those whose flag is false are emptied again. In
        // "ROMs box empty", romEdit is cleared and sampleEdit keeps its folder. An emptied box
        // must count as empty, not as the text it held before.
        for (QLineEdit *edit : {romEdit, sampleEdit}) {
            QTest::keyClicks(edit, emu + "/x");
            if (!(edit == romEdit ? roms : samples)) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
            }
        }

        GamesWindow *g = box.existingGames();
        g->selectEntry(1);
        playButton(g)->click();
        const QString log = emu + "/mame-standin.log";
        QVERIFY(waitForFile(log));
        QStringList expected{"btime"};
        // A switch and its folder appear or vanish together. With both boxes empty, "btime" is
        // followed directly by "-afs"; an -rp left without its folder would take the next switch
        // as its value.
        if (roms)
            expected << "-rp" << emu + "/x";
        if (samples)
            expected << "-sp" << emu + "/x";
        // SkipEmptyParts drops the empty piece before the leading space of Switches, which would
        // otherwise be expected as an empty argument.
        expected << Switches.split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(QString::fromUtf8(readFile(log)), expected.join(u'\t') + u'\n');
        QVERIFY(box.messages.isEmpty());
    }

    void snapshotPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name without its padding") << "/snap" << "/snap/astro.png";
        // The path is the folder, a slash, the name and ".png", with no tidying of the folder:
        // "/snap/" gives two slashes, and an empty folder leaves just "/astro.png".
        QTest::newRow("trailing separator doubles") << "/snap/" << "/snap//astro.png";
        QTest::newRow("empty box: from the root") << "" << "/astro.png";
        QTest::newRow("edited, unsaved box") << "/typed" << "/typed/astro.png";
    }
    void snapshotPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        Sandbox box;
        box.loadGames({{"astro", "1980", "M", "Astro"}});
        // The saved folder differs from every row's, so a path that begins with "/saved" would
        // show that the session's folder was used instead of the box. That holds for the empty box
        // too, which does not fall back on the saved folder.
        box.session().setFolder(Folders::Snapshots, QStringLiteral("/saved"));
        typeFolder(box, QStringLiteral("snapshotFolderEdit"), folder);
        box.existingGames()->selectEntry(1);
        QCOMPARE(snapshotPathBox(box.existingGames())->text(), expected);
    }

    void snapshotOrPlaceholder()
    {
        Sandbox box;
        const QString snap = box.path("snap");
        QDir().mkpath(snap);
        savePng(snap + "/astro.png", Qt::red);
        // The file exists but cannot be decoded, unlike that of "nosnap", which is missing
        // altogether. Both cases must end in the placeholder.
        writeFile(snap + "/broken.png", "not a picture at all");
        box.loadGames({{"astro", "1980", "M", "Astro"}, {"nosnap", "1981", "N", "None"},
                       {"broken", "1982", "O", "Broken"}});
        typeFolder(box, QStringLiteral("snapshotFolderEdit"), snap);
        GamesWindow *g = box.existingGames();

        g->selectEntry(1);
        QCOMPARE(box.shownColour(), QColor(Qt::red));
        g->selectEntry(2);
        // The red picture was showing just before, so this also proves that a game without a
        // snapshot does not keep its predecessor's.
        QCOMPARE(box.shownColour(), placeholderColour());
        g->selectEntry(3); // undecodable: the placeholder, and the program goes on
        QCOMPARE(box.shownColour(), placeholderColour());
        QCOMPARE(box.programEnds, 0);
        QVERIFY(box.messages.isEmpty());

        // Another snapshot folder: the chosen game's picture follows at once.
        const QString other = box.path("other snap");
        QDir().mkpath(other);
        savePng(other + "/astro.png", Qt::blue);
        g->selectEntry(1);
        QCOMPARE(box.shownColour(), QColor(Qt::red));
        // The folder changes in the session, while the Directories box still holds the one typed
        // earlier and no game is selected anew. The picture must turn blue all the same.
        box.session().setFolder(Folders::Snapshots, other);
        QCOMPARE(box.shownColour(), QColor(Qt::blue));
    }

    // A picture keeps its proportions and stands centred in its box, whatever
    // its shape and the box's, the placeholder too.
    void pictureKeepsItsProportions_data()
    {
        QTest::addColumn<QSize>("picture"); // empty: no snapshot, the placeholder
        QTest::addColumn<QSize>("mainWindow"); // empty: the first size
        // A default QSize is invalid and counts as empty, which stands here for "leave the window
        // as it is". Two window sizes with four pictures each make eight rows.
        const QSize first, large(1300, 1000);
        for (const QSize &window : {first, large}) {
            const char *at = window.isEmpty() ? "first size" : "large window";
            QTest::addRow("200x50, %s", at) << QSize(200, 50) << window;
            QTest::addRow("50x200, %s", at) << QSize(50, 200) << window;
            QTest::addRow("square, %s", at) << QSize(120, 120) << window;
            QTest::addRow("placeholder, %s", at) << QSize() << window;
        }
    }

    void pictureKeepsItsProportions()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, mainWindow);
        Sandbox box;
        const QString snap = box.path("snap");
        QDir().mkpath(snap);
        if (!picture.isEmpty()) {
            QImage image(picture, QImage::Format_RGB32);
            image.fill(Qt::red);
            QVERIFY(image.save(snap + "/astro.png", "PNG"));
        }
        box.loadGames({{"astro", "1980", "M", "Astro"}});
        typeFolder(box, QStringLiteral("snapshotFolderEdit"), snap);
        GamesWindow *g = box.existingGames();
        // Taken before the main window grows, as the measure for knowing when the larger layout
        // has reached the label.
        const QSize firstBox = snapshot(g)->size();
        if (!mainWindow.isEmpty()) {
            box.mainWindow()->show();
            box.mainWindow()->resize(mainWindow);
            QTRY_VERIFY(snapshot(g)->width() > firstBox.width()); // a box of another size
        }
        g->selectEntry(1);
        box.shownColour(); // waits for the picture
        // Without a snapshot, the proportions to expect are those of the placeholder file itself,
        // read from the program's folder.
        const QSize expected = picture.isEmpty() ? QImage(Platform::programDir() + "/NoImage.png").size() : picture;
        // An image that failed to load has the size 0x0, and its height is a divisor further down.
        QVERIFY(!expected.isEmpty());

        // What shows: everything that is not the box's own (magenta) background.
        QLabel *shown = snapshot(g);
        // The label fills its own background in a colour that the red test picture does not
        // contain, so the margins around the picture can be told from the picture.
        QPalette palette = shown->palette();
        palette.setColor(QPalette::Window, Qt::magenta);
        shown->setPalette(palette);
        shown->setAutoFillBackground(true);
        // On a screen with a device pixel ratio above 1, the grab has more pixels than the label
        // has units. Scaling it back makes the measured rectangle comparable with the label's
        // size.
        const QImage grabbed = shown->grab().toImage().scaled(shown->size());
        QRect drawn;
        for (int y = 0; y < grabbed.height(); ++y) {
            for (int x = 0; x < grabbed.width(); ++x) {
                // Each differing pixel widens the rectangle just enough to take it in, so the
                // result is the smallest box around everything drawn. It stays empty when nothing
                // is drawn.
                if (QColor(grabbed.pixel(x, y)) != QColor(Qt::magenta))
                    drawn |= QRect(x, y, 1, 1);
            }
        }
        // Guards the ratio below: with nothing drawn the height would be 0, and with only a few
        // pixels, rounding alone would upset the proportions.
        QVERIFY2(drawn.width() > 20 && drawn.height() > 20, qPrintable(QStringLiteral("%1x%2").arg(drawn.width()).arg(drawn.height())));
        const double want = double(expected.width()) / expected.height();
        const double got = double(drawn.width()) / drawn.height();
        // Whole pixels cannot match a ratio exactly, so 3 percent is allowed. For the 200x50
        // picture the ratio wanted is 4, and anything between 3.88 and 4.12 passes.
        QVERIFY2(qAbs(got - want) / want < 0.03,
                 qPrintable(QStringLiteral("shown %1x%2 in a box of %3x%4")
                                .arg(drawn.width()).arg(drawn.height()).arg(shown->width()).arg(shown->height())));
        // As large as the box allows, and centred in it.
        QVERIFY(drawn.width() >= shown->width() - 2 || drawn.height() >= shown->height() - 2);
        // One pixel is allowed because an odd number of spare pixels cannot be divided equally
        // between the two sides.
        QVERIFY(qAbs(drawn.center().x() - shown->rect().center().x()) <= 1);
        QVERIFY(qAbs(drawn.center().y() - shown->rect().center().y()) <= 1);
    }

    void uncheckedBoxLoadsNothingButStillSetsThePath()
    {
        Sandbox box;
        const QString snap = box.path("snap");
        QDir().mkpath(snap);
        savePng(snap + "/astro.png", Qt::red);
        savePng(snap + "/blue.png", Qt::blue);
        box.loadGames({{"astro", "1980", "M", "Astro"}, {"blue", "1981", "N", "Blue"}});
        typeFolder(box, QStringLiteral("snapshotFolderEdit"), snap);
        GamesWindow *g = box.existingGames();
        g->selectEntry(1);
        showSnapshots(g)->click(); // unchecked
        // The label is hidden now, but the choice must still reach the path box. The blue file
        // exists and can be read, so only the unchecked box keeps it from being shown.
        g->selectEntry(2);
        QCOMPARE(snapshotPathBox(g)->text(), snap + "/blue.png");
        QVERIFY(snapshot(g)->isHidden());
        // Checking again shows the earlier picture, not this game's.
        showSnapshots(g)->click();
        // Blue here would mean that the picture was loaded while the box was unchecked, or that
        // checking it loads the current game's snapshot.
        QCOMPARE(box.shownColour(), QColor(Qt::red));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because a Q_OBJECT class declared in a .cpp file has no header through which its generated code
// could be built.
QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
