#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

// What today's emulator says of its own set-up (-showconfig): where it looks
// for ROM sets and samples and where it saves snapshots. Quarnel keeps these
// with the catalogue, so that an empty folder box can mean "where the
// emulator itself looks".
namespace EmulatorConfig {

struct Paths {
    QString romPath;           // folders separated by ';', $HOME and ~ expanded
    QString samplePath;
    QString snapshotDirectory;
    QString snapName;          // the pattern of a snapshot's file name ("%g/%i")

    bool operator==(const Paths &) const = default;
    bool isEmpty() const { return *this == Paths(); }
};

// One setting's value in -showconfig's answer ("rompath   $HOME/mame/roms");
// empty when the setting is not there.
QString value(QByteArrayView showConfig, QByteArrayView key);

// The longest setting kept with the catalogue: many folders, each a long path.
inline constexpr int MaxPathLength = 16384;

// The folders a refresh keeps: rompath, samplepath, snapshot_directory and
// snapname, with $HOME and ~ expanded in each folder. A setting longer than
// MaxPathLength cannot be kept: it is left out, and refused (when given)
// receives a sentence for each that says so.
Paths fromShowConfig(QByteArrayView showConfig, QStringList *refused = nullptr);

// $HOME, ${HOME} or ~ at the start of each ';'-separated folder replaced by
// the home folder.
QString expandHome(const QString &path);

// The folders of a path setting, in order: quotes taken off, the home folder
// put in, and a relative one taken from the emulator's folder, where the
// emulator is run from.
QStringList folders(const QString &path, const QString &emulatorFolder);
// The folders in force for one kind of file (ROMs, samples): the one set in
// Quarnel's Directories window, else the emulator's own path setting.
QStringList foldersInForce(const QString &box, const QString &path, const QString &emulatorFolder);

// Where the emulator puts a machine's first snapshot, relative to a snapshot
// folder: the snapname pattern with %g the machine's name and %i the first
// number ("0000"), and ".png". Empty when the pattern would leave the folder
// or names no file.
QString snapshotFile(const QString &snapName, const QString &machine);

} // namespace EmulatorConfig
