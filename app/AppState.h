#pragma once

#include "catalogue/GameTable.h"

#include <QString>
#include <QStringList>

// The five configured directories, in the order of the settings file and of the
// Directories window's text boxes.
struct PathSettings {
    static constexpr int Count = 5;

    QString MamePath;
    QString RomPath;
    QString SamplePath;
    QString SnapPath;
    QString IconPath;

    QString &operator[](int position);
    const QString &operator[](int position) const;
    bool operator==(const PathSettings &) const = default;
};

// Program-wide state: every handler reads and writes these directly. Only
// PathSettings outlives a run (through the settings file).
namespace AppState {

inline int GameCount = 0;
inline ::GameTable GameTable;
inline ::PathSettings PathSettings;

inline QString MameDir;
inline QString RomPathArg;    // " -rp " + RomPath, empty when RomPath is
inline QString SamplePathArg; // " -sp " + SamplePath, empty when SamplePath is

inline QString SwitchAutoFrameSkip;
inline QString SwitchTripleBuffer;
inline QString SwitchDirectDraw;
inline QString SwitchScanLines;
inline QString SwitchResolution;
inline QString SwitchColorDepth;

// True while the loaded catalogue is today's emulator's (from its list XML):
// the records then carry MachineInfo and games start in the current dialect.
inline bool CatalogueIsCurrent = false;
// The option names today's emulator listed when its catalogue was made.
inline QStringList EmulatorOptions;

inline qint32 SelectedIndex = 0;
inline QString SelectedRom;
inline QString LaunchCommand;
inline QString PickedDir;

// The emulator program in the configured folder.
QString emulatorProgram();

// The emulator arguments that carry a ROM or samples directory, unquoted;
// empty for an empty directory.
QString romPathArgFor(const QString &romPath);
QString samplePathArgFor(const QString &samplePath);

// Back to the state of a freshly started process (used by tests).
void reset();

} // namespace AppState
