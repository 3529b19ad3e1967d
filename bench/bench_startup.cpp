// One start-up, timed from main() to the end of the first event-loop turn (in
// which the window is first drawn), with the peak resident memory:
//   bench_startup empty               a bare MDI window, shown the same way
//   bench_startup menu                the same with Quarnel's menu bar (File,
//                                     Options, Games and their entries)
//   bench_startup quarnel <config>    the real start-up with the settings in
//                                     <config>/quarnel (XDG_CACHE_HOME decides
//                                     whether a stored catalogue is found)
//   bench/run-startup.sh build-rel/bin/bench_startup
#include "core/Session.h"
#include "gui/Layout.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The captions of the main window's menus, with nothing behind them.
void addQuarnelMenus(QMenuBar *bar)
{
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Play Game"));
    file->addAction(QStringLiteral("&Save Configuration"));
    file->addSeparator();
    file->addAction(QStringLiteral("Quit"));
    QMenu *options = bar->addMenu(QStringLiteral("&Options"));
    for (const char *caption : {"&Directorys", "&Video", "&Input", "&Sound"})
        options->addAction(QString::fromLatin1(caption));
    bar->addMenu(QStringLiteral("&Games"))->addAction(QStringLiteral("&Update List"));
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool quarnel = argc > 2 && qstrcmp(argv[1], "quarnel") == 0;
    const bool empty = argc > 1 && qstrcmp(argv[1], "empty") == 0;
    const bool menu = argc > 1 && qstrcmp(argv[1], "menu") == 0;
    if (!quarnel && !empty && !menu) {
        std::fprintf(stderr, "usage: bench_startup empty | menu | quarnel <prepared config home>\n");
        return 2;
    }
    if (quarnel)
        qputenv("XDG_CONFIG_HOME", argv[2]);

    QApplication app(argc, argv);
    int rows = 0;
    qint64 elapsed = 0;
    if (quarnel) {
        Layout::registerFontSubstitutes();
        Session session;
        MainWindow window(session);
        window.show();
        window.start();
        // exit(), not quit(): quit() first asks every window to close (and so
        // to draw nothing), which is the program's ending, not its start.
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        elapsed = clock.nsecsElapsed(); // the windows' destruction is not start-up
        rows = window.gamesWindow() ? window.gamesWindow()->model()->rowCount() : -1;
    } else {
        QMainWindow window;
        window.setCentralWidget(new QMdiArea);
        if (menu)
            addQuarnelMenus(window.menuBar());
        window.resize(737, 600);
        window.show();
        QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        elapsed = clock.nsecsElapsed();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s ms=%.3f peak_kib=%ld rows=%d\n", argv[1], elapsed / 1e6, usage.ru_maxrss, rows);
    return 0;
}
