/*
 * Takes an exclusive flock on the folder's lock file when constructed and gives it up by closing
 * the descriptor when destroyed. The state stays Absent unless flock succeeds or finds another
 * holder.
 */
#include "core/files/FolderLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

FolderLock::FolderLock(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.lock"));
    // Never through a link, never waiting on a FIFO.
    m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    int result = 0;
    // A signal may interrupt flock, which says nothing about the lock.
    do
        result = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        m_state = State::Held;
    else if (errno == EWOULDBLOCK)
        m_state = State::Busy;
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
