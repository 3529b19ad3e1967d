#pragma once

#include "core/catalogue/MachineTable.h"
#include "core/emulator/EmulatorConfig.h"

#include <QtGlobal>

// The stored catalogue's layout, shared by its writer and its reader.
namespace CatalogueStore::Format {

inline constexpr char Magic[8] = {'Q', 'N', 'C', 'A', 'T', '\x01', '\r', '\n'};
// 5: the emulator's own folders (rompath, samplepath, snapshot_directory,
//    snapname) after the options, and the machines' title order at the end.
// 4: the coin slots in each record's last byte.
// 3: texts in one NUL-ended block after the records, read in place; that
//    byte is 0, so it reads as machines without coin slots until a refresh.
// 2: each text with its length before it, ahead of the records; still read.
inline constexpr quint32 FormatVersion = 5;
inline constexpr quint32 NoPathsFormat = 4;
inline constexpr quint32 NoCoinsFormat = 3;
inline constexpr quint32 PreviousFormat = 2;
inline constexpr int TextsPerRecord = MachineTable::TextsPerRecord;
inline constexpr int RecordBytes = MachineTable::RecordBytes;
// The header's limits, kept by the writer and checked by the reader before it
// allocates or loops: a path as long as the system takes, and far more
// options, each far longer, than any emulator has.
inline constexpr int MaxProgram = 4096;
inline constexpr int MaxVersion = 256;
inline constexpr int MaxOptions = 4096;
inline constexpr int MaxOption = 64;
// Each of the emulator's own folder settings; a longer one is refused when
// it is read from the emulator (EmulatorConfig::fromShowConfig).
inline constexpr int MaxPath = EmulatorConfig::MaxPathLength;

} // namespace CatalogueStore::Format
