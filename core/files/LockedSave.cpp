/*
 * Runs the owner's save callback under the folder's lock, putting it off while another holds that
 * lock. attempt() saves, arms the timer for another attempt or, without an event dispatcher,
 * leaves it to saveWithin(), which polls. Each way to the callback goes through save(), which ends
 * the busy period and sets m_later just for that call.
 */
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
    attempt(false);
}

void LockedSave::save(const QString &problem, bool later)
{
    m_busySince.invalidate();
    m_later = later;
    m_save(problem);
    m_later = false;
}

void LockedSave::attempt(bool later)
{
    const QString problem = m_prepare();
    if (!problem.isEmpty()) {
        save(problem, later);
        return;
    }
    {
        // The lock lives until save() returns, so it covers the callback's whole work.
        const FolderLock lock(m_folder);
        if (lock.state() != FolderLock::State::Busy) {
            save({}, later);
            return;
        }
    }
    if (!m_busySince.isValid())
        m_busySince.start();
    // Counted from the first busy attempt: after 2950 ms 50 are left and it tries again, from 3000
    // ms it saves without the lock.
    const qint64 left = GiveUpMs - m_busySince.elapsed();
    if (left <= 0) {
        save({}, true);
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
        QObject::connect(m_retry.get(), &QTimer::timeout, m_retry.get(), [this] { attempt(true); });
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
    const QString problem = m_prepare();
    if (!problem.isEmpty()) {
        save(problem, true);
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    std::optional<FolderLock> lock;
    // Tries at least once, even with a wait of 0; the last lock object is kept through the save.
    for (;;) {
        lock.emplace(m_folder);
        if (lock->state() != FolderLock::State::Busy || deadline.hasExpired())
            break;
        lock.reset();
        QThread::msleep(5);
    }
    save({}, true);
}
