#pragma once

#include "core/audit/RomAudit.h"
#include "core/emulator/EmulatorConfig.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// One audit of the stored catalogue's machines against the ROM folders in
// force: the ROMs box, or the emulator's own rompath when it is empty. It
// reads the needs file, lists the folders, takes unchanged archives from the
// cache, and keeps what it read in the cache folder for the next audit.
// Runs on any thread; touches nothing but files.
namespace AuditRun {

struct Setup {
    QString program;        // the emulator program whose catalogue is stored
    QString emulatorFolder; // relative folders of its own paths start here
    QString romsBox;        // the configured ROM folder, or empty
    QString samplesBox;
    QString cacheFile;      // empty: ArchiveCache::defaultPath()
};

struct Result {
    QString problem; // the audit could not run, and why
    std::vector<SetVerdict> verdicts; // machines, then devices, each by name
    QStringList folderProblems;       // ROM folders that could not be listed
    QStringList unmatched;            // names or patterns that matched nothing
    double seconds = 0;
};

// How far an audit has got: sets judged of those it will judge. Called on
// the audit's thread, at its start and then every few hundred sets.
using Progress = std::function<void(int done, int total)>;

// patterns: machine names as the emulator matches them (MachinePatterns);
// empty audits every machine and every device set that has files.
Result run(const Setup &setup, const QStringList &patterns, const std::atomic<bool> *cancel = nullptr,
           const Progress &progress = {});

// The verdicts the last audit of every set kept for this list, its needs and
// the same folders (paths: the emulator's own, from the stored list), without
// looking into the folders; nothing when none were kept for them. What a
// list shows at once, until the next audit says otherwise.
std::optional<std::vector<SetVerdict>> lastKept(const Setup &setup, const EmulatorConfig::Paths &paths);

} // namespace AuditRun
