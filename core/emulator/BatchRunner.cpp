#include "core/emulator/BatchRunner.h"

#include "core/emulator/EmulatorDialect.h"
#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <limits>
#include <signal.h>

namespace {

// The shell reports a program ended by signal N as 128 + N. A game that the
// user or the system ended (interrupt, hang-up, terminate, kill) did not fail.
bool endedOnPurpose(int status)
{
    const int signal = status - 128;
    return signal == SIGHUP || signal == SIGINT || signal == SIGKILL || signal == SIGTERM;
}

} // namespace

BatchRunner::BatchRunner(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(300);
    connect(m_timer, &QTimer::timeout, this, &BatchRunner::pollNow);
}

std::optional<RuntimeError> BatchRunner::run(const QString &text, Kind kind)
{
    const QString path = Platform::batchFile();
    QString problem;
    if (!Platform::ensureConfigDir(&problem))
        return RuntimeError(RuntimeError::PathFileAccessError, problem);

    // Written beside the old file and renamed over it, so that an interpreter
    // still reading an earlier batch never sees a mix of two; a batch that did
    // not reach the disk whole is never run.
    const QString failure = SafeFile::replace(path, (text + QStringLiteral("\r\n")).toLocal8Bit(), 0600);
    if (!failure.isEmpty())
        return RuntimeError(RuntimeError::PathFileAccessError, path + QStringLiteral(" (") + failure + u')');

    const RunFiles files = newRun();
    QProcess process;
    process.setProgram(Platform::interpreter());
    process.setArguments(Platform::interpreterArguments(path, files.errors, files.status));
    // Nothing is read from or waited for: the interpreter must not hold our
    // terminal or the pipes of whoever started us. It outlives Quarnel, and
    // being started detached it never becomes our zombie.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return RuntimeError(RuntimeError::FileNotFound, Platform::interpreter());
    m_lastRun = watch(files, kind);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_lastStart = m_lastStart.isValid() && m_lastStart >= now ? m_lastStart.addMSecs(1) : now;
    return std::nullopt;
}

BatchRunner::RunFiles BatchRunner::newRun()
{
    static std::atomic<int> counter{0};
    const QString stem = QStringLiteral("%1/qnrun-%2-%3")
                             .arg(Platform::configDir())
                             .arg(QCoreApplication::applicationPid())
                             .arg(++counter);
    return RunFiles{stem + QStringLiteral(".err"), stem + QStringLiteral(".status")};
}

quint64 BatchRunner::watch(const RunFiles &files, Kind kind)
{
    m_runs.append(Run{files, kind, ++m_runsStarted});
    m_timer->start();
    return m_runsStarted;
}

void BatchRunner::pollNow()
{
    QList<Run> ended;
    for (qsizetype i = m_runs.size() - 1; i >= 0; --i) {
        if (QFile::exists(m_runs.at(i).files.status))
            ended.prepend(m_runs.takeAt(i));
    }
    if (m_runs.isEmpty())
        m_timer->stop();
    for (const Run &run : ended) {
        const SafeFile::Read status = SafeFile::readRegular(run.files.status, 64);
        // A flood of output must not hide the words before or after it.
        const SafeFile::Read errors = SafeFile::readEnds(run.files.errors, 64 * 1024);
        QFile::remove(run.files.status);
        QFile::remove(run.files.errors);
        bool ok = false;
        const int code = status.bytes.trimmed().toInt(&ok);
        const bool failed = ok && code != 0 && !endedOnPurpose(code);
        // The end first: the failure's words may wait in a box for a long
        // while, and the run must not count as played meanwhile.
        emit runEnded(run.number, failed);
        if (failed)
            emit runFailed(failureText(run.kind, code, errors.bytes));
    }
}

namespace {

// The pid in a run file's name ("qnrun-<pid>-<n>.status") still runs. A pid
// reused by another program keeps the files until a later start; that costs
// two small files, where a wrong guess would cost a live Quarnel its report.
bool quarnelStillRuns(QStringView name)
{
    const QStringView rest = name.mid(6); // after "qnrun-"
    bool ok = false;
    const qint64 pid = rest.left(rest.indexOf(u'-')).toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

void BatchRunner::removeLeftovers()
{
    const QString own = QStringLiteral("qnrun-%1-").arg(QCoreApplication::applicationPid());
    QDir dir(Platform::configDir());
    // Matched by hand: a name filter would load the regular expression engine
    // at every start for a folder that is nearly always clean.
    for (const QString &status : dir.entryList(QDir::Files)) {
        if (!status.startsWith(u"qnrun-") || !status.endsWith(u".status") || status.startsWith(own))
            continue;
        // Another Quarnel still running reads its own runs' files.
        if (quarnelStillRuns(status))
            continue;
        dir.remove(status);
        dir.remove(status.chopped(int(sizeof(".status") - 1)) + QStringLiteral(".err"));
    }
}

QString BatchRunner::failureText(Kind kind, int status, QByteArrayView errors)
{
    const QString words = EmulatorDialect::errorWords(errors);
    if (kind == Kind::Refresh) {
        return QStringLiteral("The game list could not be updated: the emulator ended with status %1.\n\n%2\n\n"
                              "The previous lists are kept.")
            .arg(status)
            .arg(words.isEmpty() ? QStringLiteral("It wrote an empty list or none at all.") : words);
    }
    return QStringLiteral("The emulator could not run the game (it ended with status %1):\n\n%2")
        .arg(status)
        .arg(words.isEmpty() ? QStringLiteral("It printed no message.") : words);
}
