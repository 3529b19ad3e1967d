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
                                                   "folders and print the emulator's own verdicts; exit status 0 "
                                                   "when all were OK, 1 otherwise, 2 when the audit cannot run."));
    parser.addOption(verify);
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Machines to audit (* and ? match any); all when none is given."),
                                 QStringLiteral("[NAME...]"));
    parser.process(arguments); // --help, --version and unknown options end here

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (!parser.isSet(verify)) {
        err << "quarnel: names are only taken with --verify-roms\n";
        return CannotRun;
    }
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
    if (!result.problem.isEmpty()) {
        err << "quarnel: the ROM sets cannot be audited: " << result.problem << '\n';
        return CannotRun;
    }
    for (const QString &problem : result.folderProblems)
        err << "quarnel: " << problem << '\n';
    int found = 0, ok = 0;
    for (const SetVerdict &verdict : result.verdicts) {
        for (const QString &problem : verdict.problems)
            err << "quarnel: " << verdict.name << ": " << problem << '\n';
        const QString line = AuditReport::romsetLine(verdict);
        if (line.isEmpty())
            continue;
        out << AuditReport::fileLines(verdict) << line << '\n';
        ++found;
        ok += verdict.isOk() || verdict.summary == SetVerdict::Summary::NeedsNothing ? 1 : 0;
    }
    if (result.verdicts.empty() && !result.unmatched.isEmpty()) {
        err << "No matching systems found for '" << result.unmatched.join(QStringLiteral("', '")) << "'\n";
        return NotAllOk;
    }
    // As the emulator does: sets not found count neither way, and the count
    // goes to the error output when a set was bad.
    const bool allOk = ok == found && result.unmatched.isEmpty();
    out.flush();
    (ok == found ? out : err) << AuditReport::closingLine(found, ok) << '\n';
    return allOk ? AllOk : NotAllOk;
}

} // namespace VerifyCommand
