/*
 * Fills the game table and the Games window's list, either from the stored catalogue of the
 * configured emulator or from the two list files in its folder. A stored catalogue goes through
 * InstallCatalogue, which marks it current; list files are installed in ListLoad itself and marked
 * not current. Both paths set the table and count in AppState before the model gets its new rows.
 */
#include "app/AppState.h"
#include "app/Module1.h"
#include "browser/Games.h"
#include "catalogue/CatalogueParser.h"
#include "catalogue/CatalogueStore.h"
#include "catalogue/GameListModel.h"
#include "settings/Config.h"

#include <QLabel>

namespace {

// A stored catalogue that exists but cannot be read ends the load with a message; ListLoad does
// not then try the list files.
bool loadStored(Config *config, const QString &program)
{
    CatalogueStore::Loaded loaded = CatalogueStore::load(program);
    if (!loaded.catalogue) {
        Module1::MsgBox(QStringLiteral("The stored game list of %1 (%2) cannot be read: %3. "
                                       "Click Update Game List to make it again.")
                            .arg(program, CatalogueStore::pathFor(program), loaded.problem));
        return false;
    }
    config->InstallCatalogue(std::move(*loaded.catalogue));
    return true;
}

} // namespace

bool Config::ListLoad()
{
    // The first reference loads the Games window (its list is always a report view).
    Games *games = Games::instance();
    // With no emulator folder set, the Games window exists by now but has not been placed on
    // screen.
    if (AppState::MameDir.isEmpty())
        return false;
    games->ShowPlaced();

    const QString program = AppState::emulatorProgram();
    if (CatalogueStore::exists(program))
        return loadStored(this, program);

    // Both files are read and checked whole before anything is replaced, so a
    // failed load leaves the table and the list as they were.
    CatalogueParser::Result result = CatalogueParser::load(AppState::MameDir);
    // ListFile names the file that failed, while ListLine and QuotePos keep the values of the last
    // list-file load that succeeded.
    if (result.failure) {
        const CatalogueParser::Failure &failure = *result.failure;
        ListFile = failure.path;
        Module1::ShowRuntimeError(RuntimeError(failure.number, failure.path + QStringLiteral(" (") + failure.what + u')'));
        return false;
    }

    CatalogueParser::Catalogue &catalogue = *result.catalogue;
    ListFile = AppState::MameDir + QStringLiteral("/games.txt");
    ListLine = catalogue.lastLine;
    QuotePos = catalogue.lastQuotePos;

    // The model is emptied first and refilled last, so it holds no rows while table and count
    // change.
    games->model()->removeAllRows();
    AppState::GameTable = std::move(catalogue.table);
    AppState::GameCount = catalogue.gameCount;
    AppState::CatalogueIsCurrent = false;
    AppState::EmulatorOptions.clear();
    games->model()->appendRows(AppState::GameCount);
    games->lblCount->setText(u' ' + QString::number(AppState::GameCount));
    games->ShowEmulatorChanged(false);

    // A mismatch, say 3 games but 2 details, only warns: the list is already in place and the load
    // counts as done.
    if (catalogue.detailCount != catalogue.gameCount) {
        Module1::MsgBox(QStringLiteral("games.txt lists %1 games but gamedet.txt %2. Years and makers may not "
                                       "match their games until the game list is updated.")
                            .arg(catalogue.gameCount)
                            .arg(catalogue.detailCount));
    }
    return true;
}

void Config::InstallCatalogue(CatalogueStore::Stored &&catalogue)
{
    Games *games = Games::instance();
    // Taken before the next line moves the machines away.
    const int count = catalogue.machines.count();
    AppState::GameTable = GameTable(std::move(catalogue.machines));
    AppState::GameCount = count;
    AppState::CatalogueIsCurrent = true;
    AppState::EmulatorOptions = catalogue.options;
    games->model()->replaceRows(count);
    games->lblCount->setText(u' ' + QString::number(count));
    // One stat, nothing run: a changed program is only pointed out.
    games->ShowEmulatorChanged(CatalogueStore::stampOf(catalogue.program) != catalogue.stamp);
}
