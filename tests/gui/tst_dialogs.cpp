// Every dialog of the program fits the usual screens: nothing in it lies
// outside it and no scroll bar shows.
#include "Sandbox.h"

#include "core/Session.h"
#include "core/extras/MachineFolders.h"
#include "gui/DirectoriesWindow.h"
#include "gui/ExtrasFolderDialog.h"
#include "gui/FolderPicker.h"
#include "gui/JobProgress.h"
#include "gui/LoadingNotice.h"
#include "gui/MainWindow.h"
#include "gui/games/FolderChooser.h"
#include "gui/games/RecentGamesDialog.h"

#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Makes one dialog, shown as its command shows it; null when the dialog is
// a window the main window owns.
using Maker = std::function<QWidget *(Sandbox &)>;

// One line a dialog.
const QList<std::pair<const char *, Maker>> &dialogs()
{
    static const QList<std::pair<const char *, Maker>> all = {
        {"Directories", [](Sandbox &box) -> QWidget * { box.mainWindow()->showDirectoriesWindow(); return box.directories()->subWindow(); }},
        {"Folder picker", [](Sandbox &box) -> QWidget * {
             // In a folder of ordinary names: whatever folder the test runs in is no measure.
             QDir().mkpath(box.path("emulator/roms"));
             auto *picker = new FolderPicker(box.mainWindow());
             picker->startAt(box.path("emulator"));
             return picker;
         }},
        {"Extras folder", [](Sandbox &box) -> QWidget * { return new ExtrasFolderDialog(box.session(), box.mainWindow()); }},
        {"Recently played", [](Sandbox &box) -> QWidget * { return new RecentGamesDialog(box.session(), box.mainWindow()); }},
        {"Folders", [](Sandbox &box) -> QWidget * {
             auto folders = std::make_shared<MachineFolders>();
             folders->add(QStringLiteral("catver.ini"), "[Category]\npacman=Maze / Digging\n");
             return new FolderChooser(folders, {}, box.mainWindow());
         }},
        {"Loading", [](Sandbox &) -> QWidget * { return new LoadingNotice; }},
        {"Progress", [](Sandbox &box) -> QWidget * {
             return new JobProgress(QStringLiteral("progress"), QStringLiteral("Update Game List"),
                                    QStringLiteral("Reading the list..."), 100, box.mainWindow());
         }},
    };
    return all;
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void everyDialogFits_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<QSize>("screen");
        for (const QSize screen : {QSize(1366, 768), QSize(1280, 1024)}) {
            for (int i = 0; i < dialogs().size(); ++i)
                QTest::addRow("%s, %dx%d", dialogs()[i].first, screen.width(), screen.height()) << i << screen;
        }
    }

    void everyDialogFits()
    {
        QFETCH(int, dialog);
        QFETCH(QSize, screen);
        Sandbox box;
        // The main window as it opens on that screen: a panel and a title bar take their share.
        const QSize usable = screen - QSize(0, 80);
        box.mainWindow()->resize(usable);
        box.mainWindow()->show();
        QWidget *shown = dialogs()[dialog].second(box);
        // A child window is the main window's; a dialog is the test's.
        std::unique_ptr<QWidget> owned(qobject_cast<QMdiSubWindow *>(shown) ? nullptr : shown);
        shown->show();
        QCoreApplication::processEvents();
        QVERIFY2(shown->width() <= usable.width() && shown->height() <= usable.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(shown->width()).arg(shown->height())));
        // A child window stays inside the workspace that holds it.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(shown))
            QVERIFY(sub->parentWidget()->rect().contains(sub->geometry()));
        for (QWidget *inside : shown->findChildren<QWidget *>()) {
            if (!inside->isVisibleTo(shown) || inside->isWindow())
                continue;
            const QRect rect(inside->mapTo(shown, QPoint(0, 0)), inside->size());
            QVERIFY2(shown->rect().contains(rect),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(inside->objectName()).arg(rect.x()).arg(rect.y())
                                    .arg(rect.width()).arg(rect.height())));
            // A list longer than its box scrolls, as lists do; the dialog's
            // own contents never, and nothing is cut at the right.
            auto *bar = qobject_cast<QScrollBar *>(inside);
            if (!bar)
                continue;
            QWidget *area = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
            QVERIFY2(bar->orientation() == Qt::Vertical && !qobject_cast<QScrollArea *>(area),
                     qPrintable(QStringLiteral("a scroll bar shows in %1").arg(area ? area->objectName() : QString())));
        }
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
