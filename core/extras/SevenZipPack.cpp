/*
 * Lists a 7z's members through libarchive and later unpacks single ones by walking the pack again
 * from its start. Both SevenZipPack::open() and read() go through openReader(), which opens the
 * file, has SevenZipHeader check it and then connects libarchive to the callbacks. The Reader
 * carries the descriptor, the deadline and the late flag between those callbacks and their
 * callers, so that a timeout can be told from damage. open() records the file's stamp, and read()
 * refuses a file whose stamp differs. No descriptor or libarchive state is kept between calls.
 */
#include "core/extras/SevenZipPack.h"

#include "core/extras/ArchiveLibrary.h"
#include "core/extras/SevenZipHeader.h"

#include <QDeadlineTimer>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Anything beyond this many members is not a picture pack.
constexpr qint64 MaxMembers = qint64(SevenZipHeader::MaxEntries);
// The pack is fed to libarchive in small pieces, so that an unpack past its
// time is stopped within a few milliseconds (one piece of a highly packed
// member can unpack to megabytes).
constexpr int Piece = 4 << 10;

// The pack's file and libarchive's reader of it.
struct Reader {
    // The library must not be null, as it is used at once to create the libarchive reader.
    explicit Reader(const ArchiveLibrary *library) : lib(library), a(library->read_new()) {}
    // Two copies would free the same archive and close the same descriptor. libarchive is also
    // given this object's address, so it has to stay where it is once opened.
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    const ArchiveLibrary *lib;
    archive *a;
    int fd = -1;
    qint64 size = 0;
    // Replaced by openReader() with the listing's time, and by read() with its own budget.
    QDeadlineTimer deadline = QDeadlineTimer::Forever;
    // Set where the deadline is noticed and read where the message is chosen, since libarchive
    // itself reports just a failure.
    bool late = false;
    char piece[Piece];

    ~Reader()
    {
        // Freed before the descriptor is closed, so the archive does not outlive the file it
        // reads.
        lib->read_free(a);
        if (fd >= 0)
            ::close(fd);
    }
};

// libarchive's read callback: the number of bytes, 0 at the end of the file, or -1 with the error
// set. The buffer belongs to the Reader, so it stays valid after the return and is overwritten by
// the next call.
la_ssize_t readPiece(archive *a, void *data, const void **buffer)
{
    auto *reader = static_cast<Reader *>(data);
    *buffer = reader->piece;
    if (reader->deadline.hasExpired()) {
        reader->late = true;
        reader->lib->set_error(a, ETIMEDOUT, "unpacking took too long");
        return -1;
    }
    ssize_t got = 0;
    do
        got = ::read(reader->fd, reader->piece, Piece);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        reader->lib->set_error(a, errno, "%s", std::strerror(errno));
    return got;
}

// Moves the same file position that readPiece() reads from. A 7z's header lies after its packed
// data, so the format cannot be read without seeking.
la_int64_t seekTo(archive *, void *data, la_int64_t offset, int whence)
{
    const off_t at = ::lseek(static_cast<Reader *>(data)->fd, off_t(offset), whence);
    return at < 0 ? ARCHIVE_FATAL : la_int64_t(at);
}

// libarchive may have no text for a failure, hence the fallback.
QString errorOf(const Reader &reader)
{
    const char *text = reader.lib->error_string(reader.a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("it is damaged");
}

QString encrypted(const QString &path)
{
    return QStringLiteral("%1 is encrypted: its list of members cannot be read without its password").arg(path);
}

QString late(const QString &path, int milliseconds)
{
    return QStringLiteral("%1 cannot be read: reading its list of members takes more than %2 ms").arg(path).arg(milliseconds);
}

// Opens the file (a regular one only: a FIFO would be read without end) and
// the reader on it, once its header is known to be within bounds; st is what
// the open file is. The listing's time starts here.
bool openReader(Reader &reader, const QString &path, struct stat &st, QString *problem)
{
    // Once this returns false, the Reader's destructor closes whatever was opened.
    reader.deadline = QDeadlineTimer(SevenZipPack::MaxListMilliseconds);
    // O_NONBLOCK matters for a FIFO: without it the open itself would wait for a writer, before
    // the test for a regular file could refuse it.
    reader.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // fstat() asks about the open descriptor, not the path, so st describes the very file that is
    // read even if the path is replaced meanwhile.
    if (reader.fd < 0 || ::fstat(reader.fd, &st) != 0) {
        *problem = QStringLiteral("%1 cannot be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *problem = QStringLiteral("%1 is not a regular file").arg(path);
        return false;
    }
    reader.size = st.st_size;
    // Has to come before open1(), because the check exists to refuse a pack before libarchive acts
    // on its counts.
    if (const std::optional<SevenZipHeader::Refusal> refusal = SevenZipHeader::check(reader.fd, reader.size, reader.deadline)) {
        *problem = refusal->encrypted ? encrypted(path)
                   : refusal->late    ? late(path, SevenZipPack::MaxListMilliseconds)
                                      : QStringLiteral("%1 cannot be read: %2").arg(path, refusal->reason);
        return false;
    }
    const ArchiveLibrary &lib = *reader.lib;
    // No other format is enabled, so a file of another kind is not opened under a 7z's name.
    lib.support_format_7zip(reader.a);
    // The callbacks and their data must be in place before open1(), which already reads through
    // them.
    lib.set_callback_data(reader.a, &reader);
    lib.set_read_callback(reader.a, readPiece);
    lib.set_seek_callback(reader.a, seekTo);
    if (lib.open1(reader.a) != ARCHIVE_OK) {
        *problem = QStringLiteral("%1 cannot be read: %2").arg(path, errorOf(reader));
        return false;
    }
    return true;
}

bool isEncryptedError(const Reader &reader)
{
    // A result of zero or less means none or not known, so the error text is searched as well.
    return reader.lib->has_encrypted_entries(reader.a) > 0 || errorOf(reader).contains(QStringLiteral("encrypt"), Qt::CaseInsensitive);
}

} // namespace

std::unique_ptr<SevenZipPack> SevenZipPack::open(const QString &path, QString *problem)
{
    const ArchiveLibrary *lib = ArchiveLibrary::get(problem);
    if (!lib)
        return nullptr;
    auto reader = std::make_unique<Reader>(lib);
    struct stat st {};
    if (!openReader(*reader, path, st, problem))
        return nullptr;
    std::unique_ptr<SevenZipPack> pack(new SevenZipPack(path));
    // Size, modification time in nanoseconds (5 s and 3 ns become 5,000,000,003) and inode. The
    // inode tells a replaced file from the listed one even when size and time agree.
    pack->m_stamp = Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                          quint64(st.st_ino)};
    archive_entry *entry = nullptr;
    qint64 position = 0;
    qint64 before = 0;
    int status = ARCHIVE_OK;
    // The position is tested first, so a pack with exactly MaxMembers entries leaves the loop with
    // ARCHIVE_OK, which counts as success below.
    while (position < MaxMembers && (status = lib->next_header(reader->a, &entry)) == ARCHIVE_OK) {
        // readPiece() notices the deadline only when libarchive asks for more of the file, so it
        // is tested for each entry too.
        if (reader->deadline.hasExpired()) {
            *problem = late(path, MaxListMilliseconds);
            return nullptr;
        }
        const char *utf8 = lib->entry_pathname_utf8(entry);
        const QString name = QString::fromUtf8(utf8 ? utf8 : "");
        // A negative size would lower the running total, so it counts as zero.
        const qint64 size = std::max<qint64>(0, lib->entry_size(entry));
        // Directories, links and nameless entries are not listed, though their sizes still count
        // below. A later name that folds to the same key replaces the earlier one.
        if (lib->entry_filetype(entry) == AE_IFREG && !name.isEmpty() && !name.endsWith(u'/'))
            pack->m_members.insert(name.toCaseFolded(),
                                   Member{name, size, before, lib->entry_is_data_encrypted(entry) > 0});
        // Sizes 100, 50 and 70 give their members 0, 100 and 150 bytes before them.
        before = std::min(before + size, qint64(1) << 62);
        ++position;
    }
    if (status != ARCHIVE_EOF && status != ARCHIVE_OK) {
        *problem = reader->late                 ? late(path, MaxListMilliseconds)
                   : isEncryptedError(*reader) ? encrypted(path)
                                               : QStringLiteral("%1 cannot be read: %2").arg(path, errorOf(*reader));
        return nullptr;
    }
    return pack;
}

bool SevenZipPack::changedOnDisk() const
{
    // Looks at the path afresh, so a replaced file is seen; one that can no longer be looked at
    // counts as changed. The stamp must be built exactly as in open(), or the two would never
    // match.
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return true;
    return !(Stamp{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                   quint64(st.st_ino)}
             == m_stamp);
}

// foldedName must already be case-folded, as it is compared with the keys unchanged. A member of
// zero bytes also gives an empty result but leaves problem untouched, so emptiness alone does not
// mean failure.
QByteArray SevenZipPack::read(const QString &foldedName, qint64 limit, QString *problem) const
{
    const auto it = m_members.constFind(foldedName);
    if (it == m_members.cend()) {
        *problem = QStringLiteral("%1 holds no %2").arg(m_path, foldedName);
        return {};
    }
    const Member &member = *it;
    // A size equal to the limit passes. This also bounds the buffer set aside further down to
    // limit + 1 bytes.
    if (member.size > limit) {
        *problem = QStringLiteral("%1 in %2 is larger than %3 bytes").arg(member.name, m_path).arg(limit);
        return {};
    }
    if (member.encrypted) {
        *problem = QStringLiteral("%1 in %2 is encrypted").arg(member.name, m_path);
        return {};
    }

    // Prepared here because two tests use it: the listed sizes before anything is opened, and the
    // bytes really unpacked during the walk.
    const QString tooFar = QStringLiteral("%1 in %2 is not shown: more than %3 MiB would be unpacked before it. "
                                          "Packed with smaller solid blocks (7z -ms=64m), it can be shown.")
                               .arg(member.name, m_path)
                               .arg(m_budgetBytes >> 20);
    if (member.before > m_budgetBytes) {
        *problem = tooFar;
        return {};
    }
    const ArchiveLibrary *lib = ArchiveLibrary::get(problem);
    if (!lib)
        return {};
    // Starts a new walk; its archive and descriptor go away on each return below.
    Reader reader(lib);
    struct stat st {};
    if (!openReader(reader, m_path, st, problem))
        return {};
    // Taken from the descriptor just opened, so the file compared is the file that will be
    // unpacked.
    const Stamp now{qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    quint64(st.st_ino)};
    const QString changed = QStringLiteral("%1 has changed since it was listed").arg(m_path);
    if (!(now == m_stamp)) {
        *problem = changed;
        return {};
    }
    // Opening ran on the listing's time; the budget for one read starts here.
    reader.deadline = QDeadlineTimer(m_budgetMs);
    // Chooses the reason when it is called, not here: lateness, then encryption, then the damage
    // the caller describes.
    const auto failure = [&](const QString &damage) {
        if (reader.late)
            return QStringLiteral("%1 in %2 is not shown: it takes more than %3 ms to unpack")
                .arg(member.name, m_path)
                .arg(m_budgetMs);
        if (isEncryptedError(reader))
            return QStringLiteral("%1 in %2 is encrypted").arg(member.name, m_path);
        return damage;
    };
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    qint64 unpacked = 0;
    // Ending without a match, at the pack's end or at the limit, means a listed name is gone, so
    // the pack is reported as changed; another status is a failure to read.
    for (qint64 position = 0;
         position < MaxMembers && (status = lib->next_header(reader.a, &entry)) == ARCHIVE_OK; ++position) {
        const char *utf8 = lib->entry_pathname_utf8(entry);
        if (lib->entry_filetype(entry) != AE_IFREG || QString::fromUtf8(utf8 ? utf8 : "").toCaseFolded() != foldedName) {
            // Each member before it is unpacked and counted: libarchive's
            // skipping within a solid block (3.6) loses its place in it.
            const void *block = nullptr;
            size_t length = 0;
            la_int64_t offset = 0;
            int more = ARCHIVE_OK;
            while ((more = lib->read_data_block(reader.a, &block, &length, &offset)) == ARCHIVE_OK) {
                // Counts what really comes out, so a pack whose stated sizes are too small still
                // meets the budget.
                unpacked += qint64(length);
                if (unpacked > m_budgetBytes) {
                    *problem = tooFar;
                    return {};
                }
                // A single piece can unpack to many blocks without another call of readPiece(), so
                // the deadline is tested here too, and late is set for failure() to find.
                if (reader.deadline.hasExpired()) {
                    reader.late = true;
                    *problem = failure({});
                    return {};
                }
            }
            // An encrypted member on the way that cannot be unpacked is passed over, since the one
            // wanted may still be readable; a timeout ends the read regardless.
            if (more != ARCHIVE_EOF && (reader.late || lib->entry_is_data_encrypted(entry) <= 0)) {
                *problem = failure(QStringLiteral("%1 cannot be read: %2").arg(m_path, errorOf(reader)));
                return {};
            }
            continue;
        }
        // The same name with another size is not the member that was listed.
        if (lib->entry_size(entry) != member.size) {
            *problem = changed;
            return {};
        }
        if (lib->entry_is_data_encrypted(entry) > 0) {
            *problem = QStringLiteral("%1 in %2 is encrypted").arg(member.name, m_path);
            return {};
        }
        // One byte of room more than the stated size: a member that fills it
        // is longer than it says. Read to its end, so that its CRC is checked.
        QByteArray bytes(qsizetype(member.size) + 1, Qt::Uninitialized);
        qint64 got = 0;
        for (;;) {
            // For a stated size of 10 the buffer holds 11. After 10 bytes one more call is made
            // with room for 1: a result of 0 confirms the end, while an eleventh byte fills the
            // buffer and fails the size test below.
            const la_ssize_t more = lib->read_data(reader.a, bytes.data() + got, size_t(bytes.size() - got));
            if (more < 0) {
                *problem = failure(QStringLiteral("%1 in %2 is damaged (%3)").arg(member.name, m_path, errorOf(reader)));
                return {};
            }
            if (more == 0)
                break;
            got += more;
            if (got == bytes.size())
                break;
        }
        if (got != member.size) {
            *problem = QStringLiteral("%1 in %2 is damaged").arg(member.name, m_path);
            return {};
        }
        // Drops the spare byte, which was never filled.
        bytes.resize(qsizetype(got));
        return bytes;
    }
    *problem = status == ARCHIVE_OK || status == ARCHIVE_EOF
                   ? changed
                   : failure(QStringLiteral("%1 cannot be read: %2").arg(m_path, errorOf(reader)));
    return {};
}
