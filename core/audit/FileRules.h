#pragma once

#include "core/audit/RomNeeds.h"
#include "core/audit/SetShelf.h"

#include <QByteArray>
#include <QString>

// The verdict on one file a machine needs, as the emulator's check would give it.
struct FileVerdict {
    enum class Status {
        Good,
        NeedsRedump,      // found, and it is the known bad dump
        NoGoodDump,       // found, of a file no good dump is known of
        WrongChecksum,
        WrongLength,
        NotFound,
        NotFoundNoDump,   // missing, but no good dump is known
        NotFoundOptional,
    };
    QString name;
    bool isDisk = false;
    qint64 expectedSize = 0; // 0 for a disk
    quint32 expectedCrc = 0;
    bool hasCrc = false;
    QByteArray expectedSha1;
    bool badDump = false;
    qint64 foundSize = 0;
    quint32 foundCrc = 0;
    QByteArray foundSha1; // disks
    QString where;        // the folder or archive it was found in
    QString device;       // the parent, BIOS or device set it is shared with
    Status status = Status::NotFound;
};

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
