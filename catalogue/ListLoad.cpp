#include "app/AppState.h"
#include "app/Module1.h"
#include "browser/Games.h"
#include "catalogue/CatalogueParser.h"
#include "catalogue/GameListModel.h"
#include "settings/Config.h"

#include <QLabel>

bool Config::ListLoad()
{
    // The first reference loads the Games window (its list is always a report view).
    Games *games = Games::instance();
    if (AppState::MameDir.isEmpty())
        return false;
    games->ShowPlaced();

    // Both files are read and checked whole before anything is replaced, so a
    // failed load leaves the table and the list as they were.
    CatalogueParser::Result result = CatalogueParser::load(AppState::MameDir);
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

    games->model()->removeAllRows();
    AppState::GameTable = std::move(catalogue.table);
    AppState::GameCount = catalogue.gameCount;
    games->model()->appendRows(AppState::GameCount);
    games->lblCount->setText(u' ' + QString::number(AppState::GameCount));

    if (catalogue.detailCount != catalogue.gameCount) {
        Module1::MsgBox(QStringLiteral("games.txt lists %1 games but gamedet.txt %2. Years and makers may not "
                                       "match their games until the game list is updated.")
                            .arg(catalogue.gameCount)
                            .arg(catalogue.detailCount));
    }
    return true;
}
