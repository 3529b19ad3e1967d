/*
 * Builds shell command text and runs nothing. Folders and game names are quoted one by one, then
 * joined with options that stay unquoted. Both public functions start each command with the same
 * quoted program path, so a folder with spaces works for playing and for listing.
 */
#include "app/Emulator.h"

#include "app/Platform.h"

namespace Emulator {

namespace {

QString program(const QString &mameDir)
{
    return Platform::shellQuote(mameDir + QStringLiteral("/mame"));
}

// " -rp /some/folder" -> " -rp " + the folder as one shell word.
QString quotedOption(const QString &arg, const QString &option)
{
    if (arg.isEmpty())
        return arg;
    // With " -rp " as option, " -rp /my roms" becomes " -rp '/my roms'"; text lacking the prefix
    // is quoted whole as one word.
    if (arg.startsWith(option))
        return option + Platform::shellQuote(arg.mid(option.size()));
    return u' ' + Platform::shellQuote(arg.trimmed());
}

// The name field keeps its padding outside the quotes.
QString quotedName(const QString &field)
{
    // "pacman  " gives pacman plus its two spaces, which the shell skips; quoted, they would be
    // part of the name.
    qsizetype end = field.size();
    while (end > 0 && field.at(end - 1) == u' ')
        --end;
    return Platform::shellQuote(field.left(end)) + field.mid(end);
}

QString listLine(const QString &mameDir, const QString &options, const QString &file)
{
    return program(mameDir) + u' ' + options + QStringLiteral(" > ")
           + Platform::shellQuote(mameDir + u'/' + file);
}

} // namespace

QString launchCommand(const LaunchPieces &pieces)
{
    QString command = program(pieces.mameDir) + u' ' + quotedName(pieces.selectedRom)
                      + quotedOption(pieces.romPathArg, QStringLiteral(" -rp "))
                      + quotedOption(pieces.samplePathArg, QStringLiteral(" -sp "));
    // Added as they are, so each text must bring its own leading space.
    for (const QString &sw : pieces.switches)
        command += sw;
    return command + QString::fromUtf16(FixedTail);
}

QString refreshScript(const QString &mameDir)
{
    return listLine(mameDir, QStringLiteral("-listfull -sortname"), QStringLiteral("delete.me")) + QStringLiteral("\r\n")
           + listLine(mameDir, QStringLiteral("-listfull -sortname"), QStringLiteral("games.txt")) + QStringLiteral("\r\n")
           + listLine(mameDir, QStringLiteral("-listgames -sortname"), QStringLiteral("gamedet.txt"));
}

} // namespace Emulator
