#pragma once

#include <QStringList>

// quarnel --verify-roms [NAME...]: the audit from a shell, with the stored
// catalogue and the configured folders, printed in the emulator's own lines.
namespace VerifyCommand {

enum ExitStatus { AllOk = 0, NotAllOk = 1, CannotRun = 2 };

// Whether the arguments ask for the command line rather than the window
// (--verify-roms, --help, --version); the window's own Qt options do not.
bool isWanted(int argc, char **argv);

// Parses the arguments (QCommandLineParser: --help and --version end the
// program there) and runs the audit. Needs a QCoreApplication.
int main(const QStringList &arguments);

} // namespace VerifyCommand
