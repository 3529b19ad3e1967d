/*
 * Runs audits one at a time on a worker thread and hands each outcome back through a queued call
 * to the object's own thread. The flags, the generation and the latest verdicts are touched only
 * there; the worker shares just the atomic cancel flag. Each run remembers the generation it began
 * in, so an outcome from before clear() is recognised and dropped.
 */
#include "core/audit/BackgroundAudit.h"

#include <malloc.h>

// The pointer leads into this object's own vector and lasts only as long as these Verdicts do.
const SetVerdict *BackgroundAudit::Verdicts::find(const QString &name) const
{
    const auto found = byName.constFind(name);
    return found == byName.cend() ? nullptr : &result.verdicts[size_t(*found)];
}

std::optional<SetVerdict::Summary> BackgroundAudit::summaryOf(const QString &name) const
{
    const SetVerdict *verdict = m_latest ? m_latest->find(name) : nullptr;
    return verdict ? std::optional(verdict->summary) : std::nullopt;
}

std::optional<bool> BackgroundAudit::canRun(const QString &name) const
{
    const std::optional<SetVerdict::Summary> summary = summaryOf(name);
    if (!summary)
        return std::nullopt;
    return *summary != SetVerdict::Summary::Bad && *summary != SetVerdict::Summary::NotFound;
}

BackgroundAudit::BackgroundAudit(QObject *parent) : QObject(parent)
{
    // With one thread, two audits never overlap.
    m_worker.setMaxThreadCount(1);
    // The window's work comes first.
    m_worker.setThreadPriority(QThread::LowPriority);
}

BackgroundAudit::~BackgroundAudit()
{
    // The worker's task uses this object, so it has to end before the members go.
    m_cancel = true;
    m_worker.waitForDone();
}

void BackgroundAudit::start(const AuditRun::Setup &setup)
{
    // Only the last setup is held: three calls during one audit lead to a single further run.
    if (m_running) {
        m_again = true;
        m_next = setup;
        return;
    }
    run(setup);
}

bool BackgroundAudit::showKept(const AuditRun::Setup &setup, const EmulatorConfig::Paths &paths)
{
    std::optional<std::vector<SetVerdict>> kept = AuditRun::lastKept(setup, paths);
    if (!kept)
        return false;
    AuditRun::Result result;
    result.verdicts = std::move(*kept);
    m_latest = indexed(std::move(result));
    return true;
}

// Touches no members, so the worker can call it as well as showKept().
std::shared_ptr<BackgroundAudit::Verdicts> BackgroundAudit::indexed(AuditRun::Result &&result)
{
    auto verdicts = std::make_shared<Verdicts>();
    verdicts->result = std::move(result);
    for (size_t i = 0; i < verdicts->result.verdicts.size(); ++i) {
        const SetVerdict &verdict = verdicts->result.verdicts[i];
        verdicts->byName.insert(verdict.name, int(i));
        if (!verdict.isDevice)
            verdicts->counts.add(verdict.summary);
    }
    return verdicts;
}

void BackgroundAudit::clear()
{
    // m_running stays set until the worker's closing call arrives, so a start() before then is
    // queued, not run alongside.
    m_cancelAsked = false; // dropped unannounced
    ++m_generation;
    m_again = false;
    m_cancel = true;
    m_latest.reset();
}

void BackgroundAudit::cancel()
{
    if (!m_running)
        return;
    m_again = false;
    m_cancel = true;
    m_cancelAsked = true;
}

void BackgroundAudit::run(const AuditRun::Setup &setup)
{
    m_running = true;
    m_cancel = false;
    // Copied here because m_generation is not atomic and must not be read by the worker.
    const quint64 generation = m_generation;
    m_worker.start([this, setup, generation] {
        // Told on the window's thread, once in a while: at most a few hundred times an audit.
        const auto progress = [this, generation](int done, int total) {
            QMetaObject::invokeMethod(this, [this, generation, done, total] {
                // Progress already queued when the audit is cancelled or cleared is dropped here.
                if (generation == m_generation && m_running && !m_cancel)
                    emit progressed(done, total);
            }, Qt::QueuedConnection);
        };
        AuditRun::Result result = AuditRun::run(setup, {}, &m_cancel, progress);
        // What the audit read and let go is handed back, not kept by the
        // allocator while the program rests.
        malloc_trim(0);
        std::shared_ptr<const Verdicts> verdicts = indexed(std::move(result));
        QMetaObject::invokeMethod(this, [this, verdicts, generation] {
            // Cleared before the signals, so a slot finds isRunning() false.
            m_running = false;
            if (generation == m_generation && !m_cancel) {
                m_latest = verdicts;
                emit finished();
            }
            // Holds even if the worker had finished when cancel() came: its verdicts are dropped
            // and cancelled() is still sent.
            if (std::exchange(m_cancelAsked, false))
                emit cancelled();
            if (m_again) {
                m_again = false;
                run(m_next);
            }
        }, Qt::QueuedConnection);
    });
}
