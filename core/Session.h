#pragma once

#include "core/RuntimeError.h"
#include "core/catalogue/CatalogueStore.h"
#include "core/catalogue/GameTable.h"
#include "core/catalogue/MachineDetails.h"
#include "core/catalogue/RomCheck.h"
#include "core/emulator/BatchRunner.h"
#include "core/extras/ExtrasLibrary.h"
#include "core/emulator/CommandLine.h"
#include "core/settings/Folders.h"
#include "core/software/SoftwareCatalogue.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class PlayHistory;
class SoftwareHistory;

// Everything the program knows while it runs: the five folders, the game list
// in hand and what the emulator said about itself, the chosen game and its
// command line, the play history, and the batch runs under way. main() makes
// one and hands it to the main window; every window reads it and changes it
// here, and hears of each change through its signals.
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
    bool hasCurrentCatalogue() const { return m_current; }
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

    // Chooses a game and works out the command line that starts it. Throws
    // RuntimeError 9 (subscript out of range) for an entry outside the list.
    void selectGame(int entry);
    int selectedEntry() const { return m_selected; }
    // The chosen game's name: the old lists' 8-character field, padding
    // included, or today's emulator's machine name.
    const QString &selectedName() const { return m_selectedName; }
    const QString &launchCommand() const { return m_launchCommand; }

    // Favourites and games played, read from the config folder at the first use.
    PlayHistory &history();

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
    // Starts it through the batch file and records the play.
    std::optional<RuntimeError> startSoftware(const SystemSoftware &system, const QString &list,
                                              const Software &software);
    // Software favourites and plays, read from the config folder at the first use.
    SoftwareHistory &softwareHistory();

    // Writes the batch file and starts it (see BatchRunner).
    std::optional<RuntimeError> runBatch(const QString &text, BatchRunner::Kind kind = BatchRunner::Kind::Game);
    BatchRunner &runner() { return *m_runner; }

signals:
    void foldersChanged();
    // Another list is in hand (rows, flags and options may all differ).
    void catalogueChanged();
    // The ROM check marks of the list in hand changed.
    void romChecksChanged();
    void extrasFolderChanged();
    // Something went wrong that the user should hear of, in a sentence or
    // more: a history file that cannot be read or saved, a game or refresh
    // that the emulator ended with an error.
    void problem(const QString &text);
    // selectGame() chose a game.
    void gameSelected();

private:
    CommandLine::CurrentLaunch currentLaunch(const QString &name) const;

    void setGames(GameTable &&games, bool current, const QStringList &options, bool emulatorChanged);

    Folders m_folders;
    GameTable m_games;
    bool m_current = false;
    bool m_emulatorChanged = false;
    QStringList m_options;
    ListReadPosition m_readPosition;
    int m_selected = 0;
    QString m_selectedName;
    QString m_launchCommand;
    std::unique_ptr<PlayHistory> m_history;
    ExtrasLibrary m_extras;
    std::unique_ptr<SoftwareHistory> m_softwareHistory;
    CatalogueStore::ProgramStamp m_catalogueStamp;
    EmulatorConfig::Paths m_emulatorPaths;
    QString m_catalogueProgram; // the emulator program the list in hand is of
    bool m_softwareRead = false;
    std::optional<SoftwareCatalogue::Systems> m_software;
    BatchRunner *m_runner;
};
