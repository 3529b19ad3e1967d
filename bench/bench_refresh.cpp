// Today's emulator's catalogue: one refresh, or one plain list run, or one
// load of the stored catalogue into the list, each timed, with this process's
// peak resident memory. bench/run-refresh.sh runs them side by side.
//   bench_refresh plain   <emulator program>   mame -listxml > /dev/null
//   bench_refresh refresh <emulator program>   the refresh as Update Game List runs it
//   bench_refresh load    <emulator program>   the stored catalogue into the Games window,
//                                              until the list is laid out and drawn
#include "core/Session.h"
#include "core/emulator/RefreshJob.h"
#include "gui/MainWindow.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GamesWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_refresh plain|refresh|load <emulator program>\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray mode = argv[1];
    const QString program = QString::fromLocal8Bit(argv[2]);
    QApplication app(argc, argv);
    QElapsedTimer clock;
    int count = 0;
    clock.start();
    if (mode == "plain") {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, {QStringLiteral("-listxml")});
        process.waitForFinished(-1);
    } else if (mode == "refresh") {
        RefreshJob job(program);
        QObject::connect(&job, &RefreshJob::finished, &app, &QCoreApplication::quit);
        job.start();
        QApplication::exec();
        if (job.outcome() != RefreshJob::Outcome::Done) {
            std::fprintf(stderr, "refresh failed: %s\n", qPrintable(job.problem()));
            return 1;
        }
        count = job.catalogue().machines.count();
    } else if (mode == "load") {
        Session session;
        session.setFolder(Folders::Emulator, QFileInfo(program).absolutePath());
        MainWindow window(session);
        // Both windows are there before the list is loaded, as at start-up.
        window.ensureGamesWindow();
        window.ensureDirectoriesWindow();
        clock.restart();
        window.loadGameList();
        count = window.gamesWindow()->model()->rowCount();
        // Until the list is laid out and drawn, as a person sees it.
        QCoreApplication::processEvents();
    } else {
        return 2;
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s ms=%.1f peak_kib=%ld machines=%d\n", mode.constData(), ms, usage.ru_maxrss, count);
    return 0;
}
