// The Games window as one workspace: the panes show what the session says,
// filters and searches start from the top, keys work from every pane, and
// the window fits a laptop's screen.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/files/Platform.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListPane.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GamesWindow.h"
#include "gui/games/MachinePane.h"
#include "gui/games/PicturePane.h"
#include "gui/games/RecentGamesDialog.h"
#include "gui/games/SoftwarePane.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>

namespace {

const QList<FixtureGame> Games = {
    {"galaga", "1981", "Namco", "Galaga"},      {"gallag", "1982", "bootleg", "Gallag"},
    {"pacman", "1980", "Midway", "Pac-Man"},    {"puckman", "1980", "Namco", "Puck Man"},
    {"dkong", "1981", "Nintendo", "Donkey Kong"}, {"zaxxon", "1982", "Sega", "Zaxxon"},
};
const QHash<QString, QString> Flags = {{"gallag", "clone=galaga"}, {"pacman", "clone=puckman"}};

GamesWindow *loaded(Sandbox &box)
{
    box.refreshedCurrentStandin(Games, Flags);
    GamesWindow *g = box.existingGames();
    // Once the window has taken the new list in.
    if (!QTest::qWaitFor([g] { return g->findChild<QAction *>("hideClonesAction")->isEnabled(); }))
        qWarning("the Games window did not take the new list in");
    return g;
}

QTreeView *gameList(GamesWindow *g)
{
    return child<QTreeView>(g, "gameList");
}

QString chosen(Sandbox &box)
{
    return box.session().hasSelection() ? box.session().games().gameName(box.session().selectedEntry()) : QString();
}

} // namespace

class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    // A filter, like a search, shows the list from its top with its first
    // game chosen; the button says how many filters are on, and its menu
    // stays open while boxes are ticked.
    void filtersStartFromTheTopAndCount()
    {
        Sandbox box;
        GamesWindow *g = loaded(box);
        box.mainWindow()->show();
        g->selectEntry(box.entryOf("zaxxon"));
        auto *button = child<QToolButton>(g, "filtersButton");
        QCOMPARE(button->text(), QStringLiteral("Filters"));
        auto *menu = child<QMenu>(g, "filtersMenu");
        menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        QTRY_VERIFY(menu->isVisible());
        QAction *hideClones = child<QAction>(g, "hideClonesAction");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hideClones).center());
        QVERIFY(hideClones->isChecked());
        QVERIFY(menu->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Filters (1)"));
        QAction *favourites = child<QAction>(g, "favouritesOnlyAction");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(favourites).center());
        QVERIFY(menu->isVisible());
        QCOMPARE(button->text(), QStringLiteral("Filters (2)"));
        // No favourites: nothing shown, nothing chosen.
        QCOMPARE(g->proxy()->rowCount(), 0);
        QVERIFY(!box.session().hasSelection());
        QVERIFY(!child<QPushButton>(g, "playButton")->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(favourites).center());
        menu->hide();

        QCOMPARE(g->proxy()->rowCount(), 4);
        QCOMPARE(gameList(g)->currentIndex().row(), 0);
        QCOMPARE(chosen(box), QStringLiteral("dkong")); // Donkey Kong, first by title
        QCOMPARE(gameList(g)->verticalScrollBar()->value(), 0);
    }

    // The tab last shown and the picture kind picked come back at the next start.
    void theTabLastShownIsRemembered()
    {
        Sandbox box;
        GamesWindow *g = loaded(box);
        auto *tabs = child<QTabWidget>(g, "pictureTabs");
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(2), QStringLiteral("Software"));
        tabs->setCurrentIndex(2);
        box.restart();
        box.mainWindow()->loadGameList();
        QCOMPARE(child<QTabWidget>(box.existingGames(), "pictureTabs")->currentIndex(), 2);
    }

    // The chosen row stays visible while another window has the focus, and
    // the tabs are reached with Tab.
    void focusAndHighlight()
    {
        Sandbox box;
        GamesWindow *g = loaded(box);
        for (QTreeView *list : {gameList(g), g->machinePane()->software()->list()}) {
            const QPalette palette = list->palette();
            QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
                     palette.color(QPalette::Active, QPalette::Highlight));
        }
        auto *tabs = child<QTabWidget>(g, "pictureTabs");
        QVERIFY(tabs->tabBar()->focusPolicy() & Qt::TabFocus);
        QCOMPARE(tabs->focusProxy(), static_cast<QWidget *>(tabs->tabBar()));
        // Tab follows the eye: the search, the list, the tabs and what they
        // show, Let's Play, then the rest, Close Quarnel last.
        QWidget *search = child<QLineEdit>(g, "searchBox");
        QList<QWidget *> chain{search};
        for (QWidget *w = search->nextInFocusChain(); w != search && chain.size() < 500; w = w->nextInFocusChain())
            chain << w;
        const QList<QWidget *> order{search, gameList(g), tabs->tabBar(), child<QPushButton>(g, "playButton"),
                                     child<QToolButton>(g, "filtersButton"), child<QCheckBox>(g, "showSnapshots"),
                                     child<QPushButton>(g, "closeButton")};
        for (qsizetype i = 1; i < order.size(); ++i)
            QVERIFY2(chain.indexOf(order[i - 1]) < chain.indexOf(order[i]), qPrintable(order[i]->objectName()));
        for (QWidget *inTabs : tabs->findChildren<QWidget *>()) {
            const qsizetype at = chain.indexOf(inTabs);
            if (at >= 0 && (inTabs->focusPolicy() & Qt::TabFocus))
                QVERIFY2(at > chain.indexOf(gameList(g)) && at < chain.indexOf(order[3]), qPrintable(inTabs->objectName()));
        }
    }

    // A main window left maximised opens maximised, and one restored opens so.
    void theMaximisedStateIsRemembered()
    {
        Sandbox box;
        box.mainWindow()->show();
        box.mainWindow()->setWindowState(Qt::WindowMaximized);
        QTRY_VERIFY(box.mainWindow()->isMaximized());
        box.restart();
        QVERIFY(box.mainWindow()->windowState() & Qt::WindowMaximized);
        box.mainWindow()->show();
        box.mainWindow()->setWindowState(Qt::WindowNoState);
        QTRY_VERIFY(!box.mainWindow()->isMaximized());
        box.restart();
        QVERIFY(!(box.mainWindow()->windowState() & Qt::WindowMaximized));
    }

    // Ctrl+R and Escape work wherever the focus is inside the window.
    void keysWorkFromEveryPane()
    {
        Sandbox box;
        GamesWindow *g = loaded(box);
        box.mainWindow()->show();
        g->showPlaced();
        QVERIFY(QTest::qWaitForWindowActive(box.mainWindow()));
        auto *search = child<QLineEdit>(g, "searchBox");
        auto *tabs = child<QTabWidget>(g, "pictureTabs");
        tabs->setCurrentIndex(2);
        QLineEdit *softwareSearch = g->machinePane()->software()->searchBox();
        softwareSearch->setFocus();
        QTRY_VERIFY(softwareSearch->hasFocus());
        softwareSearch->setText("mario");
        QTest::keyClick(softwareSearch, Qt::Key_Escape);
        QVERIFY(softwareSearch->text().isEmpty());
        search->setText("gal");
        g->machinePane()->software()->list()->setFocus();
        QTest::keyClick(g->machinePane()->software()->list(), Qt::Key_Escape);
        QVERIFY(search->text().isEmpty());
        QTest::keyClick(g->machinePane()->software()->list(), Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(g->recentGamesDialog() && g->recentGamesDialog()->isVisible());
    }

    // When the chosen game's run ends, its picture is looked for again: a
    // snapshot taken during the game shows at once.
    void aSnapshotTakenInTheGameShowsWhenItEnds()
    {
        Sandbox box;
        GamesWindow *g = loaded(box);
        const QString snaps = box.path("snaps");
        QDir().mkpath(snaps);
        box.session().setFolder(Folders::Snapshots, snaps);
        g->selectEntry(box.entryOf("galaga"));
        QCOMPARE(box.shownColour(), placeholderColour());
        // The stand-in emulator "takes" the snapshot while it runs.
        savePng(snaps + "/galaga.png", Qt::cyan);
        child<QPushButton>(g, "playButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(box.shownColour(), QColor(Qt::cyan), 10000);
    }

    // Choosing a machine never waits on its picture: a large one is decoded
    // by the worker while the window goes on, and shows when it is in.
    void aLargePictureIsDecodedAwayFromTheWindow()
    {
        Sandbox box;
        GamesWindow *g = loaded(box);
        const QString snaps = box.path("snaps");
        QDir().mkpath(snaps);
        QImage large(4096, 4096, QImage::Format_RGB32);
        large.fill(Qt::cyan);
        QVERIFY(large.save(snaps + "/galaga.png", "PNG"));
        box.session().setFolder(Folders::Snapshots, snaps);
        QElapsedTimer clock;
        clock.start();
        g->selectEntry(box.entryOf("galaga"));
        QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(box.shownColour(), QColor(Qt::cyan));
    }

    // At a laptop's 1366 x 768, maximised, no control covers another and
    // each can be reached.
    void fitsALaptopScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::newRow("1366 x 768") << QSize(1366, 768);
        QTest::newRow("1280 x 1024") << QSize(1280, 1024);
    }
    void fitsALaptopScreen()
    {
        QFETCH(QSize, screen);
        Sandbox box;
        GamesWindow *g = loaded(box);
        // The main window maximised on that screen: its menu bar and frame
        // leave about this much to the workspace.
        box.mainWindow()->resize(screen - QSize(0, 50));
        box.mainWindow()->show();
        g->showPlaced();
        QCoreApplication::processEvents();
        const QRect area(QPoint(0, 0), g->size());
        QList<QWidget *> controls;
        for (const char *name : {"searchBox", "filtersButton", "recentButton", "checkRomsButton", "gameList", "pictureTabs",
                                 "showSnapshots", "playButton", "closeButton", "totalLabel", "gameCount"})
            controls << child<QWidget>(g, name);
        auto inWindow = [g](QWidget *w) { return QRect(w->mapTo(g, QPoint(0, 0)), w->size()); };
        auto nothingCovered = [&] {
            for (QWidget *a : controls) {
                QVERIFY2(area.contains(inWindow(a)), qPrintable(a->objectName()));
                for (QWidget *b : controls)
                    QVERIFY2(a == b || !inWindow(a).intersects(inWindow(b)),
                             qPrintable(a->objectName() + " / " + b->objectName()));
            }
        };
        nothingCovered();
        // Texts are read with the height the window has to spare.
        auto *tabs = child<QTabWidget>(g, "pictureTabs");
        const QSize withPicture = tabs->size();
        tabs->setCurrentIndex(1);
        QCoreApplication::processEvents();
        nothingCovered();
        QVERIFY2(tabs->height() > withPicture.height(),
                 qPrintable(QStringLiteral("%1 against %2").arg(tabs->height()).arg(withPicture.height())));
        tabs->setCurrentIndex(0);
        QCoreApplication::processEvents();
        QCOMPARE(tabs->size(), withPicture);
    }
};

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
