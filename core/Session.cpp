/*
 * Holds the state the windows share and ties the list, the selection and the launches together.
 * Loading a list, from the stored catalogue or the old text files, ends in setGames(), which drops
 * what was derived from the previous list before announcing the new one. Selecting an entry works
 * out its command line, and the start methods pass a command line to the batch runner. A
 * successful start is then watched until it counts as played or ends. The index, the software
 * systems and the histories are made at first use.
 */
#include "core/Session.h"

#include "core/catalogue/CatalogueParser.h"
#include "core/extras/MachineFolders.h"
#include "core/files/Platform.h"
#include "core/settings/PlayHistory.h"
#include "core/software/SoftwareHistory.h"

#include <QTimer>

Session::Session(QObject *parent)
    : QObject(parent), m_runner(new BatchRunner(this)), m_machineOptions(new MachineOptions(this))
{
    connect(m_machineOptions, &MachineOptions::problem, this, &Session::problem);
    // Selecting the same entry again rebuilds the command line from the new options. With nothing
    // chosen the number is 0, which selectGame() must not be given.
    connect(m_machineOptions, &MachineOptions::changed, this, [this] { if (m_selected > 0) selectGame(m_selected); });
    connect(m_runner, &BatchRunner::runFailed, this, &Session::problem);
    connect(m_runner, &BatchRunner::runEnded, this, &Session::runFinished);
    connect(&m_audit, &BackgroundAudit::finished, this, &Session::romAuditEnded);
    connect(&m_audit, &BackgroundAudit::progressed, this, &Session::romAuditProgressed);
    connect(&m_audit, &BackgroundAudit::cancelled, this, &Session::romAuditCancelled);
    connect(&m_extras, &ExtrasLibrary::problemFound, this, &Session::extrasProblem);
    connect(&m_extras, &ExtrasLibrary::textsRead, this, [this] {
        // The search ranks by the players' ratings before anyone re-ranks.
        if (m_index)
            m_index->setRatings(m_extras.folders()->ratings(), m_extras.categoryByName());
        emit extrasTextsRead();
    });
}

Session::~Session() = default;

void Session::setFolders(const Folders &folders)
{
    m_folders = folders;
    emit foldersChanged();
}

void Session::setFolder(int position, const QString &folder)
{
    // The position goes straight to the index operator of Folders, so the caller has to pass one
    // that it accepts.
    m_folders[position] = folder;
    emit foldersChanged();
}

QString Session::emulatorProgram() const
{
    return m_folders.emulator + QStringLiteral("/mame");
}

// Callers set the emulator paths, and for a current catalogue also its program and stamp, before
// calling this: they are passed on below, and listeners to catalogueChanged() may read them. That
// signal comes last, when every member already belongs to the new list.
void Session::setGames(GameTable &&games, const QStringList &options, bool emulatorChanged)
{
    // The old choice names an entry of the old list.
    clearSelection();
    // The index was built from the old games, so it goes before they are replaced; the next
    // gameIndex() builds another.
    m_index.reset();
    m_audit.clear();
    m_games = std::move(games);
    m_options = options;
    m_emulatorChanged = emulatorChanged;
    // Clearing the flag as well as the systems lets softwareSystems() read once more for the new
    // list.
    m_softwareRead = false;
    m_software.reset();
    // An old list passes an empty program, because m_catalogueProgram may still name the catalogue
    // that was in hand before it.
    m_machineOptions->setCatalogue(m_games.isCurrent() ? m_catalogueProgram : QString(), m_catalogueStamp, m_games.count());
    // The last audit's verdicts come with the list, not seconds after it.
    if (m_games.isCurrent())
        m_audit.showKept(auditSetup(), m_emulatorPaths);
    emit catalogueChanged();
}

Session::LoadResult Session::loadGameList()
{
    LoadResult result;
    const QString program = emulatorProgram();
    if (CatalogueStore::exists(program)) {
        CatalogueStore::Loaded loaded = CatalogueStore::load(program);
        // A stored list that exists but cannot be read ends the load here. The text files are not
        // tried in its place, and the reason goes into message, not error.
        if (!loaded.catalogue) {
            result.message = QStringLiteral("The stored game list of %1 (%2) cannot be read: %3. "
                                            "Click Update Game List to make it again.")
                                 .arg(program, CatalogueStore::pathFor(program), loaded.problem);
            return result;
        }
        installCatalogue(std::move(*loaded.catalogue));
        result.loaded = true;
        return result;
    }

    // Both files are read and checked whole before anything is replaced, so a
    // failed load leaves the list in hand as it was.
    CatalogueParser::Result parsed = CatalogueParser::load(m_folders.emulator);
    if (parsed.failure) {
        const CatalogueParser::Failure &failure = *parsed.failure;
        m_readPosition.file = failure.path;
        result.error = RuntimeError(failure.number, failure.path + QStringLiteral(" (") + failure.what + u')');
        return result;
    }
    CatalogueParser::Catalogue &catalogue = *parsed.catalogue;
    m_readPosition = {m_folders.emulator + QStringLiteral("/games.txt"), catalogue.lastLine, catalogue.lastQuotePos};
    // The old lists tell no emulator paths, so those of an earlier catalogue must be gone before
    // setGames() announces the change.
    m_emulatorPaths = {};
    setGames(std::move(catalogue.table), {}, false);
    result.loaded = true;
    // Differing counts do not fail the load: with 1000 games and 990 details, loaded is true and
    // the message is set as well.
    if (catalogue.detailCount != catalogue.gameCount) {
        result.message = QStringLiteral("games.txt lists %1 games but gamedet.txt %2. Years and makers may not "
                                        "match their games until the game list is updated.")
                             .arg(catalogue.gameCount)
                             .arg(catalogue.detailCount);
    }
    return result;
}

void Session::installCatalogue(CatalogueStore::Stored &&catalogue)
{
    // One stat, nothing run: a changed program is only pointed out.
    const bool changed = CatalogueStore::stampOf(catalogue.program) != catalogue.stamp;
    const QStringList options = catalogue.options;
    // Stamp, paths and program are stored before setGames() runs, since it hands them to the
    // machine options and the kept audit.
    m_catalogueStamp = catalogue.stamp;
    m_emulatorPaths = catalogue.paths;
    m_catalogueProgram = catalogue.program;
    GameTable games(std::move(catalogue.machines));
    games.setStoredTitleOrder(std::move(catalogue.titleOrder));
    setGames(std::move(games), options, changed);
}

// Showing and storing are separate: the results go to the store of the checked program even when
// another list is in hand by now, and only the marks on screen are skipped.
QString Session::applyRomCheck(const QString &program, const QHash<QString, RomCheck::Result> &reported)
{
    // Shown only while the list is still the checked emulator's.
    if (hasCurrentCatalogue() && emulatorProgram() == program) {
        for (int entry = 1; entry <= m_games.count(); ++entry)
            m_games.setRomCheck(entry, RomCheck::verdict(m_games.needsFiles(entry), m_games.gameName(entry), reported));
        m_audit.clear(); // the newer word stands
        emit romChecksChanged();
    }
    return RomCheck::keepInStore(program, reported);
}

const GameFilter::Index &Session::gameIndex() const
{
    if (!m_index) {
        // Ratings may have been read before this index existed, so they are set here too. The
        // handler of textsRead covers the other order, where the index is there first.
        m_index.emplace(m_games);
        m_index->setRatings(m_extras.folders()->ratings(), m_extras.categoryByName());
    }
    return *m_index;
}

void Session::selectGame(int entry)
{
    // Throws subscript out of range for an entry that is not in the list. Read
    // through the const table: today's emulator's entries have no record to
    // change, and the writable one refuses them.
    const QString name = std::as_const(m_games).at(entry).Name;
    // The lookup above throws before anything is assigned, so a refused entry leaves the earlier
    // choice whole.
    m_selected = entry;
    m_selectedName = name;
    // Software stays chosen when the same machine is selected again, as happens when its options
    // change; another machine drops it.
    if (m_chosenSoftware && m_chosenSoftware->system.machine != m_games.gameName(entry))
        clearSoftwareSelection();

    if (hasCurrentCatalogue()) {
        m_selectedName = m_games.gameName(entry);
        m_launchCommand = CommandLine::currentLaunchCommand(currentLaunch(m_selectedName));
        emit selectionChanged();
        return;
    }

    // The name from an old list keeps its padding here, while snapshotPath() trims it before
    // making a file name.
    m_launchCommand = CommandLine::launchCommand(CommandLine::classicPieces(m_folders, m_selectedName));
    emit selectionChanged();
}

void Session::clearSelection()
{
    clearSoftwareSelection();
    // With nothing chosen and no command line left there is no change to tell, so repeated calls
    // emit no selectionChanged().
    if (m_selected == 0 && m_launchCommand.isEmpty())
        return;
    m_selected = 0;
    m_selectedName.clear();
    m_launchCommand.clear();
    emit selectionChanged();
}

// An old list gets its path without a look at the disk. For a current machine "abc" and folder
// "/s", "/s/abc.png" is tried first, then "/s/abc/0000.png". When neither exists the first path is
// returned, so a result does not mean that the file is there.
QString Session::snapshotPath() const
{
    if (!hasSelection() || m_selected > m_games.count())
        return {};
    const QString &folder = m_folders.snapshots;
    const QString name = hasCurrentCatalogue() ? m_games.gameName(m_selected) : m_selectedName.trimmed();
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    if (!hasCurrentCatalogue() || Platform::fileExists(path))
        return path;
    // Today's emulator saves its snapshots as <name>/0000.png; with the
    // snapshot folder empty, into its own snapshot folders.
    const QStringList saved = folder.isEmpty() ? snapshotFiles(name)
                                               : QStringList{folder + u'/' + name + QStringLiteral("/0000.png")};
    for (const QString &file : saved) {
        if (Platform::fileExists(file))
            return file;
    }
    return path;
}

std::optional<RuntimeError> Session::playSelectedGame()
{
    // No error is returned when nothing is chosen, the same answer as for a game that started.
    // Callers that need to tell them apart ask hasSelection().
    if (!hasSelection())
        return std::nullopt;
    const QString machine = m_games.gameName(m_selected);
    const auto error = runBatch(m_launchCommand);
    // A game that never reached the interpreter was not played.
    if (!error)
        watchPlay({machine, std::nullopt, {}});
    return error;
}

// Has to follow a successful start before another run begins, because lastRun() and lastStart()
// speak of the latest one. The play is recorded by the timer or by a clean end, whichever comes
// first. A run that fails after 3 seconds is removed unrecorded, and its timer finds nothing at 10
// seconds; one that lasts a minute is recorded at 10 seconds and not again at its end.
void Session::watchPlay(PendingPlay play)
{
    const quint64 run = m_runner->lastRun();
    play.started = m_runner->lastStart();
    m_pendingPlays.insert(run, std::move(play));
    QTimer::singleShot(PlayConfirmMs, this, [this, run] { confirmPlay(run); });
}

void Session::confirmPlay(quint64 run)
{
    auto found = m_pendingPlays.find(run);
    if (found == m_pendingPlays.end() || found->recorded)
        return;
    // Set before the history is written and the signal sent, so a second call for this run returns
    // early and the play is counted once.
    found->recorded = true;
    if (found->software)
        softwareHistoryFor().recordPlay(*found->software, found->started);
    else
        historyFor().recordPlay(found->machine, found->started);
    emit playsChanged();
}

void Session::settlePlays()
{
    // Polling comes first so that a run it finds ended with an error can be dropped before the
    // loop confirms what is left.
    m_runner->pollNow();
    // keys() makes a list of its own, so the loop does not depend on the hash staying unchanged
    // while playsChanged() is handled.
    for (const quint64 run : m_pendingPlays.keys())
        confirmPlay(run);
}

void Session::runFinished(quint64 run, bool failed)
{
    // Runs that were not started as a play, such as other kinds of batch, have no entry here and
    // send no runEnded().
    if (!m_pendingPlays.contains(run))
        return;
    // Confirming has to precede take(), since confirmPlay() looks the run up in the same hash. A
    // failed run is removed too, and runEnded() is sent for it as well.
    if (!failed)
        confirmPlay(run);
    const QString machine = m_pendingPlays.take(run).machine;
    emit runEnded(machine);
}

CommandLine::CurrentLaunch Session::currentLaunch(const QString &name) const
{
    CommandLine::CurrentLaunch launch = CommandLine::currentPieces(emulatorProgram(), m_folders, name, m_options);
    const LaunchOptions::Resolved chosen = m_machineOptions->resolve(name, entryOf(name), m_options);
    // The player's machine options come first in this list; startWithFile() and
    // softwareLaunchCommand() append their media or software arguments behind them.
    launch.software = chosen.machine;
    launch.after = chosen.emulator;
    return launch;
}

const SoftwareCatalogue::Systems *Session::softwareSystems()
{
    if (!hasCurrentCatalogue())
        return nullptr;
    if (!m_softwareRead) {
        // Set before reading, so a missing or mismatched index is not read again at each ask, only
        // after the next setGames().
        m_softwareRead = true;
        SoftwareCatalogue::LoadedSystems loaded = SoftwareCatalogue::loadSystems(emulatorProgram());
        // Only the index made with the catalogue in hand belongs to it.
        if (loaded.systems && loaded.systems->stamp == m_catalogueStamp)
            m_software = std::move(loaded.systems);
    }
    // The pointer leads into m_software and holds until setGames() resets it, so callers should
    // not keep it across a list change.
    return m_software ? &*m_software : nullptr;
}

const SystemSoftware *Session::selectedSoftwareSystem()
{
    const SoftwareCatalogue::Systems *systems = softwareSystems();
    if (!systems || !hasSelection() || m_selected > m_games.count())
        return nullptr;
    return systems->find(m_games.gameName(m_selected));
}

QStringList Session::romFolders() const
{
    // The old lists know no emulator paths: only the box counts for them.
    if (!hasCurrentCatalogue())
        return m_folders.roms.isEmpty() ? QStringList() : QStringList{m_folders.roms};
    return EmulatorConfig::foldersInForce(m_folders.roms, m_emulatorPaths.romPath, m_folders.emulator);
}

QStringList Session::snapshotFiles(const QString &name) const
{
    // With a snapshot folder set, snapshotPath() builds the candidate itself, so there is nothing
    // to add here.
    if (!hasCurrentCatalogue() || !m_folders.snapshots.isEmpty())
        return {};
    const QString file = EmulatorConfig::snapshotFile(m_emulatorPaths.snapName, name);
    QStringList files;
    if (!file.isEmpty()) {
        for (const QString &folder : EmulatorConfig::folders(m_emulatorPaths.snapshotDirectory, m_folders.emulator))
            files << folder + u'/' + file;
    }
    return files;
}

DetailsStore::Read Session::machineDetails(int entry) const
{
    if (!hasCurrentCatalogue() || entry <= 0 || entry > m_games.count())
        return {};
    // Entries count from 1 and the stored details from 0: entry 1 reads record 0, and the last
    // entry reads count minus 1.
    return DetailsStore::load(m_catalogueProgram, m_catalogueStamp, m_games.count(), entry - 1);
}

QStringList Session::hashFolders()
{
    const SoftwareCatalogue::Systems *systems = softwareSystems();
    return systems ? SoftwareCatalogue::hashFolders(systems->hashPath, m_folders.emulator) : QStringList();
}

QString Session::softwareLaunchCommand(const SystemSoftware &system, const QString &list, const Software &software) const
{
    CommandLine::CurrentLaunch launch = currentLaunch(system.machine);
    launch.software += SoftwareStart::arguments(system, list, software);
    return CommandLine::currentLaunchCommand(launch);
}

std::optional<RuntimeError> Session::startWithFile(const QString &machine, const QString &brief, const QString &file)
{
    CommandLine::CurrentLaunch launch = currentLaunch(machine);
    launch.software += LaunchOptions::mediaArguments(brief, file);
    const auto error = runBatch(CommandLine::currentLaunchCommand(launch));
    if (!error) {
        // What is remembered is the last argument of the launch, the form the emulator was given,
        // and only once the start succeeded.
        m_machineOptions->addRecentFile(machine, launch.software.constLast(), m_runner->lastStart());
        watchPlay({machine, std::nullopt, {}});
    }
    return error;
}

std::optional<RuntimeError> Session::startSoftware(const SystemSoftware &system, const QString &list,
                                                   const Software &software)
{
    const auto error = runBatch(softwareLaunchCommand(system, list, software));
    // The entry's own date and count stay blank; the time of the play comes from the pending play
    // when it is confirmed.
    if (!error)
        watchPlay({system.machine, SoftwareHistory::Entry{system.machine, list, software.name, software.description, {}, 0}, {}});
    return error;
}

void Session::selectSoftware(const SystemSoftware &system, const QString &list, const Software &software)
{
    m_chosenSoftware = ChosenSoftware{system, list, software};
    emit softwareSelectionChanged();
}

void Session::clearSoftwareSelection()
{
    if (!m_chosenSoftware)
        return;
    m_chosenSoftware.reset();
    emit softwareSelectionChanged();
}

void Session::setSoftwareFavourite(const SystemSoftware &system, const QString &list, const Software &software,
                                   bool favourite)
{
    const SoftwareHistory::Entry entry{system.machine, list, software.name, software.description, {}, 0};
    softwareHistoryFor().setFavourite(entry, favourite);
    // The key tells listeners which software changed. An empty key, sent when outside changes are
    // brought in, means that any of them may have.
    emit softwareFavouritesChanged(entry.key());
}

bool Session::isFavourite(const QString &name)
{
    return historyFor().isFavourite(name);
}

void Session::setFavourite(const QString &name, bool favourite)
{
    historyFor().setFavourite(name, favourite);
    emit favouritesChanged(name);
}

SoftwareHistory &Session::softwareHistoryFor()
{
    if (!m_softwareHistory) {
        // Making the history at first use lets its problems go out through problem(), when
        // listeners can already be connected.
        m_softwareHistory = std::make_unique<SoftwareHistory>(Platform::configDir(), [this](const QString &text) { emit problem(text); });
        // Another Quarnel's marks and plays, brought in by a save, show too.
        m_softwareHistory->setChangedLater([this] { emit softwareFavouritesChanged({}); emit playsChanged(); });
    }
    return *m_softwareHistory;
}

PlayHistory &Session::historyFor()
{
    if (!m_history) {
        m_history = std::make_unique<PlayHistory>(Platform::configDir(), [this](const QString &text) { emit problem(text); });
        m_history->setChangedLater([this] { emit favouritesChanged({}); emit playsChanged(); });
    }
    return *m_history;
}

void Session::setExtrasFolder(const QString &folder)
{
    // Setting the folder already in use does nothing, so it starts no new reading and sends no
    // signal.
    if (folder == m_extras.folder())
        return;
    m_extras.setFolder(folder);
    emit extrasFolderChanged();
}

std::optional<RuntimeError> Session::runBatch(const QString &text, BatchRunner::Kind kind)
{
    return m_runner->run(text, kind);
}
