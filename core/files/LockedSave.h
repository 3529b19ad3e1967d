#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

// Saves one file of the config folder under the folder's lock without ever
// making the caller wait for it: when another Quarnel holds the lock, the save
// is tried again from a timer on this thread until the lock is free, and the
// changes wait in the owner's memory meanwhile. A lock held for seconds (a
// Quarnel stopped while holding it) delays the save only: past GiveUpMs it goes
// on without the lock, as before there was one. On a thread without an event
// loop there is no later, so there the save waits for the lock, at most that
// long.
class LockedSave
{
public:
    // Why nothing can be written now (the folder has moved, cannot be made);
    // empty when it can. Called before the lock is tried.
    using Prepare = std::function<QString()>;
    // Reads the file again, applies what waits and writes it, with the lock
    // held when there is one; given a problem, only reports it.
    using Save = std::function<void(const QString &problem)>;

    static constexpr int RetryMs = 50;
    static constexpr int GiveUpMs = 3000;

    LockedSave(const QString &folder, Prepare prepare, Save save);
    ~LockedSave();
    LockedSave(const LockedSave &) = delete;
    LockedSave &operator=(const LockedSave &) = delete;

    // Saves now when the lock is free, else later; a save already waiting
    // takes this change along.
    void request();
    // A save is waiting for the lock.
    bool waiting() const;
    // The save under way is one that waited: called from within Save.
    bool savingLater() const { return m_later; }
    // Saves what is waiting now, waiting at most waitMs for the lock; for the
    // owner's destructor, while what the save needs is still there.
    void finish(int waitMs = 1000);

private:
    void attempt(bool later);
    void saveWithin(int waitMs);
    void save(const QString &problem, bool later);

    QString m_folder;
    Prepare m_prepare;
    Save m_save;
    std::unique_ptr<QTimer> m_retry;
    QElapsedTimer m_busySince;
    bool m_later = false;
};
