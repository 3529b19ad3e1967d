/*
 * Turns the outcome of a search into a status and picks the archive member that stands for a ROM.
 * The caller fills the expected and found values of a FileVerdict before it calls statusOf, which
 * returns at the first rule that applies. Nothing here opens a file or keeps state.
 */
#include "core/audit/FileRules.h"

namespace FileRules {

Status statusOf(const FileVerdict &file, bool found, quint8 flags)
{
    if (!found) {
        if (flags & RomNeed::NoDump)
            return Status::NotFoundNoDump;
        return flags & RomNeed::Optional ? Status::NotFoundOptional : Status::NotFound;
    }
    // Length comes before the dump flags, so a ROM without a good dump but of another size is
    // still WrongLength. A disk has no size to compare.
    if (!file.isDisk && file.foundSize != file.expectedSize)
        return Status::WrongLength;
    if (flags & RomNeed::NoDump)
        return Status::NoGoodDump;
    // With no expected hash there is nothing to contradict, so the file passes.
    const bool sameHash = file.isDisk ? (file.expectedSha1.isEmpty() || file.foundSha1 == file.expectedSha1)
                                      : (!file.hasCrc || file.foundCrc == file.expectedCrc);
    if (!sameHash)
        return Status::WrongChecksum;
    return flags & RomNeed::BadDump ? Status::NeedsRedump : Status::Good;
}

bool isFound(Status status)
{
    return status != Status::NotFound && status != Status::NotFoundNoDump && status != Status::NotFoundOptional;
}

const SetFile *findInArchive(const SetShelf::Place &place, const QString &folded, const RomNeed &rom)
{
    const bool crc = rom.flags & RomNeed::HasCrc;
    // By name and CRC, then by CRC alone, then by name: a file of the right
    // name but wrong contents is then reported as wrong rather than missing.
    if (crc) {
        for (const SetFile &file : *place.files) {
            // A member with no known CRC passes on its name alone.
            if (file.foldedName == folded && (!file.crcKnown || file.crc == rom.crc))
                return &file;
        }
        for (const SetFile &file : *place.files) {
            if (file.crcKnown && file.crc == rom.crc)
                return &file;
        }
    }
    for (const SetFile &file : *place.files) {
        if (file.foldedName == folded)
            return &file;
    }
    return nullptr;
}

bool sameFile(const RomNeed &a, const RomNeed &b)
{
    if (a.size != b.size || (a.flags & RomNeed::NoDump) != (b.flags & RomNeed::NoDump))
        return false;
    // Without a dump the name stands in for the hashes.
    if (a.flags & RomNeed::NoDump)
        return a.name == b.name;
    return (a.flags & RomNeed::HasCrc) == (b.flags & RomNeed::HasCrc) && a.crc == b.crc && a.sha1 == b.sha1;
}

} // namespace FileRules
