// The launch line on arbitrary folder and name bytes: the input is the emulator
// folder, the game name, the ROM folder and the samples folder, separated by NUL
// bytes (an argument cannot hold one). The line goes through what the
// interpreter does to the batch file (a CR at a line's end dropped, the text
// handed to the shell), and a shell word splitter of our own must find one
// command whose words are exactly the intended arguments: no expansion, no
// second command, no option shifted.
#include "core/settings/Folders.h"
#include "core/emulator/CommandLine.h"
#include "core/catalogue/GameTable.h"
#include "ShellWords.h"

#include <QStringList>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

QString piece(const char *&at, const char *end)
{
    const char *nul = static_cast<const char *>(std::memchr(at, 0, static_cast<size_t>(end - at)));
    const char *stop = nul ? nul : end;
    const QString text = QString::fromUtf8(at, stop - at);
    at = nul ? nul + 1 : end;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *at = reinterpret_cast<const char *>(data);
    const char *end = at + size;
    const QString mameDir = piece(at, end);
    const QString name = piece(at, end);
    const QString roms = piece(at, end);
    const QString samples = piece(at, end);

    CommandLine::LaunchPieces pieces;
    pieces.mameDir = mameDir;
    pieces.selectedRom = fixedWidth(name, 8); // as the game table holds it
    pieces.romPathArg = CommandLine::romPathArgFor(roms);
    pieces.samplePathArg = CommandLine::samplePathArgFor(samples);
    const QStringList switches{"-afs", "-notb", "-nodd", "-nosl", "-noswitchres", "-noswitchbpp"};
    for (int i = 0; i < 6; ++i)
        pieces.switches[i] = u' ' + switches[i];

    QStringList intended{mameDir + QStringLiteral("/mame")};
    QString field = pieces.selectedRom;
    while (field.endsWith(u' '))
        field.chop(1);
    if (!field.isEmpty())
        intended << field;
    if (!roms.isEmpty())
        intended << QStringLiteral("-rp") << roms;
    if (!samples.isEmpty())
        intended << QStringLiteral("-sp") << samples;
    intended << switches << QStringLiteral("-hws") << QStringLiteral("-mouse") << QStringLiteral("-joy");

    const QString batch = CommandLine::launchCommand(pieces) + QStringLiteral("\r\n"); // as the batch runner writes it
    const std::optional<QStringList> words = shellWords(asTheInterpreterReadsIt(batch));
    if (!words || *words != intended)
        std::abort();
    return 0;
}
