#pragma once

#include "core/audit/BackgroundAudit.h"
#include "core/catalogue/GameTable.h"

#include <optional>

// A machine's ROM verdict as the list and Details show it: the last audit's
// once there is one for the machine, else the emulator's own check (Check
// ROMs with the Emulator) told in the audit's words, so that both show the
// same marks and say which check it was.
struct ShownVerdict {
    SetVerdict::Summary summary = SetVerdict::Summary::NotFound;
    const SetVerdict *audited = nullptr; // the audit's verdict with its files; null: the emulator's

    // name: the machine's (GameFilter::Index::name), looked up only when the
    // audit has verdicts. None while neither check has judged the machine.
    static std::optional<ShownVerdict> of(const BackgroundAudit &audit, const GameTable &games, int entry,
                                          const QString &name);
    // The emulator's mark in the audit's words; a machine that needs no
    // files needs nothing. None while unchecked.
    static std::optional<SetVerdict::Summary> fromEmulator(MachineInfo::RomCheck check, bool needsFiles);
    // "Quarnel's audit" or "the emulator's check".
    QString source() const;
};
