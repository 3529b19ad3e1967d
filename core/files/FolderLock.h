#pragma once

#include <QString>

// The lock file ".lock" in the config folder, held while one Quarnel reads one
// of its files again, changes it and writes it, so that another never does the
// same in between. It is only ever tried, never waited for: the caller decides
// what to do when another Quarnel holds it. Destroying the lock (or ending
// Quarnel) releases it.
class FolderLock
{
public:
    enum class State {
        Held,  // this Quarnel holds it
        Busy,  // another holds it now
        Absent // there is no lock to take (no folder, or a link, FIFO or folder
               // in its place): go on without one, as before there was a lock
    };

    explicit FolderLock(const QString &folder);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Absent;
};
