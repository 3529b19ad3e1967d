/*
 * Runs the emulator with -listsoftware and parses the answer while it arrives, so the whole output
 * is never held here. start() launches the process, standard output goes piece by piece into the
 * reader, and the exit handler takes the lists or picks the reason for failure. Success, failure
 * and timeout meet in end(), which emits finished() once; lists() and problem() have their final
 * values from then on.
 */
#include "core/software/ListSoftwareJob.h"

#include "core/emulator/EmulatorDialect.h"
#include "core/software/SoftwareListReader.h"

#include <QTimer>

ListSoftwareJob::ListSoftwareJob(const QString &program, const QString &system, QObject *parent)
    : QObject(parent), m_program(program), m_system(system), m_timeout(new QTimer(this)),
      m_reader(std::make_unique<SoftwareListReader>())
{
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        if (m_process)
            m_process->kill();
        end(QStringLiteral("the emulator did not answer within %1 seconds").arg(TimeoutMs / 1000));
    });
}

ListSoftwareJob::~ListSoftwareJob()
{
    // Disconnected before the kill, so that the exit cannot call back into an object being
    // destroyed; the wait is at most one second.
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(1000);
    }
}

void ListSoftwareJob::start()
{
    // This ending emits finished() from inside start(), so the signal has to be connected before
    // start() is called.
    if (!SoftwareNames::isPlain(m_system))
        return end(QStringLiteral("\"%1\" is not a plain machine name").arg(m_system));
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments({QStringLiteral("-listsoftware"), m_system});
    m_process->setStandardInputFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        const QByteArray bytes = m_process->readAllStandardOutput();
        m_bytes += bytes.size();
        if (m_bytes > SoftwareListReader::MaxFileBytes * 4 || !m_reader->feed(bytes.constData(), bytes.size()))
            m_process->kill();
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process->readAllStandardError();
        if (m_errors.size() > 256 * 1024)
            m_errors = m_errors.right(128 * 1024);
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString words = EmulatorDialect::errorWords(m_errors, 3);
        // The reader's error and the size limit come before the exit status: both make the output
        // handler kill the process, which would otherwise be reported as a failed exit.
        if (!m_reader->error().isEmpty())
            return end(QStringLiteral("its answer %1").arg(m_reader->error()));
        if (m_bytes > SoftwareListReader::MaxFileBytes * 4)
            return end(QStringLiteral("its answer is too large"));
        if (status != QProcess::NormalExit || code != 0)
            return end(words.isEmpty() ? QStringLiteral("the emulator ended with status %1").arg(code) : words);
        if (!m_reader->finish())
            return end(QStringLiteral("its answer %1").arg(m_reader->error()));
        m_lists = m_reader->takeLists();
        end({});
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(QStringLiteral("the emulator %1 could not be started").arg(m_program));
    });
    m_timeout->start(TimeoutMs);
    m_process->start(QIODevice::ReadOnly);
}

void ListSoftwareJob::end(const QString &problem)
{
    // The first ending wins. After a timeout the killed process still reports its exit, and that
    // later call must not replace the problem or emit finished() again.
    if (m_done)
        return;
    m_done = true;
    m_timeout->stop();
    m_problem = problem;
    emit finished();
}
