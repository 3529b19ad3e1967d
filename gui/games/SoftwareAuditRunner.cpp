/*
 * Queues one job for each software list that has a hash file: it reads what the sets need, audits
 * them against the ROM folders and posts the verdicts back to the runner's own thread, where
 * audited is emitted. The shared count m_reading is compared with the job's own reading before,
 * during and after the work, so a newer reading makes the job's result void.
 */
#include "gui/games/SoftwareAuditRunner.h"

#include "core/software/SoftwareIndex.h"

#include <QThreadPool>

SoftwareAuditRunner::SoftwareAuditRunner(QThreadPool &workers, const std::atomic<quint64> &reading, QObject *parent)
    : QObject(parent), m_workers(workers), m_reading(reading)
{
}

void SoftwareAuditRunner::start(quint64 reading, const std::vector<List> &lists, const QStringList &romFolders)
{
    if (romFolders.isEmpty())
        return;
    // The workers are the tab's, one thread: the cache is only ever used by one.
    for (const List &list : lists) {
        if (list.hashFile.isEmpty())
            continue;
        // The job holds the cache by shared pointer but reads m_reading through this, so the
        // runner must outlive its jobs.
        m_workers.start([this, reading, list, romFolders, kept = m_kept] {
            const auto stale = [this, reading] { return reading != m_reading; };
            if (stale())
                return;
            SoftwareAudit::Needs needs = SoftwareAudit::readNeedsFile(list.hashFile);
            auto verdicts = std::make_shared<SoftwareAudit::Verdicts>();
            if (needs.needs) {
                if (!kept->read) {
                    kept->cache = ArchiveCache::load(ArchiveCache::softwarePath());
                    kept->read = true;
                }
                *verdicts = SoftwareAudit::audit(*needs.needs, list.name, romFolders, kept->cache, stale);
                // Other lists' archives stay in it. One that cannot be written
                // only makes the next audit slower.
                kept->cache.saveIfChanged(ArchiveCache::softwarePath(), false);
            } else {
                verdicts->problems << QStringLiteral("The sets of %1 could not be checked: %2.").arg(list.name, needs.problem);
            }
            if (verdicts->cancelled)
                return;
            auto byPlace = std::make_shared<std::vector<qint8>>();
            if (list.names)
                *byPlace = SoftwareIndex::verdictsByPlace(*list.names, verdicts->bySoftware);
            // The count is compared again on arrival, since a new reading may begin while the call
            // waits in the queue.
            QMetaObject::invokeMethod(this, [this, reading, name = list.name, verdicts, byPlace] {
                if (reading == m_reading)
                    emit audited(name, *verdicts, *byPlace);
            }, Qt::QueuedConnection);
        });
    }
}
