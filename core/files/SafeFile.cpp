#include "core/files/SafeFile.h"

#include "core/RuntimeError.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <memory>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {

namespace {

Step injectedStep = Step::None;
int injectedError = 0;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a path holds, in words a user can act on.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISLNK(mode))
        return QStringLiteral("it is a symbolic link");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO (named pipe)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket");
    return QStringLiteral("it is not a regular file");
}

// The injected failure for this step, once; else what the call itself gave.
bool injected(Step step, int *error)
{
    if (injectedStep != step)
        return false;
    injectedStep = Step::None;
    *error = injectedError;
    return true;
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

Read missing(const QByteArray &native)
{
    struct stat dirInfo {};
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? native.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    if (::stat(dir.constData(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode))
        return failed(RuntimeError::PathNotFound, QStringLiteral("its folder does not exist"));
    return failed(RuntimeError::FileNotFound, QStringLiteral("the file does not exist"));
}

Read tooLarge(qint64 size, qint64 maxBytes)
{
    return failed(RuntimeError::PathFileAccessError,
                  QStringLiteral("it is too large: %1 bytes, and at most %2 are read").arg(size).arg(maxBytes));
}

// Opens a regular file of at most maxBytes for reading; on success the
// returned Read is ok and *opened and *infoOut describe the open file.
Read openRegular(const QString &path, qint64 maxBytes, std::unique_ptr<Fd> *opened, struct stat *infoOut)
{
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty())
        return failed(RuntimeError::FileNotFound, QStringLiteral("no file name"));
    // Looked at before it is opened: opening a device can act on it (a tape
    // rewinds, a terminal becomes ours).
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return missing(native);
        return failed(error == EACCES ? RuntimeError::PermissionDenied : RuntimeError::PathFileAccessError,
                      errnoText(error));
    }
    if (!S_ISREG(info.st_mode))
        return failed(RuntimeError::PathFileAccessError, kindOf(info.st_mode));
    if (info.st_size > maxBytes)
        return tooLarge(info.st_size, maxBytes);

    // O_NONBLOCK: should the path become a FIFO after the look, opening it
    // must still not wait for a writer.
    auto fd = std::make_unique<Fd>(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd->get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return missing(native);
        if (error == EACCES || error == EPERM)
            return failed(RuntimeError::PermissionDenied, errnoText(error));
        return failed(RuntimeError::PathFileAccessError, errnoText(error));
    }
    if (::fstat(fd->get(), &info) != 0)
        return failed(RuntimeError::PathFileAccessError, errnoText(errno));
    if (!S_ISREG(info.st_mode))
        return failed(RuntimeError::PathFileAccessError, kindOf(info.st_mode));
    if (info.st_size > maxBytes)
        return tooLarge(info.st_size, maxBytes);
    // A regular file blocks on nothing; reading it in blocking mode is plain.
    ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) & ~O_NONBLOCK);
    *opened = std::move(fd);
    *infoOut = info;
    return {};
}

} // namespace

Read readRegular(const QString &path, qint64 maxBytes)
{
    std::unique_ptr<Fd> fd;
    struct stat info {};
    if (Read opened = openRegular(path, maxBytes, &fd, &info); !opened.ok())
        return opened;
    Read read;
    read.bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype done = 0;
    for (;;) {
        if (done == read.bytes.size()) {
            // The file may have grown since fstat; read past the end only up to the cap.
            if (read.bytes.size() >= maxBytes)
                break;
            read.bytes.resize(std::min<qint64>(maxBytes, read.bytes.size() + 65536));
        }
        const ssize_t n = ::read(fd->get(), read.bytes.data() + done, static_cast<size_t>(read.bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(RuntimeError::PathFileAccessError, errnoText(errno));
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done >= maxBytes) {
        char probe;
        if (::read(fd->get(), &probe, 1) > 0)
            return tooLarge(done + 1, maxBytes);
    }
    read.bytes.truncate(done);
    return read;
}

Read readEnds(const QString &path, qint64 edge)
{
    std::unique_ptr<Fd> fd;
    struct stat info {};
    if (Read opened = openRegular(path, std::numeric_limits<qint64>::max(), &fd, &info); !opened.ok())
        return opened;
    Read read;
    // Read at two offsets: the file may still grow or shrink meanwhile, which
    // only makes a part shorter.
    auto readAt = [&](qint64 offset) {
        QByteArray bytes(qsizetype(edge), Qt::Uninitialized);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd->get(), bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        bytes.truncate(done);
        return bytes;
    };
    if (info.st_size <= 2 * edge) {
        read.bytes = readAt(0);
        if (read.bytes.size() == edge)
            read.bytes += readAt(edge);
        return read;
    }
    // Whole lines, as a cut one would read as words of its own; but the head
    // of one long line is still how the output began.
    QByteArray head = readAt(0);
    if (const qsizetype end = head.lastIndexOf('\n'); end >= 0)
        head.truncate(end + 1);
    QByteArray tail = readAt(info.st_size - edge);
    const qsizetype start = tail.indexOf('\n');
    tail = start >= 0 ? tail.mid(start + 1) : QByteArray();
    read.bytes = head + '\n' + tail;
    return read;
}

Mapped mapRegular(const QString &path, qint64 maxBytes)
{
    std::unique_ptr<Fd> fd;
    struct stat info {};
    Mapped mapped;
    if (Read opened = openRegular(path, maxBytes, &fd, &info); !opened.ok()) {
        mapped.number = opened.number;
        mapped.problem = opened.problem;
        return mapped;
    }
    const char *bytes = nullptr;
    if (info.st_size > 0) {
        // Populated at once: the pages are the file system's cached ones, so
        // mapping them all costs less than faulting them in one by one.
        void *data = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd->get(), 0);
        if (data == MAP_FAILED) {
            mapped.number = RuntimeError::PathFileAccessError;
            mapped.problem = errnoText(errno);
            return mapped;
        }
        bytes = static_cast<const char *>(data);
    }
    const qsizetype size = bytes ? qsizetype(info.st_size) : 0;
    const int guard = bytes ? MappingGuard::watch(bytes, size) : -1;
    if (bytes && guard < 0) {
        // Unguarded it could end the program if cut: a private copy instead.
        ::munmap(const_cast<char *>(bytes), size_t(size));
        return copyRegular(path, maxBytes);
    }
    mapped.file = std::make_shared<const MappedFile>(bytes, size, size, guard);
    return mapped;
}

Mapped copyRegular(const QString &path, qint64 maxBytes)
{
    std::unique_ptr<Fd> fd;
    struct stat info {};
    Mapped copied;
    if (Read opened = openRegular(path, maxBytes, &fd, &info); !opened.ok()) {
        copied.number = opened.number;
        copied.problem = opened.problem;
        return copied;
    }
    const size_t size = size_t(info.st_size);
    char *data = nullptr;
    size_t mappedSize = size;
    size_t done = 0;
    if (size > 0) {
        // Large ones in huge pages, which the kernel fills a few at a time:
        // fresh small pages cost a fault each, far more than the copy, while
        // a mapping of the file would share the cached pages. Without huge
        // pages this is slower, never wrong. The end, short of a whole huge
        // page, takes small ones: a huge page there would hold up to 2 MiB of
        // nothing for as long as the file is served.
        constexpr size_t Huge = size_t(2) << 20;
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        const size_t wholeHuge = size / Huge * Huge;
        const bool huge = wholeHuge > 0;
        mappedSize = (size + page - 1) / page * page;
        const size_t reserved = huge ? mappedSize + Huge : mappedSize;
        void *memory = ::mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            copied.number = RuntimeError::PathFileAccessError;
            copied.problem = errnoText(errno);
            return copied;
        }
        data = static_cast<char *>(memory);
        if (huge) {
            // Huge pages sit on 2 MiB boundaries: keep the aligned part only.
            char *aligned = reinterpret_cast<char *>((quintptr(data) + Huge - 1) & ~quintptr(Huge - 1));
            if (aligned > data)
                ::munmap(data, size_t(aligned - data));
            const size_t tail = size_t(data + reserved - (aligned + mappedSize));
            if (tail > 0)
                ::munmap(aligned + mappedSize, tail);
            data = aligned;
            ::madvise(data, wholeHuge, MADV_HUGEPAGE);
        }
        // What the file holds now, up to the size it had: cut short since,
        // it yields fewer bytes, which the reader then finds wanting.
        while (done < size) {
            const ssize_t n = ::read(fd->get(), data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int error = errno;
                ::munmap(data, mappedSize);
                copied.number = RuntimeError::PathFileAccessError;
                copied.problem = errnoText(error);
                return copied;
            }
            if (n == 0)
                break;
            done += size_t(n);
        }
        ::mprotect(data, mappedSize, PROT_READ);
    }
    // The whole mapping is unmapped at the end; only the bytes read are served.
    copied.file = std::make_shared<const MappedFile>(data, qsizetype(mappedSize), qsizetype(done));
    return copied;
}

QString replace(const QString &path, QByteArrayView bytes, int mode)
{
    const QByteArray native = QFile::encodeName(path);
    // lstat: a link is refused, not followed. The rename below replaces the
    // name itself, so a link made after this look is replaced, never written through.
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return kindOf(info.st_mode) + QStringLiteral("; it was left alone");

    QByteArray temp = native + ".XXXXXX";
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return errnoText(errno);
    auto fail = [&](int error) {
        ::unlink(temp.constData());
        return errnoText(error);
    };
    int error = 0;
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0)
        return fail(errno);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        if (injected(Step::Write, &error))
            return fail(error);
        const ssize_t n = ::write(fd.get(), data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0) // nothing taken and no reason given: the disk is full
            return fail(ENOSPC);
        data += n;
        left -= n;
    }
    // Only bytes known to be on the disk may replace the old file.
    if (injected(Step::Sync, &error) || ::fsync(fd.get()) != 0)
        return fail(error ? error : errno);
    if (injected(Step::Close, &error) || fd.close() != 0)
        return fail(error ? error : errno);
    if (injected(Step::Rename, &error) || ::rename(temp.constData(), native.constData()) != 0)
        return fail(error ? error : errno);

    // The rename itself lasts only once the folder is on the disk too; the
    // file is already replaced, so a failure here changes nothing for the user.
    const qsizetype slash = native.lastIndexOf('/');
    const QByteArray dir = slash > 0 ? native.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    Fd dirFd(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.get() >= 0)
        ::fsync(dirFd.get());
    return {};
}

void failNextReplaceForTesting(Step step, int error)
{
    injectedStep = step;
    injectedError = error;
}

} // namespace SafeFile
