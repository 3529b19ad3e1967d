#pragma once

#include "core/catalogue/GameTable.h"
#include "core/catalogue/MachineTable.h"
#include "core/emulator/EmulatorConfig.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The catalogue of today's emulator, kept per emulator program in Quarnel's
// cache folder ($XDG_CACHE_HOME/quarnel), never in the emulator's folder. It is
// built for loading: a header, fixed records, and one block of distinct texts
// they point into, laid out as they are used in memory, so a load reads the
// file into memory of its own and checks it, and parses nothing.
namespace CatalogueStore {

// What the emulator program was when the catalogue was made; a different size
// or modification time means it has changed since.
struct ProgramStamp {
    qint64 size = -1;
    qint64 modified = 0; // ms since the epoch
    bool operator==(const ProgramStamp &) const = default;
};

// A catalogue as a refresh makes it.
struct Catalogue {
    QString program;      // the emulator program's path, as configured
    ProgramStamp stamp;
    QString version;      // what the emulator answered ("0.251 (unknown)")
    QStringList options;  // the option names its usage lists, without the dash
    EmulatorConfig::Paths paths; // where the emulator itself looks (-showconfig)
    std::vector<MachineInfo> machines;
};

// A catalogue as it is read back: the machines are served from its bytes.
struct Stored {
    QString program;
    ProgramStamp stamp;
    QString version;
    QStringList options;
    EmulatorConfig::Paths paths;
    MachineTable machines;
    StoredOrder titleOrder; // machine numbers + 1 in title order; empty before format 5

    // Everything, with texts of their own (to change and store again).
    Catalogue toCatalogue() const;
};

struct Loaded {
    std::optional<Stored> catalogue;
    QString problem; // why it could not be read
};

QString cacheDir();
// Creates the cache folder (mode 0700) when it is missing; one that others can
// write, or another user's, by the config folder's rule (Platform::
// ensurePrivateFolder). load() reads nothing from a folder that is refused.
bool ensureCacheDir(QString *problem);
// The file that holds the catalogue of this emulator program.
QString pathFor(const QString &program);
bool exists(const QString &program);

// One stat of the program: its size and modification time, or size -1.
ProgramStamp stampOf(const QString &program);

QByteArray serialize(const Catalogue &catalogue);
// The machines are served from bytes, which the result shares.
Loaded deserialize(const QByteArray &bytes);
Loaded deserialize(QByteArrayView bytes);

// Atomic: the old catalogue stays whole when writing fails. Returns the reason
// on failure, empty on success.
QString save(const Catalogue &catalogue);
// The same with the catalogue already serialized.
QString save(const QString &program, QByteArrayView bytes);
Loaded load(const QString &program);
// Only what comes before the machines (program, stamp, version, options,
// paths): no machine is read. Falls back to load() for a header it cannot
// read from the file's first part.
Loaded loadHeader(const QString &program);

} // namespace CatalogueStore
