/*
 * Runs the emulator several times in turn to build a new catalogue and store it. Each run is a
 * step: -version, -help if that gave no usable answer, -showusage, then -listxml, whose output is
 * parsed as it arrives. run starts a process, and its end leads to stepFinished, which picks the
 * next step or calls end. Cancelling and timeouts only set a flag and kill the process, so they
 * take the same path.
 */
#include "catalogue/RefreshJob.h"

#include "catalogue/ListXmlReader.h"

#include <QTimer>

namespace {

// Enough of an error output to find its last words; the rest is dropped.
constexpr qsizetype MaxErrorBytes = 256 * 1024;
// Small answers only (-version, -help, -showusage).
constexpr qsizetype MaxAnswerBytes = 4 * 1024 * 1024;

} // namespace

RefreshJob::RefreshJob(const QString &program, QObject *parent)
    : QObject(parent), m_program(program), m_timeout(new QTimer(this))
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        if (m_process)
            m_process->kill();
    });
}

RefreshJob::~RefreshJob()
{
    if (m_process) {
        // Disconnected first, because the kill and the wait can emit signals that would call into
        // an object being destroyed.
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void RefreshJob::start()
{
    m_catalogue.program = m_program;
    // Taken before the list is asked for: a program replaced during the refresh
    // then shows as changed afterwards.
    m_catalogue.stamp = CatalogueStore::stampOf(m_program);
    run(Step::Version, {QStringLiteral("-version")}, QueryTimeoutMs);
}

// Does not end the job itself: stepFinished sees the flag once the killed process has ended. After
// the job has ended this does nothing.
void RefreshJob::cancel()
{
    if (m_outcome != Outcome::Running)
        return;
    m_cancelled = true;
    if (m_process)
        m_process->kill();
}

void RefreshJob::run(Step step, const QStringList &arguments, int timeoutMs)
{
    m_step = step;
    m_output.clear();
    m_errors.clear();
    m_timedOut = false;
    m_failedToStart = false;

    // run is called from stepFinished, which a signal of the old process may have called, so that
    // process must not be deleted on the spot.
    if (m_process)
        m_process->deleteLater();
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        if (m_step == Step::List) {
            readList();
        } else {
            m_output += m_process->readAllStandardOutput();
            if (m_output.size() > MaxAnswerBytes)
                m_process->kill();
        }
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        // Cutting to half the limit, not to the limit, means the buffer is not copied again at
        // every later read.
        if (m_errors.size() > MaxErrorBytes)
            m_errors = m_errors.right(MaxErrorBytes / 2);
    });
    // Only the process of the step in hand may end it.
    connect(m_process, &QProcess::finished, this, [this, process = m_process](int code, QProcess::ExitStatus status) {
        if (process == m_process)
            stepFinished(code, status);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this, process = m_process](QProcess::ProcessError error) {
        // QProcess emits no finished signal when a program cannot start, so the step is ended here
        // by hand, with values that count as a failed run.
        if (error == QProcess::FailedToStart && process == m_process) {
            m_failedToStart = true;
            stepFinished(-1, QProcess::CrashExit);
        }
    });
    // The list step passes 0 and runs without a time limit.
    if (timeoutMs > 0)
        m_timeout->start(timeoutMs);
    m_process->start(QIODevice::ReadOnly);
}

// Also called once more from stepFinished, for output still waiting when the process ends. A parse
// error stays in m_reader, where stepFinished finds it.
void RefreshJob::readList()
{
    const QByteArray chunk = m_process->readAllStandardOutput();
    if (!m_reader->feed(chunk.constData(), chunk.size())) {
        // Malformed: nothing more of it is worth reading.
        m_process->kill();
        return;
    }
    // Progress at most every 500 machines keeps the window's work small.
    if (m_reader->machineCount() - m_reported >= 500) {
        m_reported = m_reader->machineCount();
        emit progress(m_reported);
    }
}

void RefreshJob::stepFinished(int exitCode, QProcess::ExitStatus status)
{
    // Once end has set an outcome, a late signal must not finish the job twice.
    if (m_outcome != Outcome::Running)
        return;
    m_timeout->stop();
    const bool ranWell = status == QProcess::NormalExit && exitCode == 0 && !m_timedOut;
    if (m_process)
        m_errors += m_process->readAllStandardError();

    switch (m_step) {
    case Step::Idle:
        return;
    case Step::Version:
    case Step::Help: {
        if (m_process && ranWell)
            m_output += m_process->readAllStandardOutput();
        const auto version = ranWell ? EmulatorDialect::parseVersion(m_output) : std::nullopt;
        if (version && EmulatorDialect::speaksCurrentDialect(*version)) {
            m_catalogue.version = version->text;
            run(Step::Usage, {QStringLiteral("-showusage")}, QueryTimeoutMs);
        } else if (m_step == Step::Version && !m_timedOut && !m_cancelled) {
            // Tried once only: a failed -help arrives with m_step at Help and ends the job as
            // OldDialect, as does a timeout.
            run(Step::Help, {QStringLiteral("-help")}, QueryTimeoutMs);
        } else {
            // No answer, an error or an emulator older than the list XML.
            if (m_cancelled)
                end(Outcome::Cancelled, QStringLiteral("the update was cancelled"));
            else
                end(Outcome::OldDialect);
        }
        return;
    }
    case Step::Usage:
        if (m_process && ranWell)
            m_output += m_process->readAllStandardOutput();
        // Without a usage list no old switch is passed on; the list still loads.
        m_catalogue.options = ranWell ? EmulatorDialect::parseOptions(m_output) : QStringList();
        if (m_cancelled)
            return end(Outcome::Cancelled, QStringLiteral("the update was cancelled"));
        // Must exist before the list step starts, as readList uses it on the first output.
        m_reader = std::make_unique<ListXmlReader>();
        m_reported = 0;
        emit listStarted();
        run(Step::List, {QStringLiteral("-listxml")}, 0);
        return;
    case Step::List:
        break;
    }

    if (m_process)
        readList();
    m_words = EmulatorDialect::errorWords(m_errors, 6);
    if (m_cancelled)
        return end(Outcome::Cancelled, QStringLiteral("the update was cancelled"));
    // Checked before the exit status: readList kills the emulator on malformed XML, and the status
    // alone would blame the emulator for stopping early.
    if (!m_reader->error().isEmpty())
        return end(Outcome::Failed, m_reader->error());
    if (status != QProcess::NormalExit || exitCode != 0) {
        return end(Outcome::Failed, m_failedToStart
                                        ? QStringLiteral("the emulator %1 could not be started").arg(m_program)
                                    : status != QProcess::NormalExit
                                        ? QStringLiteral("the emulator stopped before it had listed every game")
                                        : QStringLiteral("the emulator ended with status %1").arg(exitCode));
    }
    if (!m_reader->finish())
        return end(Outcome::Failed, m_reader->error());
    // Failing here, before save, leaves the list stored earlier in place.
    if (m_reader->machineCount() == 0)
        return end(Outcome::Failed, QStringLiteral("the emulator listed no games"));

    m_catalogue.machines = m_reader->takeMachines();
    m_reader.reset();
    const QString problem = CatalogueStore::save(m_catalogue);
    if (!problem.isEmpty())
        return end(Outcome::Failed, QStringLiteral("the new list could not be stored: %1").arg(problem));
    end(Outcome::Done);
}

// Outcome and problem are set before the signal, so whoever receives it can read both.
void RefreshJob::end(Outcome outcome, const QString &problem)
{
    m_outcome = outcome;
    m_problem = problem;
    m_step = Step::Idle;
    emit finished();
}
