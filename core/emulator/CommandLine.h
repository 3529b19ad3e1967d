#pragma once

#include "core/settings/Folders.h"

#include <QString>
#include <QStringList>

// Every command line handed to the emulator is built here, and every piece that
// comes from outside (a folder, a game name) passes Platform::shellQuote, so a
// plain path gives the emulator's classic command text unchanged.
namespace CommandLine {

struct LaunchPieces {
    QString mameDir;
    QString selectedRom;    // the 8-character name field, padding included
    QString romPathArg;     // " -rp " + folder, or empty (so is " -rp " alone)
    QString samplePathArg;  // " -sp " + folder, or empty (so is " -sp " alone)
    QString switches[6];    // the six video switch texts, in order
};

QString launchCommand(const LaunchPieces &pieces);
// The pieces of a classic start of this game (its padded name field) with
// these folders and the six video switches.
LaunchPieces classicPieces(const Folders &folders, const QString &selectedRom);

// The lines that have the emulator rewrite delete.me, games.txt and
// gamedet.txt in its own folder, joined by CR LF, no line end after the last.
// Each list is written beside the old one and moved over it only when both
// runs ended well and wrote something, so a failed refresh keeps good lists
// and a load during the refresh never sees half a list.
QString refreshScript(const QString &mameDir);

// Today's emulator. A folder that is empty is left out, so the emulator uses
// its own configured path; the old switches go in under their current names,
// and only those that the emulator lists among its options.
struct CurrentLaunch {
    QString program;     // the emulator program's path
    QString name;        // the machine name
    QStringList software; // words after the name: the machine's own settings, the software or file to load
    QString romPath;
    QString samplePath;
    QString snapPath;
    QStringList oldSwitches; // " -afs", " -notb" ... as the Games window sets them
    QStringList options;     // option names the emulator accepts, without the dash
    QStringList after;       // the player's emulator settings (LaunchOptions), after the switches
};
QString currentLaunchCommand(const CurrentLaunch &launch);
// A start of this machine with these folders, the old switches and the
// emulator's option names; nothing set by the player yet.
CurrentLaunch currentPieces(const QString &program, const Folders &folders, const QString &name,
                            const QStringList &options);
// The current option for an old switch (" -afs" -> "-autoframeskip"), or
// empty when the emulator does not list it.
QString currentSwitch(const QString &oldSwitch, const QStringList &options);

inline constexpr char16_t FixedTail[] = u" -hws -mouse -joy";

// The six video switches every old-dialect start carries, in order.
inline constexpr const char16_t *VideoSwitches[6] = {u" -afs", u" -notb", u" -nodd",
                                                     u" -nosl", u" -noswitchres", u" -noswitchbpp"};

// The emulator arguments that carry a ROM or samples folder, unquoted; empty
// for an empty folder.
QString romPathArgFor(const QString &romPath);
QString samplePathArgFor(const QString &samplePath);

} // namespace CommandLine
