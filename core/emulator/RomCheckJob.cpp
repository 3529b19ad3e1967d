/*
 * Runs the emulator once over its ROM sets and turns the way it ends into an outcome. Output and
 * error text go to the collector as they arrive, with progress sent along the way. A normal end, a
 * crash, a cancel and a failed start all meet in processFinished(), which settles the result and
 * announces it through end().
 */
#include "core/emulator/RomCheckJob.h"

#include "core/emulator/ProcessGroup.h"

namespace {

// The emulator's exit status when some set is bad or missing: the check itself ran.
constexpr int MissingFilesStatus = 2;

} // namespace

RomCheckJob::RomCheckJob(const QString &program, const QString &romFolder, QObject *parent)
    : QObject(parent), m_program(program), m_romFolder(romFolder)
{
}

RomCheckJob::~RomCheckJob()
{
    if (m_process) {
        // Waiting can itself emit the process's signals; disconnected first, they cannot run this
        // job's handlers during destruction.
        m_process->disconnect(this);
        ProcessGroup::kill(m_process);
        m_process->waitForFinished(1000);
    }
}

QStringList RomCheckJob::arguments(const QString &romFolder)
{
    // Every set at once: naming 40,000 sets would have each name matched
    // against every driver.
    QStringList arguments{QStringLiteral("-verifyroms")};
    if (!romFolder.isEmpty())
        arguments << QStringLiteral("-rompath") << romFolder;
    return arguments;
}

void RomCheckJob::start()
{
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments(arguments(m_romFolder));
    m_process->setStandardInputFile(QProcess::nullDevice());
    ProcessGroup::startAlone(m_process);
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_collector.feedOutput(m_process->readAllStandardOutput());
        const int count = static_cast<int>(m_collector.reported().size());
        // One chunk can report several sets: going from 10 to 13 emits once, with 13.
        if (count != m_reportedCount) {
            m_reportedCount = count;
            emit progress(count, m_collector.lastName());
        }
    });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { m_collector.feedErrors(m_process->readAllStandardError()); });
    connect(m_process, &QProcess::finished, this, &RomCheckJob::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            m_failedToStart = true;
            // QProcess emits no finished() after a failed start, so the job is ended here;
            // m_failedToStart is tested before these two values.
            processFinished(-1, QProcess::CrashExit);
        }
    });
    m_process->start(QIODevice::ReadOnly);
}

void RomCheckJob::cancel()
{
    if (m_outcome != Outcome::Running)
        return;
    m_cancelled = true;
    ProcessGroup::kill(m_process);
}

void RomCheckJob::processFinished(int exitCode, QProcess::ExitStatus status)
{
    if (m_outcome != Outcome::Running)
        return;
    // Output still buffered at exit must reach the collector before finish().
    if (!m_failedToStart) {
        m_collector.feedOutput(m_process->readAllStandardOutput());
        m_collector.feedErrors(m_process->readAllStandardError());
    }
    m_collector.finish();
    m_words = RomCheck::lastWords(m_collector.errors());

    // Tested first, since a killed process would otherwise count as a crash.
    if (m_cancelled)
        return end(Outcome::Cancelled, QStringLiteral("the check was cancelled"));
    if (m_failedToStart)
        return end(Outcome::Failed, QStringLiteral("the emulator %1 could not be started").arg(m_program));
    if (status != QProcess::NormalExit)
        return end(Outcome::Failed, QStringLiteral("the emulator stopped before it had checked every set"));
    // Statuses 0 and 2 go on to the next test; 1 or 3 fails here.
    if (exitCode != 0 && exitCode != MissingFilesStatus)
        return end(Outcome::Failed, QStringLiteral("the emulator ended with status %1").arg(exitCode));
    // Silent sets count as missing, so a check cut short must not pass for a whole one.
    if (!m_collector.closed())
        return end(Outcome::Failed, QStringLiteral("the emulator ended without finishing its check"));
    end(Outcome::Done);
}

void RomCheckJob::end(Outcome outcome, const QString &problem)
{
    // Set before the signal, so that listeners can read the result and a late call to
    // processFinished() returns early.
    m_outcome = outcome;
    m_problem = problem;
    emit finished();
}
