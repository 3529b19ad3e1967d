#pragma once

#include "core/catalogue/CatalogueStore.h"
#include "core/software/SoftwareList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The software side of the catalogue, kept in the same cache folder as the
// stored catalogue and beside it, never in the emulator's folders:
// - per emulator program, which machines name software lists (with their
//   media slots) and the emulator's hashpath, written by a refresh;
// - per hash file, the software it lists, written the first time the list is
//   shown and used again while the file keeps its size and time.
// The stored catalogue's own format is left as it is: older catalogues load
// as before and simply have no software until the next refresh.
namespace SoftwareCatalogue {

struct Systems {
    QString program;
    CatalogueStore::ProgramStamp stamp;
    QString hashPath; // as -showconfig gives it: folders separated by ';'
    std::vector<SystemSoftware> systems;

    // The machine's lists and slots, or null when it names none.
    const SystemSoftware *find(const QString &machine) const;
    // Every machine that names a software list.
    const QHash<QString, int> &index() const;

private:
    mutable QHash<QString, int> m_index;
};

struct LoadedSystems {
    std::optional<Systems> systems;
    QString problem;
};

QString systemsPathFor(const QString &program);
QByteArray serializeSystems(const Systems &systems);
LoadedSystems parseSystems(QByteArrayView bytes);
QString saveSystems(const Systems &systems);
// No file gives no systems and no problem: a catalogue made before software
// lists were read.
LoadedSystems loadSystems(const QString &program);

// The folders of a hashpath; a relative one is taken from the emulator's
// folder, where the emulator is usually run from.
QStringList hashFolders(const QString &hashPath, const QString &emulatorFolder);
// The hashpath line of the emulator's -showconfig answer; empty when none.
QString hashPathFromConfig(QByteArrayView showConfig);

// One list's cache file, keyed by the hash file's path.
QString listCachePathFor(const QString &hashFile);
struct FileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const FileStamp &) const = default;
};
QByteArray serializeList(const QString &hashFile, FileStamp stamp, const SoftwareList &list);
struct ParsedList {
    std::optional<SoftwareList> list;
    QString hashFile;
    FileStamp stamp;
    QString problem;
};
ParsedList parseList(QByteArrayView bytes);

struct ListLoad {
    enum class Source { Cache, File, Missing, Unreadable, NoFolder };
    Source source = Source::Missing;
    std::optional<SoftwareList> list;
    QString hashFile; // where it was looked for or found
    QString problem;  // a sentence for the panel when there is no list
};
// The list from the cache when the hash file is unchanged, else read from the
// file and stored in the cache. NoFolder: none of the folders can be read,
// which is when the emulator's own -listsoftware is asked instead.
// stopped: see SoftwareListReader::readFile.
ListLoad loadList(const QStringList &folders, const QString &listName, const std::function<bool()> &stopped = {});

} // namespace SoftwareCatalogue
