#include "core/emulator/RefreshJob.h"

#include "core/audit/RomNeeds.h"
#include "core/catalogue/ListXmlReader.h"
#include "core/catalogue/MachineDetails.h"
#include "core/emulator/EmulatorConfig.h"
#include "core/emulator/LaunchOptions.h"
#include "core/emulator/ProcessGroup.h"
#include "core/software/SoftwareCatalogue.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Enough of an error output to find its last words; the rest is dropped.
constexpr qsizetype MaxErrorBytes = 256 * 1024;
// Small answers only (-version, -help, -showusage).
constexpr qsizetype MaxAnswerBytes = 4 * 1024 * 1024;
// The largest pipe an unprivileged process may ask for by default; 16 times
// the usual, so the emulator writes on while the parser catches up.
constexpr int ListPipeBytes = 1024 * 1024;

} // namespace

RefreshJob::RefreshJob(const QString &program, QObject *parent)
    : QObject(parent), m_program(program), m_timeout(new QTimer(this)), m_listPoll(new QTimer(this))
{
    m_listPoll->setInterval(100);
    connect(m_listPoll, &QTimer::timeout, this, &RefreshJob::pollList);
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        m_timedOut = true;
        ProcessGroup::kill(m_process);
    });
}

RefreshJob::~RefreshJob()
{
    if (m_process) {
        m_process->disconnect(this);
        ProcessGroup::kill(m_process);
        m_process->waitForFinished(1000);
    }
    stopListReader();
}

void RefreshJob::start()
{
    m_catalogue.program = m_program;
    // Taken before the list is asked for: a program replaced during the refresh
    // then shows as changed afterwards.
    m_catalogue.stamp = CatalogueStore::stampOf(m_program);
    run(Step::Version, {QStringLiteral("-version")}, QueryTimeoutMs);
}

void RefreshJob::cancel()
{
    if (m_outcome != Outcome::Running)
        return;
    m_cancelled = true;
    ProcessGroup::kill(m_process);
}

void RefreshJob::run(Step step, const QStringList &arguments, int timeoutMs)
{
    m_step = step;
    m_output.clear();
    m_errors.clear();
    m_timedOut = false;
    m_failedToStart = false;

    if (m_process)
        m_process->deleteLater();
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        m_output += m_process->readAllStandardOutput();
        if (m_output.size() > MaxAnswerBytes)
            ProcessGroup::kill(m_process);
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        if (m_errors.size() > MaxErrorBytes)
            m_errors = m_errors.right(MaxErrorBytes / 2);
    });
    // Only the process of the step in hand may end it.
    connect(m_process, &QProcess::finished, this, [this, process = m_process](int code, QProcess::ExitStatus status) {
        if (process == m_process)
            stepFinished(code, status);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this, process = m_process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && process == m_process) {
            m_failedToStart = true;
            stepFinished(-1, QProcess::CrashExit);
        }
    });
    if (timeoutMs > 0)
        m_timeout->start(timeoutMs);
    if (step == Step::List && !startListReader())
        return end(Outcome::Failed, QStringLiteral("no pipe for the emulator's list could be made"));
    if (step != Step::List)
        ProcessGroup::startAlone(m_process);
    m_process->start(QIODevice::ReadOnly);
    if (m_listPipeWrite >= 0) {
        // Only the emulator holds the writing end now: its exit ends the stream.
        ::close(m_listPipeWrite);
        m_listPipeWrite = -1;
    }
}

bool RefreshJob::startListReader()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return false;
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    ::fcntl(fds[0], F_SETPIPE_SZ, ListPipeBytes); // a smaller pipe only costs speed
    // Our end only: the emulator writes as it always does.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    m_listPipeWrite = fds[1];
    m_listWake = wake;
    const int writeEnd = fds[1];
    m_process->setStandardOutputFile(QProcess::nullDevice());
    ProcessGroup::startAlone(m_process, [writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });

    m_machinesRead = 0;
    m_listMalformed = false;
    m_listStop = false;
    m_listThread = std::thread([this, readEnd = fds[0], wake] {
        QByteArray buffer(ListPipeBytes, Qt::Uninitialized);
        auto take = [&](size_t most) {
            const ssize_t n = ::read(readEnd, buffer.data(), most);
            // After a fault the rest is drained unread, so the emulator never
            // blocks on a full pipe before it is ended.
            if (n > 0 && !m_listMalformed && !m_reader->feed(buffer.constData(), n))
                m_listMalformed = true;
            m_machinesRead = m_reader->machineCount();
            return n;
        };
        for (;;) {
            if (m_listStop) {
                // The emulator has ended, so all it wrote is in the pipe now.
                // A process it left behind may hold the pipe open and write
                // on: what came after is not the emulator's and is not waited for.
                int left = 0;
                if (::ioctl(readEnd, FIONREAD, &left) != 0)
                    left = 0;
                while (left > 0) {
                    const ssize_t n = take(std::min<size_t>(size_t(left), size_t(buffer.size())));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        break;
                    left -= int(n);
                }
                break;
            }
            pollfd waiting[2] = {{readEnd, POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(waiting, 2, -1) < 0 && errno != EINTR)
                break;
            if (!(waiting[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = take(size_t(buffer.size()));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                break; // the end of the stream: no one holds the pipe any more
        }
        ::close(readEnd);
    });
    m_listPoll->start();
    return true;
}

void RefreshJob::stopListReader()
{
    m_listPoll->stop();
    if (m_listPipeWrite >= 0) {
        ::close(m_listPipeWrite);
        m_listPipeWrite = -1;
    }
    if (m_listThread.joinable()) {
        // Called once the emulator has ended (or is being ended with its
        // group): the reader takes what is in the pipe and stops.
        m_listStop = true;
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_listWake, &one, sizeof one);
        m_listThread.join();
    }
    if (m_listWake >= 0) {
        ::close(m_listWake);
        m_listWake = -1;
    }
}

void RefreshJob::pollList()
{
    if (m_listMalformed && m_process && m_process->state() != QProcess::NotRunning)
        ProcessGroup::kill(m_process);
    const int machines = m_machinesRead;
    if (machines != m_reported) {
        m_reported = machines;
        emit progress(machines);
    }
}

void RefreshJob::stepFinished(int exitCode, QProcess::ExitStatus status)
{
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
        run(Step::Config, {QStringLiteral("-showconfig")}, QueryTimeoutMs);
        return;
    case Step::Config:
        if (m_process && ranWell)
            m_output += m_process->readAllStandardOutput();
        // Without it the software lists are asked of the emulator when shown.
        m_hashPath = ranWell ? SoftwareCatalogue::hashPathFromConfig(m_output) : QString();
        m_notes.clear();
        m_catalogue.paths = ranWell ? EmulatorConfig::fromShowConfig(m_output, &m_notes) : EmulatorConfig::Paths();
        m_shaderChains = ranWell ? LaunchOptions::shaderChains(m_output, QFileInfo(m_program).absolutePath())
                                 : QStringList();
        if (m_cancelled)
            return end(Outcome::Cancelled, QStringLiteral("the update was cancelled"));
        m_reader = std::make_unique<ListXmlReader>();
        m_reported = 0;
        emit listStarted();
        run(Step::List, {QStringLiteral("-listxml")}, 0);
        return;
    case Step::List:
        break;
    }

    // The emulator has ended: the stream is at its end once the pipe is read.
    stopListReader();
    m_words = EmulatorDialect::errorWords(m_errors, 6);
    if (m_cancelled)
        return end(Outcome::Cancelled, QStringLiteral("the update was cancelled"));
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
    if (m_reader->machineCount() == 0)
        return end(Outcome::Failed, QStringLiteral("the emulator listed no games"));

    m_catalogue.machines = m_reader->takeMachines();
    const std::vector<QByteArray> details = m_reader->takeDetails();
    const std::vector<QByteArray> setups = m_reader->takeSetups();
    m_leftOut = m_reader->skippedCount();
    SoftwareCatalogue::Systems software;
    software.program = m_catalogue.program;
    software.stamp = m_catalogue.stamp;
    software.hashPath = m_hashPath;
    software.systems = m_reader->takeSoftware();
    const int needsCount = m_reader->romNeeds().machineCount();
    QByteArray needs = m_reader->romNeeds().take();
    m_reader.reset();
    const QByteArray bytes = CatalogueStore::serialize(m_catalogue);
    m_catalogue.machines = {};
    const QString problem = CatalogueStore::save(m_catalogue.program, bytes);
    if (!problem.isEmpty())
        return end(Outcome::Failed, QStringLiteral("the new list could not be stored: %1").arg(problem));
    // Served from the bytes just stored, as a later start serves it from the file.
    CatalogueStore::Loaded stored = CatalogueStore::deserialize(bytes);
    if (!stored.catalogue)
        return end(Outcome::Failed, QStringLiteral("the new list could not be read back: %1").arg(stored.problem));
    m_stored = std::move(*stored.catalogue);
    // Written after the catalogue, which they go with: should either fail, the
    // catalogue is whole and its machines only show no software or details.
    SoftwareCatalogue::saveSystems(software);
    DetailsStore::save(m_catalogue.program, m_catalogue.stamp, details);
    RomNeedsStore::save(m_catalogue.program, m_catalogue.stamp, needsCount, needs);
    SetupStore::save(m_catalogue.program, m_catalogue.stamp, setups, m_shaderChains);
    end(Outcome::Done);
}

void RefreshJob::end(Outcome outcome, const QString &problem)
{
    m_outcome = outcome;
    m_problem = problem;
    m_step = Step::Idle;
    emit finished();
}
