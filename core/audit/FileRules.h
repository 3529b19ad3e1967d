#pragma once

#include "core/audit/RomAudit.h"

// The emulator's rules for one file of a set, apart from where it is looked for.
namespace FileRules {

using Status = FileVerdict::Status;

// What the emulator makes of a file once it has looked for it.
Status statusOf(const FileVerdict &file, bool found, quint8 flags);
bool isFound(Status status);
// The member of an archive that stands for the ROM: by name and CRC, then by
// CRC alone, then by name. folded: the ROM's name, case-folded.
const SetFile *findInArchive(const SetShelf::Place &place, const QString &folded, const RomNeed &rom);
// Whether two ROMs are the same file as the emulator tells them apart: the
// same size and hashes, or, without a dump, the same size and name.
bool sameFile(const RomNeed &a, const RomNeed &b);

} // namespace FileRules
