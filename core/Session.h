#pragma once

#include "core/RuntimeError.h"
#include "core/audit/BackgroundAudit.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameFilter.h"
#include "core/catalogue/GameTable.h"
#include "core/catalogue/MachineDetails.h"
#include "core/catalogue/RomCheck.h"
#include "core/emulator/BatchRunner.h"
#include "core/extras/ExtrasLibrary.h"
#include "core/emulator/CommandLine.h"
#include "core/settings/Folders.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/software/SoftwareHistory.h"
#include "core/settings/MachineOptions.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class PlayHistory;

// Everything the program knows while it runs: the five folders, the game list
// in hand and what the emulator said about itself, the chosen game and its
// command line, the chosen software, favourites and plays, and the batch runs
// under way. main() makes one and hands it to the main window; every window
// reads it, changes it only through its operations, and hears of each change
// through its signals: no window patches another by hand.
class Session final : public QObject
{
    Q_OBJECT
public:
    explicit Session(QObject *parent = nullptr);
    ~Session() override;

    // The five folders as they are in force: typed, picked or read at start-up.
    const Folders &folders() const { return m_folders; }
    void setFolders(const Folders &folders);
    void setFolder(int position, const QString &folder);
    // The emulator program in the configured folder.
    QString emulatorProgram() const;

    // The game list in hand: entries 1 to count().
    const GameTable &games() const { return m_games; }
    int gameCount() const { return m_games.count(); }
    // True while the list is today's emulator's (from its list XML): its
    // entries carry machine data and games start in the current dialect.
    bool hasCurrentCatalogue() const { return m_games.isCurrent(); }
    // What every list asks of the games in hand: names, search keys, sort
    // ranks; built at the first ask, dropped with the list.
    const GameFilter::Index &gameIndex() const;
    // The entry of the game the emulator knows by this name, 0 when none.
    int entryOf(const QString &name) const { return gameIndex().entryOf(name); }
    // The option names today's emulator listed when its catalogue was made.
    const QStringList &emulatorOptions() const { return m_options; }
    // Where today's emulator itself looks for ROM sets and puts snapshots, as
    // it said when its catalogue was made; empty for the old lists.
    const EmulatorConfig::Paths &emulatorPaths() const { return m_emulatorPaths; }
    // The folders to look for ROM sets in: the ROMs folder when one is set,
    // else, for today's emulator, each folder of its own ROM path.
    QStringList romFolders() const;
    // With the snapshot folder empty, where today's emulator saves the
    // machine's first snapshot (in each of its snapshot folders); else none.
    QStringList snapshotFiles(const QString &name) const;
    // What the stored catalogue tells of a machine beyond its row (today's
    // emulator only), read from the store when asked.
    DetailsStore::Read machineDetails(int entry) const;
    // The emulator program has another size or time than when its stored list was made.
    bool emulatorChangedSinceList() const { return m_emulatorChanged; }

    struct LoadResult {
        bool loaded = false;
        std::optional<RuntimeError> error; // a list file could not be read
        QString message;                   // anything else to tell, loaded or not
    };
    // Loads the configured emulator's list: the stored catalogue of today's
    // emulator when there is one, else the emulator's two list files. A list
    // that cannot be read leaves the one in hand as it was.
    LoadResult loadGameList();
    // Makes a catalogue of today's emulator the list in hand.
    void installCatalogue(CatalogueStore::Stored &&catalogue);
    // The old lists' loader's last file, line and closing quote position.
    struct ListReadPosition {
        QString file;
        QString line;
        int quotePos = 0;
    };
    const ListReadPosition &listReadPosition() const { return m_readPosition; }

    // Marks every game by a finished ROM check of this emulator program and
    // keeps the marks in its stored catalogue. Returns why they could not be
    // stored, empty when they were.
    QString applyRomCheck(const QString &program, const QHash<QString, RomCheck::Result> &reported);
    // Quarnel's own audit of every machine's ROM sets, run by a worker
    // (today's emulator's list only); romAuditEnded() tells when its verdicts
    // are in romAudit().latest(). They stand until the list changes or the
    // emulator's own check marks the games. A list of today's emulator comes
    // with the verdicts the last audit kept for it, until the next one ends.
    void auditRoms()
    {
        if (hasCurrentCatalogue())
            m_audit.start(auditSetup());
    }
    const BackgroundAudit &romAudit() const { return m_audit; }
    // Ends the audit under way; the verdicts shown stand (romAuditCancelled()).
    void cancelRomAudit() { m_audit.cancel(); }

    // Chooses a game and works out the command line that starts it. Throws
    // RuntimeError 9 (subscript out of range) for an entry outside the list.
    void selectGame(int entry);
    // Nothing is chosen: the game shown left the list, or the list changed.
    void clearSelection();
    bool hasSelection() const { return m_selected > 0; }
    int selectedEntry() const { return m_selected; }
    // The chosen game's name: the old lists' 8-character field, padding
    // included, or today's emulator's machine name.
    const QString &selectedName() const { return m_selectedName; }
    const QString &launchCommand() const { return m_launchCommand; }
    // Where the chosen game's snapshot is looked for: <snapshot folder>/<name>.png,
    // or, for today's emulator when that file is missing, where the emulator
    // itself saves it. Empty while nothing is chosen.
    QString snapshotPath() const;
    // Starts the chosen game through the batch file. It counts as played once
    // the emulator has run a while or ended without an error.
    std::optional<RuntimeError> playSelectedGame();
    // How long a run must last to count as played before it ends.
    static constexpr int PlayConfirmMs = 10000;
    // Before the program ends: runs that ended are looked at once more, and
    // games still running count as played.
    void settlePlays();

    // Favourites and games played, read from the config folder at the first use.
    const PlayHistory &history() { return historyFor(); }
    bool isFavourite(const QString &name);
    void setFavourite(const QString &name, bool favourite);

    // The extras folder's pictures and texts; the folder is kept in extras.txt.
    ExtrasLibrary &extras() { return m_extras; }
    void setExtrasFolder(const QString &folder);
    // Software lists (today's emulator only). Which machines name software
    // lists, read at the first ask for the catalogue in hand; null when it
    // has none (an old list, or a catalogue stored before lists were read).
    const SoftwareCatalogue::Systems *softwareSystems();
    // The chosen machine's lists and slots, or null.
    const SystemSoftware *selectedSoftwareSystem();
    // The folders of the emulator's hashpath.
    QStringList hashFolders();
    // The command line that starts this software of this list on a machine.
    QString softwareLaunchCommand(const SystemSoftware &system, const QString &list, const Software &software) const;
    // Starts it through the batch file; it counts as played as a game does.
    std::optional<RuntimeError> startSoftware(const SystemSoftware &system, const QString &list,
                                              const Software &software);
    // The software highlighted for the chosen system; dropped when another
    // machine is chosen.
    struct ChosenSoftware {
        SystemSoftware system;
        QString list;
        Software software;
    };
    void selectSoftware(const SystemSoftware &system, const QString &list, const Software &software);
    void clearSoftwareSelection();
    const ChosenSoftware *selectedSoftware() const { return m_chosenSoftware ? &*m_chosenSoftware : nullptr; }
    // Software favourites and plays, read from the config folder at the first use.
    const SoftwareHistory &softwareHistory() { return softwareHistoryFor(); }
    void setSoftwareFavourite(const SystemSoftware &system, const QString &list, const Software &software,
                              bool favourite);

    // What the player set per machine and for all machines, what each machine
    // of the list in hand can be set up with, and the files last started per
    // system. Its changes rebuild the chosen machine's command line.
    MachineOptions &machineOptions() const { return *m_machineOptions; }
    // Starts a machine with the player's file in the media device of this
    // brief name ("quik"), and keeps the file among the system's recent ones.
    std::optional<RuntimeError> startWithFile(const QString &machine, const QString &brief, const QString &file);

    // Writes the batch file and starts it (see BatchRunner).
    std::optional<RuntimeError> runBatch(const QString &text, BatchRunner::Kind kind = BatchRunner::Kind::Game);
    const BatchRunner &runner() const { return *m_runner; }

signals:
    void foldersChanged();
    // Another list is in hand (rows, flags and options may all differ).
    void catalogueChanged();
    // The ROM check marks of the list in hand changed.
    void romChecksChanged();
    void romAuditEnded();
    // How far the audit under way has got: sets judged of those it will judge.
    void romAuditProgressed(int done, int total);
    void romAuditCancelled();
    void extrasFolderChanged();
    // The extras folder's texts and categories are read (a worker reads them
    // after the folder is set).
    void extrasTextsRead();
    // Something in the extras folder could not be read; each problem once
    // for the folder set, in a sentence or more.
    void extrasProblem(const QString &text);
    // Something went wrong that the user should hear of, in a sentence or
    // more: a history file that cannot be read or saved, a game or refresh
    // that the emulator ended with an error.
    void problem(const QString &text);
    // Another game is chosen, or none (selectGame, clearSelection).
    void selectionChanged();
    // Another software is highlighted for the chosen system, or none.
    void softwareSelectionChanged();
    // A game was marked or unmarked as a favourite; an empty name: any may
    // have been (another Quarnel's marks were brought in).
    void favouritesChanged(const QString &name);
    void softwareFavouritesChanged(const QString &key);
    // A game or software start was recorded as played.
    void playsChanged();
    // A game or software started here on this machine has ended.
    void runEnded(const QString &machine);

private:
    CommandLine::CurrentLaunch currentLaunch(const QString &name) const;

    void setGames(GameTable &&games, const QStringList &options, bool emulatorChanged);
    // A start that counts as played once confirmed (see PlayConfirmMs).
    struct PendingPlay {
        QString machine;
        std::optional<SoftwareHistory::Entry> software;
        QDateTime started; // a play is as new as its start, whichever run ends first
        bool recorded = false;
    };
    void watchPlay(PendingPlay play);
    void confirmPlay(quint64 run);
    void runFinished(quint64 run, bool failed);
    AuditRun::Setup auditSetup() const
    {
        return {emulatorProgram(), m_folders.emulator, m_folders.roms, m_folders.samples, {}};
    }
    // The writable histories, for Session's own operations.
    PlayHistory &historyFor();
    SoftwareHistory &softwareHistoryFor();

    Folders m_folders;
    GameTable m_games;
    mutable std::optional<GameFilter::Index> m_index;
    bool m_emulatorChanged = false;
    QStringList m_options;
    ListReadPosition m_readPosition;
    int m_selected = 0;
    QString m_selectedName;
    QString m_launchCommand;
    std::unique_ptr<PlayHistory> m_history;
    ExtrasLibrary m_extras;
    BackgroundAudit m_audit;
    std::unique_ptr<SoftwareHistory> m_softwareHistory;
    CatalogueStore::ProgramStamp m_catalogueStamp;
    EmulatorConfig::Paths m_emulatorPaths;
    QString m_catalogueProgram; // the emulator program the list in hand is of
    bool m_softwareRead = false;
    std::optional<SoftwareCatalogue::Systems> m_software;
    std::optional<ChosenSoftware> m_chosenSoftware;
    QHash<quint64, PendingPlay> m_pendingPlays;
    BatchRunner *m_runner;
    MachineOptions *m_machineOptions;
};
