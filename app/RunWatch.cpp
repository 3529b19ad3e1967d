/*
 * Follows detached interpreter runs through the files they leave behind. A caller takes names from
 * newRun, starts the interpreter with them and then calls watch; a timer polls until the status
 * file appears, and a failure is shown in a box. The list of runs and the timer are shared without
 * a lock, so calls belong on the application's thread.
 */
#include "app/RunWatch.h"

#include "app/Module1.h"
#include "app/Platform.h"
#include "app/SafeFile.h"
#include "catalogue/EmulatorDialect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <atomic>
#include <csignal>

namespace RunWatch {

namespace {

struct Run {
    RunFiles files;
    Kind kind;
};

QList<Run> runs;
QTimer *timer = nullptr;

void ensureTimer()
{
    if (timer)
        return;
    timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(300);
    // Guarded keeps exceptions from escaping into Qt's event loop.
    QObject::connect(timer, &QTimer::timeout, [] { Module1::Guarded(&pollNow); });
}

// The shell reports a program ended by signal N as 128 + N. A game that the
// user or the system ended (interrupt, hang-up, terminate, kill) did not fail.
bool endedOnPurpose(int status)
{
    // 130 gives 2, an interrupt, and stays quiet; 139 gives 11, a segmentation fault, and is
    // reported.
    const int signal = status - 128;
    return signal == SIGHUP || signal == SIGINT || signal == SIGKILL || signal == SIGTERM;
}

} // namespace

RunFiles newRun()
{
    // The process id separates running programs and the counter separates runs within one, so no
    // two share files.
    static std::atomic<int> counter{0};
    const QString stem = QStringLiteral("%1/qnrun-%2-%3").arg(Platform::configDir()).arg(QCoreApplication::applicationPid()).arg(++counter);
    return RunFiles{stem + QStringLiteral(".err"), stem + QStringLiteral(".status")};
}

void watch(const RunFiles &files, Kind kind)
{
    runs.append(Run{files, kind});
    ensureTimer();
    timer->start();
}

void pollNow()
{
    // Ended runs leave the shared list before any box opens: a box runs its own event loop, where
    // the timer can call this again and would report them twice.
    QList<Run> ended;
    // Going backwards keeps takeAt from shifting entries not yet visited; prepend restores the
    // starting order.
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        // The interpreter renames the finished status file into place after the command ends, so
        // its presence means the status is complete.
        if (QFile::exists(runs.at(i).files.status))
            ended.prepend(runs.takeAt(i));
    }
    if (runs.isEmpty() && timer)
        timer->stop();
    for (const Run &run : ended) {
        const SafeFile::Read status = SafeFile::readRegular(run.files.status, 64);
        const SafeFile::Read errors = SafeFile::readRegular(run.files.errors, 16 * 1024 * 1024);
        QFile::remove(run.files.status);
        QFile::remove(run.files.errors);
        bool ok = false;
        // The trim drops the line end written by echo. An unreadable or non-numeric status leaves
        // ok false and shows no box.
        const int code = status.bytes.trimmed().toInt(&ok);
        if (ok && code != 0 && !endedOnPurpose(code))
            Module1::MsgBox(failureText(run.kind, code, errors.bytes));
    }
}

void removeLeftovers()
{
    const QString own = QStringLiteral("qnrun-%1-").arg(QCoreApplication::applicationPid());
    QDir dir(Platform::configDir());
    // Matched by hand: a name filter would load the regular expression engine
    // at every start for a folder that is nearly always clean.
    for (const QString &status : dir.entryList(QDir::Files)) {
        // An .err file without a .status is left alone, since its run may still be going.
        if (!status.startsWith(u"qnrun-") || !status.endsWith(u".status") || status.startsWith(own))
            continue;
        dir.remove(status);
        // sizeof counts the closing zero, hence the - 1: seven characters are cut.
        dir.remove(status.chopped(int(sizeof(".status") - 1)) + QStringLiteral(".err"));
    }
}

int pendingRuns()
{
    return static_cast<int>(runs.size());
}

void reset()
{
    // Only forgets the runs; their programs continue and their files stay.
    runs.clear();
    if (timer)
        timer->stop();
}

QString failureText(Kind kind, int status, QByteArrayView errors)
{
    const QString words = EmulatorDialect::errorWords(errors);
    if (kind == Kind::Refresh) {
        // The emulator's words go in last, so a %1 inside them is not taken for a placeholder.
        return QStringLiteral("The game list could not be updated: the emulator ended with status %1.\n\n%2\n\n"
                              "The previous lists are kept.")
            .arg(status)
            .arg(words.isEmpty() ? QStringLiteral("It wrote an empty list or none at all.") : words);
    }
    return QStringLiteral("The emulator could not run the game (it ended with status %1):\n\n%2")
        .arg(status)
        .arg(words.isEmpty() ? QStringLiteral("It printed no message.") : words);
}

} // namespace RunWatch
