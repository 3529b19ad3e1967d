#pragma once

#include "core/audit/AuditReport.h"
#include "core/audit/AuditRun.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>

// The ROM audit of every machine, run by a worker of its own, and the
// verdicts of the last one that ended. Asked again while one runs, it runs
// once more after it with the setup last given, so a set dropped into a ROM
// folder meanwhile is seen. Unchanged archives come from the cache, so an
// audit of a collection that did not change is quick.
class BackgroundAudit final : public QObject
{
    Q_OBJECT
public:
    // What one audit found, by machine name.
    struct Verdicts {
        AuditRun::Result result;
        QHash<QString, int> byName; // index into result.verdicts
        AuditReport::Counts counts; // machines only, not devices
        const SetVerdict *find(const QString &name) const;
    };

    // The machine's verdict in the last audit; none before one ended, when
    // it could not run or did not see the machine.
    std::optional<SetVerdict::Summary> summaryOf(const QString &name) const;
    // Whether the machine can run by the last audit: good, best available,
    // or it needs no files; none without a verdict.
    std::optional<bool> canRun(const QString &name) const;

    explicit BackgroundAudit(QObject *parent = nullptr);
    ~BackgroundAudit() override;

    void start(const AuditRun::Setup &setup);
    // Takes the verdicts the last audit kept for this setup as the latest, at
    // once and on this thread (AuditRun::lastKept); announces nothing, as it
    // is done before a new list is shown. False when none were kept for it.
    bool showKept(const AuditRun::Setup &setup, const EmulatorConfig::Paths &paths);
    bool isRunning() const { return m_running; }
    // Ends the audit under way at its next set and drops what it asked to
    // do next; the last verdicts stand. cancelled() follows once it is over.
    void cancel();
    // The audit under way is dropped, never announced, and so are the last
    // verdicts: they were of another list or another check.
    void clear();
    // The last audit's verdicts, or why it could not run (result.problem);
    // null before the first.
    const Verdicts *latest() const { return m_latest.get(); }

signals:
    // An audit ended: latest() has its verdicts.
    void finished();
    // How far the audit under way has got: sets judged of those it will judge.
    void progressed(int done, int total);
    // The audit cancel() ended is over; nothing else changed.
    void cancelled();

private:
    void run(const AuditRun::Setup &setup);
    static std::shared_ptr<Verdicts> indexed(AuditRun::Result &&result);

    QThreadPool m_worker;
    std::atomic<bool> m_cancel = false;
    bool m_running = false;
    bool m_cancelAsked = false;
    bool m_again = false;
    AuditRun::Setup m_next;
    quint64 m_generation = 0;
    std::shared_ptr<const Verdicts> m_latest;
};
