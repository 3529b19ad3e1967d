#pragma once

#include "core/audit/FileRules.h"
#include "core/audit/RomNeeds.h"
#include "core/audit/SetShelf.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct SetVerdict {
    enum class Summary { Good, BestAvailable, Bad, NotFound, NeedsNothing };
    QString name;
    QString parent; // its cloneof, shown in brackets
    bool isDevice = false;
    Summary summary = Summary::NeedsNothing;
    std::vector<FileVerdict> files; // every file that is not good, in the emulator's order
    QStringList searched;       // the sets looked in for its own files, in order
    QStringList neededSets;     // the BIOS and device sets it needs files of
    QStringList problems;       // places that could not be read, a sentence each
    QStringList missingSamples; // samples are not part of the verdict, as in the emulator's check

    bool isOk() const { return summary == Summary::Good || summary == Summary::BestAvailable; }
};

// Audits machines against the ROM folders the way the emulator's own check
// does: each file is looked for in the machine's set, then in its parent's and
// its BIOS's (romof), a device's files first in the device's own set; found by
// name or CRC-32 in an archive, by name in a folder. Archives are only ever
// listed, never unpacked.
class RomAudit
{
public:
    RomAudit(const RomNeeds &needs, SetShelf &roms, SetShelf *samples = nullptr);

    // The machine's outline, as RomNeeds gives it: its files are read only
    // when some place of its sets is on the shelf.
    SetVerdict audit(const MachineNeeds &outline);

private:
    // The places of each set of a search path, looked up once for all its files.
    using Shelves = std::vector<const std::vector<SetShelf::Place> *>;
    QStringList searchPath(const MachineNeeds &machine) const;
    // The verdict of a set none of whose places (nor its devices') is on the
    // shelf, from its outline alone; false when its files must be looked at.
    bool settledUnread(const MachineNeeds &outline, const Shelves &shelves, SetVerdict &verdict);
    // Each file's verdict and the set's, its files read.
    void judgeFiles(const MachineNeeds &machine, const Shelves &shelves, SetVerdict &verdict);
    Shelves shelvesOf(const QStringList &sets);
    // A device's own search path, the same for every machine that has it.
    const Shelves &deviceShelves(int index, const MachineNeeds &device);
    FileVerdict auditRom(const Shelves &shelves, const RomNeed &rom, QStringList &problems);
    FileVerdict auditDisk(const Shelves &shelves, const DiskNeed &disk, const QStringList &ancestors, QStringList &problems);
    // Looks for a CHD of this file name; false when none can be opened.
    bool findDisk(const Shelves &shelves, const QString &wanted, FileVerdict &file, QStringList &problems);
    QStringList missingSamples(const MachineNeeds &machine);

    const RomNeeds &m_needs;
    SetShelf &m_roms;
    SetShelf *m_samples;
    std::vector<std::optional<Shelves>> m_deviceShelves; // by place in the needs
};
