// The Games window, selection and launch, and the snapshot preview.
#include "TestSupport.h"

#include "core/settings/Folders.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "core/files/Platform.h"
#include "gui/games/GamesWindow.h"
#include "browser/GamesView.h"
#include "gui/LoadingNotice.h"
#include "gui/games/GameListModel.h"
#include "gui/DirectoriesWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

const QString Switches = QStringLiteral(" -afs -notb -nodd -nosl -noswitchres -noswitchbpp -hws -mouse -joy");

} // namespace

class TestBrowser : public QObject
{
    Q_OBJECT

private slots:
    void formLoadState()
    {
        Sandbox box;
        Games *g = Games::instance();
        QCOMPARE(g->windowTitle(), QStringLiteral("Mame Games. Choose And Play :-)"));
        QCOMPARE(QStringList({AppState::SwitchAutoFrameSkip, AppState::SwitchTripleBuffer,
                              AppState::SwitchDirectDraw, AppState::SwitchScanLines,
                              AppState::SwitchResolution, AppState::SwitchColorDepth})
                     .join(QString()),
                 QStringLiteral(" -afs -notb -nodd -nosl -noswitchres -noswitchbpp"));
        QVERIFY(g->chmPics->isChecked());
        QVERIFY(!g->PNGView->isHidden());
        QVERIFY(g->PNGView->pixmap().isNull());
        QVERIFY(!g->cmdRun->isEnabled());
        QCOMPARE(g->Text1->text(), QStringLiteral("Text1"));
        QVERIFY(g->lblCount->text().isEmpty());
        QCOMPARE(g->cmdRun->text(), QStringLiteral("Let's Play"));
        QCOMPARE(g->cmdQuit->text(), QStringLiteral("Close Quarnel"));
        QCOMPARE(g->lblTotal->text(), QStringLiteral("Total Games"));
        QVERIFY(g->lblTotal->font().underline());
        QCOMPARE(g->chmPics->text(), QStringLiteral("Show Snap Shots"));
        // The search row takes the top of the list's classic box.
        QCOMPARE(g->lstRoms->geometry(), Layout::rect(120, 525, 10455, 3330));
        QCOMPARE(g->view()->txtSearch->geometry().top(), Layout::px(120));
        QCOMPARE(g->view()->txtSearch->accessibleName(), QStringLiteral("Search"));
        QCOMPARE(g->PNGView->geometry(), Layout::rect(120, 3960, 4695, 3975));
        QCOMPARE(g->cmdRun->geometry(), Layout::rect(6960, 5160, 1695, 975));
        QCOMPARE(g->lstRoms->header()->sectionSize(0), Layout::px(6612));
        QVERIFY(!g->lstRoms->isSortingEnabled());
        // The background lies below every other control.
        QCOMPARE(g->children().indexOf(g->BackImage), g->children().indexOf(g->findChild<QWidget *>()));
    }

    // The background label paints the picture scaled to whatever size the
    // window gives it, as a label with scaled contents would.
    void backgroundFillsTheLabelAtEverySize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("classic") << Layout::size(13005, 8775);
        QTest::newRow("grown") << Layout::size(13005, 8775) + QSize(300, 140);
    }

    void backgroundFillsTheLabelAtEverySize()
    {
        QFETCH(QSize, size);
        Sandbox box;
        Games *g = Games::instance();
        g->BackImage->resize(size);
        const QImage shot = g->BackImage->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage expected = QImage(QStringLiteral(":/background.jpg"))
                                    .convertToFormat(QImage::Format_RGB32)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(shot, expected);
    }

    void showSnapShotsHidesAndShowsThePicture()
    {
        Sandbox box;
        Games *g = Games::instance();
        g->PNGView->setPixmap(QPixmap(4, 4));
        g->chmPics->click();
        QVERIFY(g->PNGView->isHidden());
        QVERIFY(!g->PNGView->pixmap().isNull());
        g->chmPics->click();
        QVERIFY(!g->PNGView->isHidden());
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
        if (batchPresent) {
            QDir().mkpath(box.configDir());
            writeFile(Platform::batchFile(), "x\r\n");
        }
        Games::instance()->cmdQuit->click();
        QCOMPARE(box.programEnds, 1);
        QVERIFY(!QFile::exists(Platform::batchFile()));
    }

    void closedWindowComesBackFreshAtTheNextLoad()
    {
        Sandbox box;
        loadGames(box, generatedGames(3));
        Games *g = Games::existing();
        g->lstRoms_ItemClick(2);
        g->chmPics->click();
        g->subWindow()->close();
        QTRY_VERIFY(!Games::existing());

        Config::instance()->ListLoad();
        Games *again = Games::existing();
        QVERIFY(again);
        QVERIFY(!again->cmdRun->isEnabled());
        QVERIFY(again->chmPics->isChecked());
        QVERIFY(again->PNGView->pixmap().isNull());
        QCOMPARE(again->model()->rowCount(), 3);
        QCOMPARE(AppState::SwitchColorDepth, QStringLiteral(" -noswitchbpp"));
    }

    void gotFocusHidesLoading()
    {
        Sandbox box;
        Loading::instance()->show();
        Games::instance()->Form_GotFocus();
        QVERIFY(Loading::existing()->isHidden());
        QCOMPARE(Loading::existing()->Label1->text(), QStringLiteral("Loading"));
        QCOMPARE(Loading::existing()->size(), Layout::size(2640, 720));
    }

    void clickBuildsTheLaunchCommand_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("padded");
        QTest::newRow("astro, three spaces") << "astro" << "astro   ";
        QTest::newRow("eight characters, one space before -rp") << "mspacman" << "mspacman";
    }
    void clickBuildsTheLaunchCommand()
    {
        QFETCH(QString, name);
        QFETCH(QString, padded);
        Sandbox box;
        loadGames(box, {{"first", "1980", "M", "First"}, {name, "1981", "N", "Second"}});
        AppState::MameDir = QStringLiteral("/emu");
        AppState::RomPathArg = QStringLiteral(" -rp /emu/roms");
        AppState::SamplePathArg = QStringLiteral(" -sp /emu/samples");

        Games *g = Games::existing();
        const QModelIndex row2 = g->lstRoms->model()->index(1, 0);
        g->lstRoms->scrollTo(row2);
        QTest::mouseClick(g->lstRoms->viewport(), Qt::LeftButton, {}, g->lstRoms->visualRect(row2).center());

        QCOMPARE(AppState::SelectedIndex, 2);
        QCOMPARE(AppState::SelectedRom, padded);
        QCOMPARE(AppState::LaunchCommand,
                 "/emu/mame " + padded + " -rp /emu/roms -sp /emu/samples" + Switches);
        QVERIFY(g->cmdRun->isEnabled());
    }

    void letsPlayStartsTheEmulatorWithExactArguments_data()
    {
        QTest::addColumn<QString>("romFolder");
        QTest::newRow("plain") << "roms";
        QTest::newRow("space") << "my roms";
        QTest::newRow("semicolon") << "roms; touch INJECTED";
        QTest::newRow("quote and dollar") << "it's $(touch INJECTED)";
        QTest::newRow("CR LF and a line of its own") << "roms\r\ntouch INJECTED\r\n";
    }
    void letsPlayStartsTheEmulatorWithExactArguments()
    {
        QFETCH(QString, romFolder);
        Sandbox box;
        const QList<FixtureGame> games{{"astro", "1980", "M", "Astro"}, {"pacman", "1980", "Midway", "Pac-Man"}};
        const QString emu = loadGames(box, games);
        installStandin(emu, games);
        const QString roms = emu + u'/' + romFolder;
        AppState::RomPathArg = AppState::romPathArgFor(roms);
        AppState::SamplePathArg = AppState::samplePathArgFor(emu + "/samples");

        Games *g = Games::existing();
        g->lstRoms_ItemClick(2);
        g->cmdRun->click();
        QVERIFY(box.messages.isEmpty());
        QVERIFY(Loading::existing() && Loading::existing()->isHidden());

        const QString log = emu + "/mame-standin.log";
        QVERIFY(waitForFile(log));
        const QStringList expected{"pacman", "-rp", roms, "-sp", emu + "/samples", "-afs", "-notb", "-nodd",
                                   "-nosl", "-noswitchres", "-noswitchbpp", "-hws", "-mouse", "-joy"};
        QCOMPARE(QString::fromUtf8(readFile(log)), expected.join(u'\t') + u'\n');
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
        const QString emu = loadGames(box, games);
        installStandin(emu, games);
        // Typed into the Directories window, then emptied again.
        Config *c = Config::instance();
        for (QLineEdit *edit : {c->txtDir[0], c->txtDir[1]}) {
            QTest::keyClicks(edit, emu + "/x");
            if (!(edit == c->txtDir[0] ? roms : samples)) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Backspace);
            }
        }

        Games *g = Games::existing();
        g->lstRoms_ItemClick(1);
        g->cmdRun->click();
        const QString log = emu + "/mame-standin.log";
        QVERIFY(waitForFile(log));
        QStringList expected{"btime"};
        if (roms)
            expected << "-rp" << emu + "/x";
        if (samples)
            expected << "-sp" << emu + "/x";
        expected << Switches.split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(QString::fromUtf8(readFile(log)), expected.join(u'\t') + u'\n');
        QVERIFY(box.messages.isEmpty());
    }

    void snapshotPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name without its padding") << "/snap" << "/snap/astro.png";
        QTest::newRow("trailing separator doubles") << "/snap/" << "/snap//astro.png";
        QTest::newRow("empty box: from the root") << "" << "/astro.png";
        QTest::newRow("edited, unsaved box") << "/typed" << "/typed/astro.png";
    }
    void snapshotPath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        Sandbox box;
        loadGames(box, {{"astro", "1980", "M", "Astro"}});
        AppState::PathSettings.SnapPath = QStringLiteral("/saved");
        Config::instance()->txtDir[2]->setText(folder);
        Games::existing()->lstRoms_ItemClick(1);
        QCOMPARE(Games::existing()->Text1->text(), expected);
    }

    void snapshotOrPlaceholder()
    {
        Sandbox box;
        const QString snap = box.path("snap");
        QDir().mkpath(snap);
        savePng(snap + "/astro.png", Qt::red);
        writeFile(snap + "/broken.png", "not a picture at all");
        loadGames(box, {{"astro", "1980", "M", "Astro"}, {"nosnap", "1981", "N", "None"},
                        {"broken", "1982", "O", "Broken"}});
        Config::instance()->txtDir[2]->setText(snap);
        Games *g = Games::existing();

        g->lstRoms_ItemClick(1);
        QCOMPARE(shownColour(), QColor(Qt::red));
        g->lstRoms_ItemClick(2);
        QCOMPARE(shownColour(), placeholderColour());
        g->lstRoms_ItemClick(3); // undecodable: the placeholder, and the program goes on
        QCOMPARE(shownColour(), placeholderColour());
        QCOMPARE(box.programEnds, 0);
        QVERIFY(box.messages.isEmpty());
    }

    void uncheckedBoxLoadsNothingButStillSetsThePath()
    {
        Sandbox box;
        const QString snap = box.path("snap");
        QDir().mkpath(snap);
        savePng(snap + "/astro.png", Qt::red);
        savePng(snap + "/blue.png", Qt::blue);
        loadGames(box, {{"astro", "1980", "M", "Astro"}, {"blue", "1981", "N", "Blue"}});
        Config::instance()->txtDir[2]->setText(snap);
        Games *g = Games::existing();
        g->lstRoms_ItemClick(1);
        g->chmPics->click(); // unchecked
        g->lstRoms_ItemClick(2);
        QCOMPARE(g->Text1->text(), snap + "/blue.png");
        QVERIFY(g->PNGView->isHidden());
        // Checking again shows the earlier picture, not this game's.
        g->chmPics->click();
        QCOMPARE(shownColour(), QColor(Qt::red));
    }
};

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
