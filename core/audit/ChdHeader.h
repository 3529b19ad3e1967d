#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A CHD as the emulator's check opens it: the header of version 3, 4 or 5,
// and the hunk map it reads at once, must be there and fit in the file. The
// hunks themselves are not read (the emulator does not read them either).
namespace ChdHeader {

// The SHA-1 the header gives for the whole contents; nothing, with why, when
// the emulator could not open the file (it then reports the disk missing).
std::optional<QByteArray> sha1(const QString &path, QString *problem);

} // namespace ChdHeader
