#pragma once

#include "core/audit/ArchiveCache.h"
#include "core/audit/SoftwareAudit.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QThreadPool;

// Audits the software lists the Software tab shows, each after its list is
// in, on the tab's own worker and never on the window's thread. Each
// audit belongs to one reading of the tab: once another system is asked for,
// an audit under way stops and its verdicts are dropped. What the audit learns
// of archives is kept in the cache folder, so a list shown again, in this
// session or the next, reads none anew.
class SoftwareAuditRunner final : public QObject
{
    Q_OBJECT
public:
    struct List {
        QString name;
        QString hashFile; // the list's own hash file; none for a list the emulator gave
        // The list's software names in the order the tab shows them: the
        // verdicts are matched to them here, not on the window's thread.
        std::shared_ptr<const std::vector<QString>> names;
    };

    // reading: the tab's count of readings, shared with its list reading.
    SoftwareAuditRunner(QThreadPool &workers, const std::atomic<quint64> &reading, QObject *parent);

    void start(quint64 reading, const std::vector<List> &lists, const QStringList &romFolders);

signals:
    // On the window's thread, only while the reading is the tab's latest.
    // byPlace: by software of names, its verdict (see SoftwareIndex).
    void audited(const QString &list, const SoftwareAudit::Verdicts &verdicts, const std::vector<qint8> &byPlace);

private:
    QThreadPool &m_workers;
    const std::atomic<quint64> &m_reading;
    // Read from its file by the first audit that needs it.
    struct Kept {
        ArchiveCache cache;
        bool read = false;
    };
    std::shared_ptr<Kept> m_kept = std::make_shared<Kept>();
};
