/*
 * Gives the settings record numbered access to its folders, turns folders into emulator argument
 * text, and clears the program-wide variables. The argument builders only return text and store
 * nothing. A caller that changes PathSettings must therefore set MameDir, RomPathArg and
 * SamplePathArg itself.
 */
#include "app/AppState.h"

QString &PathSettings::operator[](int position)
{
    switch (position) {
    case 0: return MamePath;
    case 1: return RomPath;
    case 2: return SamplePath;
    case 3: return SnapPath;
    // Position 4 and every number outside 0 to 4 land here.
    default: return IconPath;
    }
}

const QString &PathSettings::operator[](int position) const
{
    return const_cast<PathSettings &>(*this)[position];
}

namespace AppState {

// An empty folder gives no option at all: " -rp " alone would hand the
// emulator the next option as the folder.
QString romPathArgFor(const QString &romPath)
{
    return romPath.isEmpty() ? QString() : QStringLiteral(" -rp ") + romPath;
}

QString samplePathArgFor(const QString &samplePath)
{
    return samplePath.isEmpty() ? QString() : QStringLiteral(" -sp ") + samplePath;
}

QString emulatorProgram()
{
    return MameDir + QStringLiteral("/mame");
}

void reset()
{
    GameCount = 0;
    // The leading :: reaches the type, which the variable of the same name hides here.
    GameTable = ::GameTable();
    PathSettings = ::PathSettings();
    MameDir.clear();
    RomPathArg.clear();
    SamplePathArg.clear();
    SwitchAutoFrameSkip.clear();
    SwitchTripleBuffer.clear();
    SwitchDirectDraw.clear();
    SwitchScanLines.clear();
    SwitchResolution.clear();
    SwitchColorDepth.clear();
    CatalogueIsCurrent = false;
    EmulatorOptions.clear();
    SelectedIndex = 0;
    SelectedRom.clear();
    LaunchCommand.clear();
    PickedDir.clear();
}

} // namespace AppState
