#pragma once

#include <functional>

class QProcess;

// The emulator in a process group of its own, so that ending it ends what it
// started too: a wrapper script's children, a helper left behind holding its
// output.
namespace ProcessGroup {

// The process, once started, leads a new group; then alsoInChild runs in it
// (before the program is run, so only async-signal-safe calls).
void startAlone(QProcess *process, std::function<void()> alsoInChild = {});
// Kills the process and every process of its group.
void kill(QProcess *process);

} // namespace ProcessGroup
