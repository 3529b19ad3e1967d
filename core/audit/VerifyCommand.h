#pragma once

#include "core/audit/AuditRun.h"

#include <QStringList>
#include <QTextStream>

// quarnel --verify-roms [NAME...]: the audit from a shell, with the stored
// catalogue and the configured folders, printed in the emulator's own lines.
namespace VerifyCommand {

// The emulator's own exit codes for the same outcomes; CannotRun is its code
// for a fatal error.
enum ExitStatus { AllOk = 0, MissingFiles = 2, CannotRun = 3, NoSuchSystem = 5 };

// Whether the arguments ask for the command line rather than the window
// (--verify-roms, --help, --version); the window's own Qt options do not.
bool isWanted(int argc, char **argv);

// Parses the arguments (QCommandLineParser: --help and --version end the
// program there) and runs the audit. Needs a QCoreApplication.
int main(const QStringList &arguments);

// The audit's lines and closing words, as the emulator's -verifyroms prints
// them for the same names: each name that matched nothing is named on the
// error output, a single name of which nothing was found is named, and the
// count goes to the error output when a set was bad. Returns the exit status.
int report(const AuditRun::Result &result, const QStringList &patterns, QTextStream &out, QTextStream &err);

} // namespace VerifyCommand
