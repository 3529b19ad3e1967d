/*
 * Reads a whole regular file into memory up to a byte limit, and replaces a file by filling a
 * temporary one beside it and renaming that over the old name. Both work on raw descriptors held
 * by a small owner, which closes them on early returns too. A failed read returns an error number
 * with a text, while a failed replacement returns just a text, empty on success. No state is kept
 * between calls.
 */
#include "app/SafeFile.h"

#include "app/RuntimeError.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    // Closes now and reports the close's own failure (a late write error).
    int close()
    {
        // Clearing m_fd even when the close fails keeps the destructor from closing the same
        // number again, which could by then belong to another open file.
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

Read failed(int number, const QString &problem)
{
    Read read;
    read.number = number;
    read.problem = problem;
    return read;
}

} // namespace

// The limit is inclusive: with maxBytes 10, a file of 10 bytes is read and one of 11 is refused.
Read readRegular(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty())
        return failed(RuntimeError::FileNotFound, QStringLiteral("no file name"));
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    Fd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        // Copied at once, since the stat below can overwrite errno.
        const int error = errno;
        if (error == ENOENT) {
            struct stat dirInfo {};
            // The folder part is cut from the name: "a/b" gives "a", "/b" gives "/", and a bare
            // "b" gives ".".
            const qsizetype slash = native.lastIndexOf('/');
            const QByteArray dir = slash > 0 ? native.left(slash) : QByteArray(slash == 0 ? "/" : ".");
            if (::stat(dir.constData(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode))
                return failed(RuntimeError::PathNotFound, QStringLiteral("its folder does not exist"));
            return failed(RuntimeError::FileNotFound, QStringLiteral("the file does not exist"));
        }
        if (error == EACCES || error == EPERM)
            return failed(RuntimeError::PermissionDenied, errnoText(error));
        return failed(RuntimeError::PathFileAccessError, errnoText(error));
    }
    // Asking the open descriptor, not the path, ties these checks to the very file that is read,
    // even if the name is changed meanwhile.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return failed(RuntimeError::PathFileAccessError, errnoText(errno));
    if (S_ISDIR(info.st_mode))
        return failed(RuntimeError::PathFileAccessError, QStringLiteral("it is a folder"));
    if (!S_ISREG(info.st_mode))
        return failed(RuntimeError::PathFileAccessError, QStringLiteral("it is not a regular file"));
    if (info.st_size > maxBytes)
        return failed(RuntimeError::PathFileAccessError,
                      QStringLiteral("it is too large (%1 bytes; at most %2 are read)").arg(info.st_size).arg(maxBytes));

    // A regular file blocks on nothing; reading it in blocking mode is plain.
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    Read read;
    read.bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    for (;;) {
        // For a 100-byte file under a large limit, the first read can fill the buffer, which then
        // grows to 65636 bytes; the next read returns 0 and ends the loop.
        if (done == read.bytes.size()) {
            // The file may have grown since fstat; read past the end only up to the cap.
            if (read.bytes.size() >= maxBytes)
                break;
            read.bytes.resize(std::min<qint64>(maxBytes, read.bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd.get(), read.bytes.data() + done, static_cast<size_t>(read.bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(RuntimeError::PathFileAccessError, errnoText(errno));
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done >= maxBytes && done == read.bytes.size()) {
        char probe;
        if (::read(fd.get(), &probe, 1) > 0)
            return failed(RuntimeError::PathFileAccessError,
                          QStringLiteral("it is too large (at most %1 bytes are read)").arg(maxBytes));
    }
    // Drops the unfilled tail left by growing the buffer or by a file that shrank.
    read.bytes.truncate(done);
    return read;
}

QString replace(const QString &path, QByteArrayView bytes, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    // lstat does not follow links, so a symbolic link is refused too. A missing file passes and is
    // created by the rename.
    if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file; it was left alone").arg(path);

    // The same folder keeps the rename within one file system. mkostemp writes the chosen name
    // into temp, which unlink and rename then use.
    QByteArray temp = native + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errnoText(errno);
    // Takes the error as an argument so that unlink cannot change errno before the text is made.
    auto fail = [&](int error) {
        ::unlink(temp.constData());
        return errnoText(error);
    };
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
        return fail(errno);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd.get(), data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        // write may accept fewer bytes than asked, so the rest goes out in the next round.
        data += n;
        left -= n;
    }
    // Only bytes known to be on the disk may replace the old file.
    if (::fsync(fd.get()) != 0)
        return fail(errno);
    if (fd.close() != 0)
        return fail(errno);
    // The rename swaps the name in one step: others opening the path find the old content or the
    // new, not a half-written file.
    if (::rename(temp.constData(), native.constData()) != 0)
        return fail(errno);
    return {};
}

} // namespace SafeFile
