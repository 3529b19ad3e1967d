#pragma once

#include "core/catalogue/MachineSetup.h"
#include "core/emulator/LaunchOptions.h"
#include "core/files/HistoryFile.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class LockedSave;

// What the player set per machine and for all machines (the machine "*"),
// and the files they last started on each system, kept in one file of the
// config folder (machine-options.txt): a header line, then one line per
// setting, "<machine> TAB <key> TAB <value>", the value percent-encoded so a
// file name of any kind stays on its line. Read at the first use. A damaged
// line costs only itself: the file is kept aside as "<file>.damaged" and the
// rest is read and kept. A file that cannot be read (a FIFO, a folder) is
// never written over in this run. Each change is made to the file as it is
// on disk at that moment, under the config folder's lock, so that another
// Quarnel's changes for other machines are kept.
//
// It also knows the catalogue in hand, to read what each machine can be set
// up with (SetupStore) and to leave out what a machine no longer offers.
class MachineOptions final : public QObject
{
    Q_OBJECT
public:
    using Settings = LaunchOptions::Settings;
    static constexpr char16_t AllMachines[] = u"*";
    static constexpr int RecentLimit = 8;

    // The file is in the config folder of the first use.
    explicit MachineOptions(QObject *parent = nullptr);
    ~MachineOptions() override;

    // The catalogue in hand: made from this emulator program (empty for the
    // old lists, whose machines have no setup), with this many machines.
    void setCatalogue(const QString &program, CatalogueStore::ProgramStamp stamp, int count);
    struct Catalogue {
        QString program;
        CatalogueStore::ProgramStamp stamp;
        int count = 0;
    };
    Catalogue catalogue() const { return {m_program, m_stamp, m_count}; }
    // What list entry `entry` (from 1) can be set up with.
    SetupStore::Read setup(int entry) const;
    // The words that carry what is set for this machine (list entry `entry`);
    // what it or the emulator no longer lists is left out, and a notice says so.
    LaunchOptions::Resolved resolve(const QString &machine, int entry, const QStringList &emulatorOptions);
    // The emulator's screen shader chains, as listed at Update Game List.
    QStringList shaderChains() const;
    // "Options: BIOS ..., RAM 16K": what is set for the machine, or empty.
    QString describe(const QString &machine, int entry);

    QString file() const;
    Settings settings(const QString &machine);
    // Replaces what is set for a machine (or AllMachines); empty settings
    // remove it: the emulator's defaults apply again.
    void setSettings(const QString &machine, const Settings &settings);
    // What a dialog that showed the settings of the keys `shown` chose: only
    // those change, and what it did not show is kept (LaunchOptions::merged).
    void setShownSettings(const QString &machine, const QStringList &shown, const Settings &chosen);

    // The files last started on a system, newest first, and when each was
    // (invalid for one kept from before times were written).
    QStringList recentFiles(const QString &machine);
    QDateTime fileStarted(const QString &machine, const QString &file);
    void addRecentFile(const QString &machine, const QString &file, const QDateTime &when);

signals:
    // What is set for this machine (or for all) has changed.
    void changed(const QString &machine);
    // The file could not be read or written, or was damaged, in a sentence.
    void problem(const QString &text);
    // A line for the status area: settings left out of a start.
    void notice(const QString &line);

private:
    struct Entry {
        Settings settings;
        QStringList recent;
        QHash<QString, QDateTime> started;
        bool operator==(const Entry &) const = default;
    };
    using Entries = QHash<QString, Entry>;
    enum class Outcome { Missing, Read, Damaged, Unreadable };
    void ensureRead();
    Outcome load(Entries &entries, QString *problem) const;
    void change(const QString &machine, const Entry &entry);
    void write(QString problem);

    QString m_folder;
    QString m_program;
    CatalogueStore::ProgramStamp m_stamp;
    int m_count = 0;
    bool m_read = false;
    Entries m_entries;
    QHash<QString, Entry> m_unsaved;
    HistoryFile::State m_state;
    std::unique_ptr<LockedSave> m_save;
};
