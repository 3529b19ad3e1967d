#include "core/emulator/CommandLine.h"

#include "core/files/Platform.h"

namespace CommandLine {

namespace {

QString program(const QString &mameDir)
{
    return Platform::shellQuote(mameDir + QStringLiteral("/mame"));
}

// One word of the launch line. The interpreter drops a CR at the end of each
// batch line before the shell reads it, so a CR LF inside a quoted word gets
// an empty '' between the two, which keeps the CR.
QString launchWord(const QString &word)
{
    QString quoted = Platform::shellQuote(word);
    quoted.replace(QStringLiteral("\r\n"), QStringLiteral("\r''\n"));
    return quoted;
}

// One argument of today's launch line: an empty one (a slot left empty)
// still reaches the emulator, and so does a CR LF in a player's file name.
QString argumentWord(const QString &word)
{
    return word.isEmpty() ? QStringLiteral("''") : launchWord(word);
}

// The emulator program as the command's first word. Unquoted, "name=dir/mame"
// would be taken as an assignment and the game name run as the command.
QString launchProgram(const QString &mameDir)
{
    const QString word = launchWord(mameDir + QStringLiteral("/mame"));
    const qsizetype equals = word.indexOf(u'=');
    if (equals >= 0 && equals < word.indexOf(u'/') && !word.startsWith(u'\''))
        return u'\'' + word + u'\'';
    return word;
}

// " -rp /some/folder" -> " -rp " + the folder as one shell word. An option
// without a folder is left out: alone it would take the next option as its folder.
QString quotedOption(const QString &arg, const QString &option)
{
    if (arg.isEmpty() || arg == option)
        return {};
    if (arg.startsWith(option))
        return option + launchWord(arg.mid(option.size()));
    return u' ' + launchWord(arg.trimmed());
}

// The name field keeps its padding outside the quotes.
QString quotedName(const QString &field)
{
    qsizetype end = field.size();
    while (end > 0 && field.at(end - 1) == u' ')
        --end;
    return launchWord(field.left(end)) + field.mid(end);
}

QString listLine(const QString &mameDir, const QString &options, const QString &file)
{
    return program(mameDir) + u' ' + options + QStringLiteral(" > ")
           + Platform::shellQuote(mameDir + u'/' + file);
}

} // namespace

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

QString launchCommand(const LaunchPieces &pieces)
{
    QString command = launchProgram(pieces.mameDir) + u' ' + quotedName(pieces.selectedRom)
                      + quotedOption(pieces.romPathArg, QStringLiteral(" -rp "))
                      + quotedOption(pieces.samplePathArg, QStringLiteral(" -sp "));
    for (const QString &sw : pieces.switches)
        command += sw;
    return command + QString::fromUtf16(FixedTail);
}

LaunchPieces classicPieces(const Folders &folders, const QString &selectedRom)
{
    LaunchPieces pieces;
    pieces.mameDir = folders.emulator;
    pieces.selectedRom = selectedRom;
    pieces.romPathArg = romPathArgFor(folders.roms);
    pieces.samplePathArg = samplePathArgFor(folders.samples);
    for (int i = 0; i < 6; ++i)
        pieces.switches[i] = QString::fromUtf16(VideoSwitches[i]);
    return pieces;
}

CurrentLaunch currentPieces(const QString &program, const Folders &folders, const QString &name,
                            const QStringList &options)
{
    CurrentLaunch launch;
    launch.program = program;
    launch.name = name;
    launch.romPath = folders.roms;
    launch.samplePath = folders.samples;
    launch.snapPath = folders.snapshots;
    for (const char16_t *option : VideoSwitches)
        launch.oldSwitches << QString::fromUtf16(option);
    launch.oldSwitches += QString::fromUtf16(FixedTail).split(u' ', Qt::SkipEmptyParts);
    launch.options = options;
    return launch;
}

QString refreshScript(const QString &mameDir)
{
    const auto file = [&](const char *name) { return Platform::shellQuote(mameDir + u'/' + QLatin1String(name)); };
    return listLine(mameDir, QStringLiteral("-listfull -sortname"), QStringLiteral("delete.me")) + QStringLiteral("\r\n")
           + listLine(mameDir, QStringLiteral("-listfull -sortname"), QStringLiteral("games.txt.new"))
           + QStringLiteral(" && ")
           + listLine(mameDir, QStringLiteral("-listgames -sortname"), QStringLiteral("gamedet.txt.new"))
           + QStringLiteral(" && test -s ") + file("games.txt.new") + QStringLiteral(" && test -s ")
           + file("gamedet.txt.new") + QStringLiteral(" && mv -f ") + file("gamedet.txt.new") + u' '
           + file("gamedet.txt") + QStringLiteral(" && mv -f ") + file("games.txt.new") + u' ' + file("games.txt");
}

QString currentSwitch(const QString &oldSwitch, const QStringList &options)
{
    struct Rename {
        const char16_t *old;
        const char16_t *option;
        bool negated;
    };
    static const Rename renames[] = {
        {u"-afs", u"autoframeskip", false},  {u"-notb", u"triplebuffer", true},
        {u"-nodd", u"directdraw", true},     {u"-nosl", u"scanlines", true},
        {u"-noswitchres", u"switchres", true}, {u"-noswitchbpp", u"switchbpp", true},
        {u"-hws", u"hwstretch", false},      {u"-mouse", u"mouse", false},
        {u"-joy", u"joystick", false},
    };
    const QString word = oldSwitch.trimmed();
    for (const Rename &r : renames) {
        if (word != QStringView(r.old))
            continue;
        const QString option = QString::fromUtf16(r.option);
        if (!options.contains(option))
            return {};
        return (r.negated ? QStringLiteral("-no") : QStringLiteral("-")) + option;
    }
    return {};
}

QString currentLaunchCommand(const CurrentLaunch &launch)
{
    QString command = argumentWord(launch.program) + u' ' + argumentWord(launch.name);
    for (const QString &word : launch.software)
        command += u' ' + argumentWord(word);
    const auto path = [&](const char *option, const QString &folder) {
        if (!folder.isEmpty())
            command += u' ' + QLatin1String(option) + u' ' + Platform::shellQuote(folder);
    };
    path("-rompath", launch.romPath);
    path("-samplepath", launch.samplePath);
    path("-snapshot_directory", launch.snapPath);
    for (const QString &old : launch.oldSwitches) {
        const QString option = currentSwitch(old, launch.options);
        if (!option.isEmpty())
            command += u' ' + option;
    }
    for (const QString &word : launch.after)
        command += u' ' + argumentWord(word);
    return command;
}

} // namespace CommandLine
