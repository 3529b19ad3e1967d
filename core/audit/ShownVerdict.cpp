/*
 * Picks the verdict to show for one machine: the audit's if it has judged that name, otherwise the
 * emulator's stored check translated into the audit's terms. The audited pointer is set only in
 * the first case, and source() relies on that to name the check.
 */
#include "core/audit/ShownVerdict.h"

std::optional<ShownVerdict> ShownVerdict::of(const BackgroundAudit &audit, const GameTable &games, int entry,
                                             const QString &name)
{
    if (const BackgroundAudit::Verdicts *latest = audit.latest()) {
        if (const SetVerdict *verdict = latest->find(name))
            return ShownVerdict{verdict->summary, verdict};
    }
    if (const auto summary = fromEmulator(games.romCheck(entry), games.needsFiles(entry)))
        return ShownVerdict{*summary, nullptr};
    return std::nullopt;
}

std::optional<SetVerdict::Summary> ShownVerdict::fromEmulator(MachineInfo::RomCheck check, bool needsFiles)
{
    using Check = MachineInfo::RomCheck;
    using Summary = SetVerdict::Summary;
    switch (check) {
    case Check::Unchecked: return std::nullopt;
    // A Good mark on a machine without files becomes NeedsNothing.
    case Check::Good: return needsFiles ? Summary::Good : Summary::NeedsNothing;
    case Check::BestAvailable: return needsFiles ? Summary::BestAvailable : Summary::NeedsNothing;
    case Check::Incomplete: return Summary::Bad;
    case Check::Missing: return Summary::NotFound;
    }
    // Reached only by a value outside the enumeration.
    return std::nullopt;
}

QString ShownVerdict::source() const
{
    return audited ? QStringLiteral("Quarnel's audit") : QStringLiteral("the emulator's check");
}
