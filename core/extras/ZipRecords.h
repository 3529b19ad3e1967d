#pragma once

#include <QtEndian>
#include <QtGlobal>

// The fixed parts of a zip's records, their signatures, and its numbers,
// little-endian.
namespace ZipRecords {

inline constexpr qint64 EndSize = 22;         // end of central directory
inline constexpr qint64 LocatorSize = 20;     // zip64 end of central directory locator
inline constexpr qint64 End64Size = 56;       // zip64 end of central directory
inline constexpr qint64 EntrySize = 46;       // central directory entry
inline constexpr qint64 LocalSize = 30;       // local file header
inline constexpr quint32 EndMagic = 0x06054b50;
inline constexpr quint32 LocatorMagic = 0x07064b50;
inline constexpr quint32 End64Magic = 0x06064b50;
inline constexpr quint32 EntryMagic = 0x02014b50;
inline constexpr quint32 LocalMagic = 0x04034b50;
inline constexpr quint16 Stored = 0;
inline constexpr quint16 Deflated = 8;
inline constexpr quint16 Encrypted = 1;
inline constexpr quint16 Utf8Name = 1 << 11;

inline quint16 u16(const char *at) { return qFromLittleEndian<quint16>(at); }
inline quint32 u32(const char *at) { return qFromLittleEndian<quint32>(at); }
inline quint64 u64(const char *at) { return qFromLittleEndian<quint64>(at); }

} // namespace ZipRecords
