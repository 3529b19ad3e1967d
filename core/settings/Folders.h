#pragma once

#include <QString>

// The five configured folders, in the order of the settings file and of the
// Directories window's boxes.
struct Folders {
    static constexpr int Count = 5;
    enum Position { Emulator = 0, Roms, Samples, Snapshots, Icons };

    QString emulator;
    QString roms;
    QString samples;
    QString snapshots;
    QString icons;

    QString &operator[](int position)
    {
        switch (position) {
        case Emulator: return emulator;
        case Roms: return roms;
        case Samples: return samples;
        case Snapshots: return snapshots;
        default: return icons;
        }
    }
    const QString &operator[](int position) const { return const_cast<Folders &>(*this)[position]; }
    bool operator==(const Folders &) const = default;
};
