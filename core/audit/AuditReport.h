#pragma once

#include "core/audit/RomAudit.h"

#include <QString>

// An audit told in the emulator's own words (its -verifyroms lines), and
// Quarnel's one-line summary.
namespace AuditReport {

// The lines of every file that is not simply good ("galaga      : gg1_1b.3p
// (4096 bytes) - NOT FOUND"), each ending in a line break.
QString fileLines(const SetVerdict &verdict);
// "romset pacman [puckman] is good"; empty for a set not found or a device
// that needs nothing.
QString romsetLine(const SetVerdict &verdict);
// "2 romsets found, 2 were OK."
QString closingLine(int found, int ok);
// What a file's verdict is, in short words for the Details tab ("wrong CRC:
// expected ab036c9f, found ab036c9e").
QString fileState(const FileVerdict &file);
// The verdict in a word or two ("good", "best available", "bad", "not found", "needs nothing").
QString summaryWords(SetVerdict::Summary summary);

struct Counts {
    int good = 0;
    int bestAvailable = 0;
    int bad = 0;
    int notFound = 0;
    int needsNothing = 0;
    void add(SetVerdict::Summary summary);
};
// "12,345 good, 210 best available, 87 bad, 26,804 not found, 1,204 needs
// nothing, 1.9 s": every machine counted once.
QString summaryLine(const Counts &counts, double seconds);

} // namespace AuditReport
