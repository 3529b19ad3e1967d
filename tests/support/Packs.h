#pragma once

// Picture packs made by the tests, as packers write them.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using Members = QList<QPair<QString, QByteArray>>;

// A zip of these members, written by libzip as any packer would.
QByteArray makeZip(const QString &path, const Members &members);
// A 7z of these members, written by libarchive in one solid block, after
// zeroBytes of zeros as its first member "zeros.bin" when zeroBytes is set.
void makeSevenZip(const QString &path, const Members &members, qint64 zeroBytes = 0);
// A ROM file's contents: its name repeated to size, so every file has its own CRC.
QByteArray romBytes(const QString &name, int size = 64);
// The CRC-32 of these bytes, as a list writes it (8 hex digits).
QString crcOf(const QByteArray &bytes);
// The header of a CHD (version 5) whose contents have this SHA-1.
QByteArray chd(const QByteArray &sha1);
// A ROM set of these members as its path says: a folder of loose files for a
// path ending in "/", else a .7z or a zip.
void writeSet(const QString &path, const Members &members);
// A file of zeros whose last four bytes give it this CRC-32: the emulator's
// check and the audit read only sizes and CRCs, so they call it good.
QByteArray forged(qsizetype size, quint32 crc);
// Bytes that look like a picture's: every value, in no order that packs.
QByteArray noise(qsizetype size);
// A file of the fixtures folder.
QString fixture(const QString &name);
