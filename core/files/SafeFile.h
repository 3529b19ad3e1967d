#pragma once

#include "core/files/MappedFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

// Reading and replacing this system's files without ever blocking on a FIFO,
// reading a device without end, or writing through a link.
namespace SafeFile {

inline constexpr qint64 SettingsLimit = qint64(1) << 20; // 1 MiB
inline constexpr qint64 ListLimit = qint64(1) << 30;     // 1 GiB
inline constexpr qint64 SnapshotLimit = qint64(1) << 26; // 64 MiB

struct Read {
    QByteArray bytes;
    int number = 0;  // RuntimeError number when the read failed, else 0
    QString problem; // why it failed, empty on success
    bool ok() const { return number == 0; }
};

// Reads a regular file (a link to one is fine) of at most maxBytes. A FIFO, a
// device, a folder, a missing or unreadable file or one over the limit fails
// with a number and a problem that can be shown as they are; a FIFO or a device
// is never opened.
Read readRegular(const QString &path, qint64 maxBytes);

// As readRegular, for a file of any size: a file over 2 * edge bytes gives
// its first and its last edge bytes, whole lines of each, joined by a line
// break; a smaller one is read whole.
Read readEnds(const QString &path, qint64 edge);

struct Mapped {
    std::shared_ptr<const MappedFile> file;
    int number = 0;
    QString problem;
    bool ok() const { return number == 0; }
};

// As readRegular, with the same checks and failures, but the bytes are mapped
// instead of copied.
Mapped mapRegular(const QString &path, qint64 maxBytes);

// Why what was read of a damaged mapping is not used.
inline QString changedWhileRead()
{
    return QStringLiteral("it was changed by another program while it was read");
}

// As readRegular, into memory of this process's own that is made whole at
// once: a read into fresh memory takes one page fault per page, which costs
// more than the read itself on a virtual machine. Nothing done to the file
// afterwards reaches the bytes.
Mapped copyRegular(const QString &path, qint64 maxBytes);

// Replaces path with exactly these bytes, or leaves it as it was: the bytes go
// into a new file beside it, are flushed to the disk, and only then is the new
// file renamed over the old one. A path that holds anything but a regular file
// (a link, a FIFO, a device, a folder) is refused and left alone. Returns the
// reason on failure ("it is a symbolic link", "No space left on device"),
// empty on success.
QString replace(const QString &path, QByteArrayView bytes, int mode = 0600);

// Test seam: the next replace() fails at this step with this errno, as a full
// or failing disk would make it.
enum class Step { None, Write, Sync, Close, Rename };
void failNextReplaceForTesting(Step step, int error);

} // namespace SafeFile
