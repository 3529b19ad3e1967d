/*
 * Turns the highlighted row into the current selection, and Let's Play into a running game.
 * lstRoms_ItemClick() leaves the index, name and launch command in AppState, and cmdRun_Click()
 * runs that stored command, so a selection must come first. A current catalogue and an older one
 * have their commands built by different Emulator functions.
 */
#include "app/AppState.h"
#include "app/Emulator.h"
#include "app/Module1.h"
#include "browser/Games.h"
#include "browser/GamesView.h"
#include "browser/Loading.h"

#include <QLineEdit>
#include <QPushButton>

void Games::lstRoms_ItemClick(int index)
{
    cmdRun->setEnabled(true);
    AppState::SelectedIndex = index;
    // Throws subscript out of range for a row that is not in the table.
    AppState::SelectedRom = std::as_const(AppState::GameTable).at(AppState::SelectedIndex).Name;
    // Emptied here; ShowSnapshot() puts the new picture path in.
    Text1->clear();

    if (AppState::CatalogueIsCurrent) {
        // Replaces the record's Name field, read above, with the table's gameName() for the
        // launch.
        AppState::SelectedRom = AppState::GameTable.gameName(AppState::SelectedIndex);
        Emulator::CurrentLaunch launch;
        launch.program = AppState::emulatorProgram();
        launch.name = AppState::SelectedRom;
        launch.romPath = AppState::PathSettings.RomPath;
        launch.samplePath = AppState::PathSettings.SamplePath;
        launch.snapPath = AppState::PathSettings.SnapPath;
        launch.oldSwitches = {AppState::SwitchAutoFrameSkip, AppState::SwitchTripleBuffer,
                              AppState::SwitchDirectDraw,    AppState::SwitchScanLines,
                              AppState::SwitchResolution,    AppState::SwitchColorDepth};
        // The fixed tail is split into separate arguments; skipping empty parts keeps doubled
        // spaces from adding blank ones.
        launch.oldSwitches += QString::fromUtf16(Emulator::FixedTail).split(u' ', Qt::SkipEmptyParts);
        launch.options = AppState::EmulatorOptions;
        AppState::LaunchCommand = Emulator::currentLaunchCommand(launch);
        ShowSnapshot();
        return;
    }

    Emulator::LaunchPieces pieces;
    pieces.mameDir = AppState::MameDir;
    pieces.selectedRom = AppState::SelectedRom;
    pieces.romPathArg = AppState::RomPathArg;
    pieces.samplePathArg = AppState::SamplePathArg;
    pieces.switches[0] = AppState::SwitchAutoFrameSkip;
    pieces.switches[1] = AppState::SwitchTripleBuffer;
    pieces.switches[2] = AppState::SwitchDirectDraw;
    pieces.switches[3] = AppState::SwitchScanLines;
    pieces.switches[4] = AppState::SwitchResolution;
    pieces.switches[5] = AppState::SwitchColorDepth;
    AppState::LaunchCommand = Emulator::launchCommand(pieces);

    // Comes after the index is stored, because ShowSnapshot() takes the game from AppState and not
    // from a parameter.
    ShowSnapshot();
}

void Games::cmdRun_Click()
{
    Loading *loading = Loading::instance();
    loading->show();
    // Returns as soon as the interpreter has started: the notice is up only
    // while the batch file is written.
    Module1::RunBatch(AppState::LaunchCommand);
    loading->hide();
    m_view->gameStarted();
}
