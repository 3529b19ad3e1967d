#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <optional>

// What a 7z's own header says of its size, read before libarchive is given
// the pack. libarchive sets aside one entry for every file a header claims
// and puts no bound on the header, so a few megabytes that claim forty
// million files cost gigabytes. This reads the start header and the header
// itself (unpacking it when it is packed with LZMA or LZMA2) only as far as
// its counts, in a small window, and refuses a pack past the bounds.
namespace SevenZipHeader {

// Files, and the packed and unpacked streams that hold them: as many as a zip
// may hold.
constexpr quint64 MaxEntries = quint64(1) << 20;
// The header as stored, and as unpacked.
constexpr quint64 MaxBytes = quint64(64) << 20;

struct Refusal {
    QString reason;         // a sentence's end: "it lists 40,000,000 files, ..."
    bool encrypted = false; // the header cannot be read without the password
    bool late = false;      // the deadline came first
};

// Reads the 7z open on fd (of size bytes) from its start. Nothing when it is
// within the bounds (or lists nothing); else why it may not be read further.
// Reading stops at the deadline, which is a refusal too.
std::optional<Refusal> check(int fd, qint64 size, const QDeadlineTimer &deadline);

} // namespace SevenZipHeader
