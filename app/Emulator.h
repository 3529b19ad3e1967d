#pragma once

#include <QString>

// Every command line handed to the emulator is built here, and every piece that
// comes from outside (a folder, a game name) passes Platform::shellQuote, so a
// plain path gives the emulator's classic command text unchanged.
namespace Emulator {

struct LaunchPieces {
    QString mameDir;
    QString selectedRom;    // the 8-character name field, padding included
    QString romPathArg;     // " -rp " + folder, or empty (so is " -rp " alone)
    QString samplePathArg;  // " -sp " + folder, or empty (so is " -sp " alone)
    QString switches[6];    // the six video switch texts, in order
};

QString launchCommand(const LaunchPieces &pieces);

// The three lines that have the emulator rewrite delete.me, games.txt and
// gamedet.txt in its own folder, joined by CR LF, no line end after the last.
QString refreshScript(const QString &mameDir);

inline constexpr char16_t FixedTail[] = u" -hws -mouse -joy";

} // namespace Emulator
