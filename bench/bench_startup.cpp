// One start-up, timed from main() to the end of the first event-loop turn, with
// the peak resident memory: "quarnel" runs the real start-up against a
// catalogue of 3098 games, "empty" shows a bare MDI window the same way.
//   bench/run-startup.sh build/bin/bench_startup
#include "../tests/TestSupport.h"

#include "app/AppState.h"
#include "app/Layout.h"
#include "app/MDIForm1.h"
#include "app/Platform.h"
#include "browser/Games.h"
#include "catalogue/GameListModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    const bool quarnel = argc > 2 && qstrcmp(argv[1], "quarnel") == 0;
    const bool empty = argc > 1 && qstrcmp(argv[1], "empty") == 0;
    // The empty window with a one-entry menu bar: what loading the fonts costs.
    const bool menu = argc > 1 && qstrcmp(argv[1], "menu") == 0;
    if (!quarnel && !empty && !menu) {
        std::fprintf(stderr, "usage: bench_startup empty | menu | quarnel <prepared config home>\n");
        return 2;
    }
    if (quarnel)
        qputenv("XDG_CONFIG_HOME", argv[2]);

    QApplication app(argc, argv);
    int rows = 0;
    if (quarnel) {
        Layout::registerFontSubstitutes();
        MDIForm1 window;
        window.show();
        window.MDIForm_Load();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        QApplication::exec();
        rows = Games::existing() ? Games::existing()->model()->rowCount() : -1;
    } else {
        QMainWindow window;
        window.setCentralWidget(new QMdiArea);
        if (menu)
            window.menuBar()->addMenu(QStringLiteral("&File"));
        window.resize(737, 600);
        window.show();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        QApplication::exec();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s ms=%.3f peak_kib=%ld rows=%d\n", argv[1], clock.nsecsElapsed() / 1e6, usage.ru_maxrss, rows);
    return 0;
}
