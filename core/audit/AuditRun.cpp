#include "core/audit/AuditRun.h"

#include "core/audit/KeptVerdicts.h"
#include "core/audit/MachinePatterns.h"

#include "core/catalogue/CatalogueStore.h"
#include "core/emulator/EmulatorConfig.h"

#include <QElapsedTimer>

#include <algorithm>

namespace AuditRun {

namespace {

// The folders an audit of this setup looks in: the boxes', else the
// emulator's own. Empty ROM folders when there are none.
KeptVerdicts::Sources sourcesOf(const Setup &setup, const EmulatorConfig::Paths &paths)
{
    return {RomNeedsStore::pathFor(setup.program),
            EmulatorConfig::foldersInForce(setup.romsBox, paths.romPath, setup.emulatorFolder),
            EmulatorConfig::foldersInForce(setup.samplesBox, paths.samplePath, setup.emulatorFolder)};
}

QString keptFileOf(const Setup &setup)
{
    return KeptVerdicts::pathBeside(setup.cacheFile.isEmpty() ? ArchiveCache::defaultPath() : setup.cacheFile);
}

} // namespace

std::optional<std::vector<SetVerdict>> lastKept(const Setup &setup, const EmulatorConfig::Paths &paths)
{
    const std::optional<QByteArray> print = KeptVerdicts::setupPrint(sourcesOf(setup, paths));
    if (!print)
        return std::nullopt;
    return KeptVerdicts::load(keptFileOf(setup), *print, KeptVerdicts::Match::SetupPrint);
}

Result run(const Setup &setup, const QStringList &patterns, const std::atomic<bool> *cancel, const Progress &progress)
{
    QElapsedTimer clock;
    clock.start();
    Result result;
    if (!CatalogueStore::exists(setup.program)) {
        result.problem = QStringLiteral("there is no stored game list of %1; Update Game List makes it").arg(setup.program);
        return result;
    }
    const CatalogueStore::Loaded catalogue = CatalogueStore::loadHeader(setup.program);
    if (!catalogue.catalogue) {
        result.problem = QStringLiteral("the stored game list of %1 cannot be read: %2").arg(setup.program, catalogue.problem);
        return result;
    }
    const KeptVerdicts::Sources sources = sourcesOf(setup, catalogue.catalogue->paths);
    const QStringList &romFolders = sources.romFolders;
    const QStringList &sampleFolders = sources.sampleFolders;
    if (romFolders.isEmpty()) {
        result.problem = QStringLiteral("no ROM folder is set, and the emulator names none of its own");
        return result;
    }
    const QString cacheFile = setup.cacheFile.isEmpty() ? ArchiveCache::defaultPath() : setup.cacheFile;
    // An audit of every set from the same list and the same folders gives the same verdicts.
    const QString keptFile = keptFileOf(setup);
    std::optional<QByteArray> fingerprint;
    if (patterns.isEmpty()) {
        fingerprint = KeptVerdicts::fingerprint(sources);
    }
    if (fingerprint) {
        // The list's names are all the kept verdicts are checked against: far
        // less to read than the needs themselves.
        const RomNeedsStore::NamesRead names = RomNeedsStore::loadNames(setup.program, catalogue.catalogue->stamp);
        const auto known = [&names](const QString &set) {
            const QByteArray utf8 = set.toUtf8();
            return names.names.contains(std::string_view(utf8.constData(), size_t(utf8.size())));
        };
        std::optional<std::vector<SetVerdict>> kept;
        if (names.ok())
            kept = KeptVerdicts::load(keptFile, *fingerprint, KeptVerdicts::Match::Fingerprint, known);
        if (kept && !names.file->damaged()) {
            result.verdicts = std::move(*kept);
            result.seconds = clock.nsecsElapsed() / 1e9;
            return result;
        }
    }
    RomNeedsStore::Read needs = RomNeedsStore::load(setup.program, catalogue.catalogue->stamp);
    if (!needs.needs) {
        result.problem = needs.problem;
        return result;
    }

    MachinePatterns wanted(patterns);
    std::vector<const MachineNeeds *> machines, devices;
    for (int index = 0; index < needs.needs->count(); ++index) {
        const MachineNeeds &machine = needs.needs->outline(index);
        const bool take = wanted.isEmpty() || wanted.take(machine.name);
        if (take && needs.needs->indexOf(machine.name) == index)
            (machine.isDevice ? devices : machines).push_back(&machine);
    }
    result.unmatched = wanted.unmatched();
    const auto byName = [](const MachineNeeds *a, const MachineNeeds *b) { return a->name < b->name; };
    // The emulator lists them by name already; sorting is then no more than a look.
    for (auto *group : {&machines, &devices}) {
        if (!std::is_sorted(group->begin(), group->end(), byName))
            std::sort(group->begin(), group->end(), byName);
    }

    {
        ArchiveCache cache;
        ArchiveCache sampleCache;
        SetShelf roms(romFolders, cache, cancel);
        // Only what is of these folders' sets is kept: the rest would never be looked up.
        cache = ArchiveCache::load(cacheFile, [&roms](const QString &path) { return roms.mayHold(path); });
        SetShelf samples(sampleFolders, sampleCache, cancel);
        result.folderProblems = roms.problems();
        RomAudit audit(*needs.needs, roms, &samples);
        const int total = int(machines.size() + devices.size());
        result.verdicts.reserve(size_t(total));
        if (progress)
            progress(0, total);
        for (const auto *group : {&machines, &devices}) {
            for (const MachineNeeds *machine : *group) {
                if (cancel && *cancel) {
                    result.problem = QStringLiteral("the audit was cancelled");
                    return result;
                }
                result.verdicts.push_back(audit.audit(*machine));
                if (progress && result.verdicts.size() % 256 == 0)
                    progress(int(result.verdicts.size()), total);
                // The needs are read in order: what lies behind is not read again soon.
                if (result.verdicts.size() % 2048 == 0)
                    needs.needs->dropPages();
            }
        }
        if (needs.needs->damaged()) {
            result.verdicts.clear();
            result.problem = RomNeedsStore::changedWhileRead();
            return result;
        }
        // A cache that cannot be kept only makes the next audit slower.
        cache.saveIfChanged(cacheFile, patterns.isEmpty());
    }
    // What the audit read goes before its verdicts are written out.
    machines = {};
    devices = {};
    needs.needs.reset();
    // Only an audit of folders that could all be listed is kept.
    const std::optional<QByteArray> setupPrint = KeptVerdicts::setupPrint(sources);
    if (fingerprint && setupPrint && result.folderProblems.isEmpty())
        KeptVerdicts::save(keptFile, *fingerprint, *setupPrint, result.verdicts);
    result.seconds = clock.nsecsElapsed() / 1e9;
    return result;
}

} // namespace AuditRun
