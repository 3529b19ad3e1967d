#include "core/audit/RomAudit.h"

#include "core/audit/ChdHeader.h"
#include "core/audit/FileRules.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {

using Status = FileVerdict::Status;
using Kind = SetShelf::Place::Kind;
using FileRules::findInArchive;
using FileRules::isFound;
using FileRules::statusOf;

} // namespace

RomAudit::RomAudit(const RomNeeds &needs, SetShelf &roms, SetShelf *samples)
    : m_needs(needs), m_roms(roms), m_samples(samples)
{
}

QStringList RomAudit::searchPath(const MachineNeeds &machine) const
{
    QStringList sets{machine.name};
    // The parent, then its BIOS: the romof chain, guarded against a loop.
    for (const MachineNeeds *at = &machine; !at->romOf.isEmpty() && sets.size() < 8;) {
        if (sets.contains(at->romOf))
            break;
        sets.append(at->romOf);
        const int next = m_needs.indexOf(at->romOf);
        if (next < 0)
            break;
        at = &m_needs.outline(next);
    }
    return sets;
}

RomAudit::Shelves RomAudit::shelvesOf(const QStringList &sets)
{
    Shelves shelves;
    shelves.reserve(size_t(sets.size()));
    for (const QString &set : sets)
        shelves.push_back(&m_roms.placesOf(set));
    return shelves;
}

const RomAudit::Shelves &RomAudit::deviceShelves(int index, const MachineNeeds &device)
{
    if (m_deviceShelves.empty())
        m_deviceShelves.resize(size_t(m_needs.count()));
    std::optional<Shelves> &kept = m_deviceShelves[size_t(index)];
    if (!kept)
        kept = shelvesOf(searchPath(device));
    return *kept;
}

FileVerdict RomAudit::auditRom(const Shelves &shelves, const RomNeed &rom, QStringList &problems)
{
    FileVerdict file;
    file.name = rom.name;
    file.expectedSize = rom.size;
    file.expectedCrc = rom.crc;
    file.hasCrc = rom.flags & RomNeed::HasCrc;
    file.expectedSha1 = rom.sha1;
    file.badDump = rom.flags & RomNeed::BadDump;
    QString folded; // only an archive's names are folded
    bool found = false;
    for (const std::vector<SetShelf::Place> *places : shelves) {
        for (const SetShelf::Place &place : *places) {
            if (!place.problem.isEmpty() && !problems.contains(place.problem))
                problems.append(place.problem);
            if (place.kind == Kind::Folder) {
                for (const SetFile &loose : *place.files) {
                    if (loose.foldedName != rom.name)
                        continue;
                    // One of the wrong size is wrong whatever it holds: it is not read.
                    const bool sizeRight = loose.size == rom.size;
                    QString problem;
                    const std::optional<quint32> crc
                        = file.hasCrc && sizeRight ? m_roms.looseCrc(place, loose, &problem) : 0;
                    if (!crc) {
                        if (!problems.contains(problem))
                            problems.append(problem);
                        break;
                    }
                    file.foundSize = loose.size;
                    file.foundCrc = *crc;
                    file.where = place.path;
                    found = true;
                    break;
                }
            } else if (const SetFile *member = findInArchive(
                           place, folded.isNull() ? (folded = rom.name.toCaseFolded()) : folded, rom)) {
                file.foundSize = member->size;
                // A 7z's headers hold no CRC that can be read without unpacking:
                // a member of the right name and size counts as the right one.
                file.foundCrc = member->crcKnown ? member->crc : rom.crc;
                file.where = place.path;
                found = true;
            }
            if (found)
                break;
        }
        if (found)
            break;
    }
    file.status = statusOf(file, found, rom.flags);
    return file;
}

FileVerdict RomAudit::auditDisk(const Shelves &shelves, const DiskNeed &disk, const QStringList &ancestors,
                                QStringList &problems)
{
    FileVerdict file;
    file.name = disk.name;
    file.isDisk = true;
    file.expectedSha1 = disk.sha1;
    file.badDump = disk.flags & RomNeed::BadDump;
    // By its own name, then by the name of the same disk (its SHA-1) in the
    // parent or BIOS sets, as a merged disk is kept.
    QStringList names{disk.name};
    for (const QString &set : disk.sha1.isEmpty() ? QStringList() : ancestors) {
        if (const MachineNeeds *up = m_needs.find(set)) {
            for (const DiskNeed &other : up->disks) {
                if (other.sha1 == disk.sha1 && !names.contains(other.name))
                    names.append(other.name);
            }
            m_needs.release(*up);
        }
    }
    bool found = false;
    for (qsizetype n = 0; n < names.size() && !found; ++n)
        found = findDisk(shelves, names[n] + QStringLiteral(".chd"), file, problems);
    file.status = statusOf(file, found, disk.flags);
    return file;
}

bool RomAudit::findDisk(const Shelves &shelves, const QString &wanted, FileVerdict &file, QStringList &problems)
{
    bool found = false;
    for (const std::vector<SetShelf::Place> *places : shelves) {
        for (const SetShelf::Place &place : *places) {
            if (place.kind != Kind::Folder)
                continue;
            for (const SetFile &loose : *place.files) {
                if (loose.foldedName != wanted)
                    continue;
                QString problem;
                const std::optional<QByteArray> sha1 = ChdHeader::sha1(place.path + u'/' + wanted, &problem);
                if (!sha1) {
                    if (!problems.contains(problem))
                        problems.append(problem);
                    break;
                }
                file.foundSha1 = *sha1;
                file.where = place.path;
                found = true;
                break;
            }
            if (found)
                break;
        }
        if (found)
            break;
    }
    return found;
}

QStringList RomAudit::missingSamples(const MachineNeeds &machine)
{
    QStringList missing;
    if (machine.samples.isEmpty() || !m_samples)
        return missing;
    const QString set = machine.sampleOf.isEmpty() ? machine.name : machine.sampleOf;
    const std::vector<SetShelf::Place> &places = m_samples->placesOf(set);
    for (const QString &sample : machine.samples) {
        const QString wanted = sample + QStringLiteral(".wav");
        bool found = false;
        for (const SetShelf::Place &place : places) {
            const QString name = place.kind == Kind::Folder ? wanted : wanted.toCaseFolded();
            for (const SetFile &file : *place.files)
                found = found || file.foldedName == name;
        }
        if (!found && !missing.contains(sample))
            missing.append(sample);
    }
    return missing;
}

bool RomAudit::settledUnread(const MachineNeeds &outline, const Shelves &shelves, SetVerdict &verdict)
{
    const auto bare = [](const Shelves &sets) {
        return std::all_of(sets.begin(), sets.end(), [](const auto *places) { return places->empty(); });
    };
    // Samples are told of file by file.
    if (outline.hasSamples || !bare(shelves))
        return false;
    int files = outline.fileCount, required = outline.requiredCount;
    QStringList devices;
    for (size_t i = 0; !outline.isDevice && i < outline.deviceIndices.size(); ++i) {
        const int index = outline.deviceIndices[i];
        const MachineNeeds *device = index >= 0 ? &m_needs.outline(index) : nullptr;
        if (!device || device == &outline || device->fileCount == 0)
            continue;
        if (!bare(deviceShelves(index, *device)))
            return false;
        files += device->fileCount;
        required += device->requiredCount;
        if (!devices.contains(device->name))
            devices.append(device->name);
    }
    // Only files without a good dump, or optional ones: best available, told file by file.
    if (files > 0 && required == 0)
        return false;
    for (const QString &device : std::as_const(devices)) {
        if (!verdict.neededSets.contains(device))
            verdict.neededSets.append(device);
    }
    verdict.summary = files == 0 ? SetVerdict::Summary::NeedsNothing : SetVerdict::Summary::NotFound;
    return true;
}

SetVerdict RomAudit::audit(const MachineNeeds &outline)
{
    SetVerdict verdict;
    verdict.name = outline.name;
    // The emulator names the parent, or for a machine on a BIOS, the BIOS.
    verdict.parent = outline.cloneOf.isEmpty() && !outline.isDevice ? outline.romOf : outline.cloneOf;
    verdict.isDevice = outline.isDevice;
    verdict.searched = searchPath(outline);
    verdict.neededSets = verdict.searched.mid(1);
    const Shelves shelves = shelvesOf(verdict.searched);
    // Most sets of the list are in no collection: nothing of them is read.
    if (settledUnread(outline, shelves, verdict))
        return verdict;
    const MachineNeeds &machine = m_needs.full(outline);
    judgeFiles(machine, shelves, verdict);
    // Only the files that are not good are ever told of.
    std::vector<FileVerdict> told;
    for (FileVerdict &file : verdict.files) {
        if (file.status != Status::Good)
            told.push_back(std::move(file));
    }
    verdict.files = std::move(told);
    m_needs.release(machine); // read again when asked for
    return verdict;
}

void RomAudit::judgeFiles(const MachineNeeds &machine, const Shelves &shelves, SetVerdict &verdict)
{
    // Files shared with the parent or BIOS (merged), or of a device. A file of
    // its own that is found, right or wrong, makes the set there, unless what
    // was found is one of its parent's or BIOS's files (a file of the same
    // name in their set); a shared file counts only when right.
    // Gathered only once a file of its own is found.
    // Each ROM of the parent and BIOS sets, read for the moment.
    const auto forParentRoms = [&](const auto &visit) {
        for (const QString &set : verdict.searched.mid(1)) {
            if (const MachineNeeds *parent = m_needs.find(set)) {
                for (const RomNeed &rom : parent->roms)
                    visit(set, rom);
                m_needs.release(*parent);
            }
        }
    };
    std::optional<QSet<std::pair<quint32, qint64>>> parentFiles;
    const auto isParentFile = [&](const FileVerdict &file) {
        if (!parentFiles) {
            parentFiles.emplace();
            forParentRoms([&](const QString &, const RomNeed &rom) { parentFiles->insert({rom.crc, rom.size}); });
        }
        return parentFiles->contains({file.foundCrc, file.foundSize});
    };
    enum class Shared { No, Parent, Device };
    int required = 0, ownRequired = 0, parentRequired = 0, ownFiles = 0;
    int ownFound = 0, parentFound = 0, deviceFound = 0;
    auto count = [&](const FileVerdict &file, Shared shared, quint8 flags) {
        const bool needed = !(flags & (RomNeed::NoDump | RomNeed::Optional));
        required += needed;
        ownRequired += needed && shared == Shared::No;
        ownFiles += shared == Shared::No;
        parentRequired += needed && shared == Shared::Parent;
        const bool right = file.status == Status::Good || file.status == Status::NeedsRedump
                           || file.status == Status::NoGoodDump;
        if (shared == Shared::No && isFound(file.status) && !isParentFile(file))
            ++ownFound;
        // A device set's shared file found with contents none of its parent's
        // files has is still the device's, as the emulator counts it (a
        // machine's is not).
        else if (shared == Shared::Parent
                 && (right || (machine.isDevice && isFound(file.status) && !isParentFile(file))))
            ++parentFound;
        else if (shared == Shared::Device && right)
            ++deviceFound;
    };
    verdict.files.reserve(machine.roms.size() + machine.disks.size());
    for (const RomNeed &rom : machine.roms) {
        verdict.files.push_back(auditRom(shelves, rom, verdict.problems));
        // A file that is not good is named with the set furthest up the
        // romof chain that has it too, as the emulator names it.
        if (verdict.files.back().status != Status::Good) {
            forParentRoms([&](const QString &set, const RomNeed &other) {
                if (FileRules::sameFile(rom, other))
                    verdict.files.back().device = set;
            });
        }
        count(verdict.files.back(), rom.merge.isEmpty() ? Shared::No : Shared::Parent, rom.flags);
    }
    for (const DiskNeed &disk : machine.disks) {
        verdict.files.push_back(auditDisk(shelves, disk, verdict.searched.mid(1), verdict.problems));
        count(verdict.files.back(), disk.merge.isEmpty() ? Shared::No : Shared::Parent, disk.flags);
    }
    // Each device is looked for in its own set (and its parent device's)
    // first, then where the machine's files are. A device set on its own is
    // checked for its own files only.
    const size_t deviceCount = machine.isDevice ? 0 : machine.deviceIndices.size();
    // A device's region the machine fills itself ("device:region") is not
    // the device's to fill: the emulator does not look for its files.
    QSet<QString> filledRegions;
    for (const RomNeed &rom : machine.roms) {
        if (!rom.region.isEmpty())
            filledRegions.insert(rom.region);
    }
    for (size_t i = 0; i < deviceCount; ++i) {
        const QString &name = machine.deviceRefs[qsizetype(i)];
        const int index = machine.deviceIndices[i];
        const MachineNeeds *device = index >= 0 ? &m_needs.outline(index) : nullptr;
        if (!device || device == &machine || device->fileCount == 0)
            continue;
        device = &m_needs.full(*device);
        if (!verdict.neededSets.contains(name))
            verdict.neededSets.append(name);
        Shelves sets = deviceShelves(machine.deviceIndices[i], *device);
        sets.insert(sets.end(), shelves.begin(), shelves.end());
        for (const RomNeed &rom : device->roms) {
            if (!filledRegions.isEmpty() && filledRegions.contains(name + u':' + rom.region))
                continue;
            verdict.files.push_back(auditRom(sets, rom, verdict.problems));
            verdict.files.back().device = name;
            count(verdict.files.back(), Shared::Device, rom.flags);
        }
        // Read again for the next machine: few are, and all of them together take room.
        if (device != &machine)
            m_needs.release(*device);
    }
    verdict.missingSamples = missingSamples(machine);
    if (verdict.files.empty()) {
        verdict.summary = SetVerdict::Summary::NeedsNothing;
        return;
    }
    // Nothing of its own found, when it has files of its own, or it has a
    // parent and files of its own (even without a good dump) that the
    // parent's set does not hold and nothing of the parent's is there, or it
    // needs its parent's and none is there, or nothing at all is there: the
    // set is not there at all, whatever of its devices' sets is.
    const auto ownBeyondParent = [&] {
        QSet<QString> parentNames;
        forParentRoms([&](const QString &, const RomNeed &rom) { parentNames.insert(rom.name); });
        return std::any_of(machine.roms.begin(), machine.roms.end(), [&](const RomNeed &rom) {
            return rom.merge.isEmpty() && !parentNames.contains(rom.name);
        });
    };
    if (ownFound == 0 && required > 0
        && (ownRequired > 0 || (parentRequired > 0 && parentFound == 0) || parentFound + deviceFound == 0
            || (verdict.searched.size() > 1 && ownFiles > 0 && parentFound == 0 && ownBeyondParent()))) {
        verdict.summary = SetVerdict::Summary::NotFound;
        return;
    }
    verdict.summary = SetVerdict::Summary::Good;
    for (const FileVerdict &file : verdict.files) {
        switch (file.status) {
        case Status::Good: break;
        case Status::NeedsRedump:
        case Status::NoGoodDump:
        case Status::NotFoundNoDump:
        case Status::NotFoundOptional:
            if (verdict.summary == SetVerdict::Summary::Good)
                verdict.summary = SetVerdict::Summary::BestAvailable;
            break;
        default: verdict.summary = SetVerdict::Summary::Bad; break;
        }
    }
}
