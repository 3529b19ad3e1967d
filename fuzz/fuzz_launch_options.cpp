// Today's launch line with a player's settings and file on arbitrary bytes:
// the input is the emulator program, the machine, a file name, then settings
// as key, value, key, value ..., separated by NUL bytes. Settings the options
// file would refuse are left out (as its reader does); the rest are resolved
// against a C64-like setup. The shell must find one command whose words are
// exactly the intended ones: each setting and the file one word, nothing
// expanded, and no value that reads as an option.
#include "ShellWords.h"

#include "core/emulator/CommandLine.h"
#include "core/emulator/LaunchOptions.h"

#include <cstdlib>
#include <cstring>

namespace {

QString piece(const char *&at, const char *end)
{
    const char *nul = static_cast<const char *>(std::memchr(at, 0, static_cast<size_t>(end - at)));
    const char *stop = nul ? nul : end;
    const QString text = QString::fromUtf8(at, stop - at);
    at = nul ? nul + 1 : end;
    return text;
}

MachineSetup commodore()
{
    MachineSetup setup;
    setup.biosSets = {{"r1", "Kernal rev. 1", {}}, {"r3", "Kernal rev. 3", {}}};
    setup.ramSizes = {{"64K", {}, {}}};
    setup.slotList = {{"iec8", {{"c1541", "1541 Disk Drive", "c1541"}, {"c1581", "1581 Disk Drive", "c1581"}}, "c1541"}};
    setup.devices = {{"quickload", "quik", {}, {"prg"}}};
    return setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *at = reinterpret_cast<const char *>(data);
    const char *end = at + size;
    const QString program = piece(at, end);
    const QString machine = piece(at, end);
    const QString file = piece(at, end);
    LaunchOptions::Settings own;
    while (at < end) {
        const QString key = piece(at, end);
        const QString value = piece(at, end);
        if (LaunchOptions::isValid(key, value))
            own.insert(key, value);
    }
    const MachineSetup setup = commodore();
    const QStringList listed{"bios", "ramsize", "window", "video", "bgfx_screen_chains", "sound", "cheat"};
    const LaunchOptions::Resolved resolved = LaunchOptions::resolve(own, {}, &setup, listed, {"crt-geom"});

    CommandLine::CurrentLaunch launch;
    launch.program = program.isEmpty() ? QStringLiteral("/usr/games/mame") : u'/' + program;
    launch.name = machine.isEmpty() ? QStringLiteral("c64") : machine;
    launch.software = resolved.machine;
    if (!file.isEmpty())
        launch.software += LaunchOptions::mediaArguments("quik", file);
    launch.after = resolved.emulator;

    // A value the emulator would take for an option of its own is never kept.
    for (const QString &value : own) {
        if (value.startsWith(u'-'))
            std::abort();
    }
    const QStringList intended = QStringList{launch.program, launch.name} + launch.software + launch.after;
    const QString batch = CommandLine::currentLaunchCommand(launch) + QStringLiteral("\r\n");
    const std::optional<QStringList> words = shellWords(asTheInterpreterReadsIt(batch));
    if (!words || *words != intended)
        std::abort();
    return 0;
}
