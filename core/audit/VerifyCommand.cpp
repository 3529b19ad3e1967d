/*
 * Runs the ROM audit from the command line and turns its result into text and an exit status.
 * isWanted() scans the raw arguments for options handled here, main() parses them, reads the
 * settings and runs the audit, and report() prints the verdicts. Set lines go to standard output
 * and problems to standard error.
 */
#include "core/audit/VerifyCommand.h"

#include "core/audit/AuditReport.h"
#include "core/audit/AuditRun.h"
#include "core/files/Platform.h"
#include "core/settings/SettingsFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstring>

namespace VerifyCommand {

// Compares whole arguments from argv[1] on, needing no Qt objects. A machine name alone does not
// count, nor does an option with something joined to it.
bool isWanted(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"--verify-roms", "--help", "-h", "--help-all", "--version", "-v"}) {
            if (std::strcmp(argv[i], option) == 0)
                return true;
        }
    }
    return false;
}

int main(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A front end for the MAME arcade emulator. Without options it "
                                                    "opens its window."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption verify(QStringLiteral("verify-roms"),
                                    QStringLiteral("Audit the ROM sets of the stored game list in the configured "
                                                   "folders and print the emulator's own verdicts. Exit status, as "
                                                   "the emulator's: 0 when all were OK, 2 when a set was bad or the "
                                                   "one set named was not found, 5 when a NAME matched no machine; "
                                                   "3 when the audit cannot run."));
    parser.addOption(verify);
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Machines to audit, matched as the emulator matches them: without regard "
                                                                 "to case, ? is any one character and * ends the comparison; "
                                                                 "all when none is given."),
                                 QStringLiteral("[NAME...]"));
    parser.process(arguments); // --help, --version and unknown options end here

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(verify)) {
        err << "quarnel: names are only taken with --verify-roms\n";
        return CannotRun;
    }
    // Without a single stored value there are no folders to audit, so this ends with CannotRun
    // rather than reporting every set as missing.
    const SettingsFile::ReadResult settings = SettingsFile::read(Platform::settingsFile());
    if (settings.valuesRead == 0) {
        err << "quarnel: no folders are configured yet (" << Platform::settingsFile()
            << "); set them in the Directories window\n";
        return CannotRun;
    }
    AuditRun::Setup setup;
    setup.emulatorFolder = settings.paths.emulator;
    setup.program = settings.paths.emulator + QStringLiteral("/mame");
    setup.romsBox = settings.paths.roms;
    setup.samplesBox = settings.paths.samples;
    const AuditRun::Result result = AuditRun::run(setup, parser.positionalArguments());
    // This problem means there is no result to report; folders that merely could not be listed
    // come in folderProblems and do not stop the report.
    if (!result.problem.isEmpty()) {
        err << "quarnel: the ROM sets cannot be audited: " << result.problem << '\n';
        return CannotRun;
    }
    return report(result, parser.positionalArguments(), out, err);
}

// Counts only sets that have a line to print. The exit status is settled in order: an unmatched
// name first, then a single name that gave no set, then whether every counted set was OK.
int report(const AuditRun::Result &result, const QStringList &patterns, QTextStream &out, QTextStream &err)
{
    for (const QString &problem : result.folderProblems)
        err << "quarnel: " << problem << '\n';
    int found = 0, ok = 0, notFound = 0;
    for (const SetVerdict &verdict : result.verdicts) {
        for (const QString &problem : verdict.problems)
            err << "quarnel: " << verdict.name << ": " << problem << '\n';
        const QString line = AuditReport::romsetLine(verdict);
        // An empty line means the set is not listed; it is remembered only if it was not found,
        // which picks the wording for a single name below.
        if (line.isEmpty()) {
            notFound += verdict.summary == SetVerdict::Summary::NotFound ? 1 : 0;
            continue;
        }
        out << AuditReport::fileLines(verdict) << line << '\n';
        ++found;
        ok += verdict.isOk() || verdict.summary == SetVerdict::Summary::NeedsNothing ? 1 : 0;
    }
    // Written out before the closing messages go to err, so that they follow the set lines when
    // both streams share a terminal.
    out.flush();
    // The emulator names only the first; each is named here, in its words.
    for (const QString &pattern : result.unmatched)
        err << "No matching systems found for '" << pattern << "'\n";
    // Outranks bad sets: one unmatched name gives NoSuchSystem even if others were audited, and no
    // closing line is printed.
    if (!result.unmatched.isEmpty())
        return NoSuchSystem;
    if (patterns.size() == 1 && found == 0) {
        err << "romset \"" << patterns.constFirst() << (notFound > 0 ? "\" not found!\n" : "\" has no roms!\n");
        return MissingFiles;
    }
    // Sets not found count neither way.
    (ok == found ? out : err) << AuditReport::closingLine(found, ok) << '\n';
    // With 3 sets found and 2 OK, the closing line goes to err and the status is MissingFiles.
    // With several names or none, and no set found, 0 equals 0 and the status is AllOk.
    return ok == found ? AllOk : MissingFiles;
}

} // namespace VerifyCommand
