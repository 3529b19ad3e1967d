#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace SafeFile {

// A regular file's bytes, mapped read-only for as long as anyone holds them.
// Mapped from the file (mapRegular), the bytes are the file's own: should
// another program cut the file short in place, the pages it lost read as
// zeros and damaged() says so: a reader checks it once done, before trusting
// what it read. Copied (copyRegular), they are private.
class MappedFile
{
public:
    // Takes over a mapping made with mmap (none when size is 0), of which the
    // first used bytes are served; guard is its MappingGuard watch, or -1.
    MappedFile(const char *data, qsizetype size, qsizetype used, int guard = -1)
        : m_data(data), m_mapped(size), m_size(used), m_guard(guard)
    {
    }
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    QByteArrayView bytes() const { return {m_data, m_size}; }
    // The file lost bytes while mapped: what was read of it is not the file.
    bool damaged() const;

private:
    const char *m_data = nullptr;
    qsizetype m_mapped = 0;
    qsizetype m_size = 0;
    int m_guard = -1;
};

// A file mapped from the disk can be cut short by another program at any
// time (cp, curl -o and unzip -o all rewrite in place); touching a page past
// the new end raises SIGBUS, which would end the program. A watched mapping's
// lost pages are read as zeros instead, and the mapping is marked damaged so
// that its reader can say the file changed rather than trust what it read.
namespace MappingGuard {

// Watches the mapping at data, size bytes long (page-aligned, as mmap gives
// it). Returns the watch's number, or -1 when too many are watched already
// (the caller then copies the file instead of mapping it).
int watch(const char *data, qsizetype size);

} // namespace MappingGuard

} // namespace SafeFile
