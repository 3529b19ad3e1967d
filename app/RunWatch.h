#pragma once

#include <QString>
#include <QStringList>

// Watches the batch runs that Quarnel starts detached: the interpreter keeps
// the emulator's error output and exit status in the config folder, and when a
// run ends with a non-zero status the user sees the emulator's own words. A
// game that runs shows nothing; nothing is waited for.
namespace RunWatch {

enum class Kind { Game, Refresh };

struct RunFiles {
    QString errors; // the emulator's error output
    QString status; // written when the run ends: its exit status
};

// Fresh file names for one run, in the config folder.
RunFiles newRun();
// Starts watching one run.
void watch(const RunFiles &files, Kind kind);
// Looks at every watched run once (the timer does this on its own).
void pollNow();
int pendingRuns();
// Removes what runs of earlier sessions left in the config folder once they
// ended (their status and error output): nobody is left to read it.
void removeLeftovers();
// Forgets every watched run (tests).
void reset();

// The box text for a run that ended with this status and error output.
QString failureText(Kind kind, int status, QByteArrayView errors);

} // namespace RunWatch
