#include "core/emulator/ProcessGroup.h"

#include <QProcess>

#include <signal.h>
#include <unistd.h>

namespace ProcessGroup {

void startAlone(QProcess *process, std::function<void()> alsoInChild)
{
    process->setChildProcessModifier([alsoInChild = std::move(alsoInChild)] {
        ::setpgid(0, 0);
        if (alsoInChild)
            alsoInChild();
    });
}

void kill(QProcess *process)
{
    if (!process)
        return;
    // The group bears the leader's id; killed at once after the start, the
    // leader may not have made it yet, and is then killed on its own below.
    const qint64 pid = process->processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process->kill();
}

} // namespace ProcessGroup
