#include "core/files/LockedSave.h"

#include "core/files/FolderLock.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <optional>

LockedSave::LockedSave(const QString &folder, Prepare prepare, Save save)
    : m_folder(folder), m_prepare(std::move(prepare)), m_save(std::move(save))
{
}

LockedSave::~LockedSave() = default;

bool LockedSave::waiting() const
{
    return m_retry && m_retry->isActive();
}

void LockedSave::request()
{
    if (waiting())
        return; // the change is in the owner's memory and goes with that save
    attempt();
}

void LockedSave::attempt()
{
    const QString problem = m_prepare();
    if (!problem.isEmpty()) {
        m_busySince.invalidate();
        m_save(problem);
        return;
    }
    {
        const FolderLock lock(m_folder);
        if (lock.state() != FolderLock::State::Busy) {
            m_busySince.invalidate();
            m_save({});
            return;
        }
    }
    if (!m_busySince.isValid())
        m_busySince.start();
    const qint64 left = GiveUpMs - m_busySince.elapsed();
    if (left <= 0) {
        m_busySince.invalidate();
        m_save({});
        return;
    }
    if (!QAbstractEventDispatcher::instance()) {
        saveWithin(int(left));
        return;
    }
    if (!m_retry) {
        m_retry = std::make_unique<QTimer>();
        m_retry->setSingleShot(true);
        m_retry->setInterval(RetryMs);
        QObject::connect(m_retry.get(), &QTimer::timeout, m_retry.get(), [this] { attempt(); });
    }
    m_retry->start();
}

void LockedSave::finish(int waitMs)
{
    if (!waiting())
        return;
    m_retry->stop();
    saveWithin(waitMs);
}

void LockedSave::saveWithin(int waitMs)
{
    m_busySince.invalidate();
    const QString problem = m_prepare();
    if (!problem.isEmpty()) {
        m_save(problem);
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    std::optional<FolderLock> lock;
    for (;;) {
        lock.emplace(m_folder);
        if (lock->state() != FolderLock::State::Busy || deadline.hasExpired())
            break;
        lock.reset();
        QThread::msleep(5);
    }
    m_save({});
}
