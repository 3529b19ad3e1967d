// The Games window's choice of a game and its start: selection, Let's Play,
// favourites and the recently played list.
#include "gui/games/GamesWindow.h"

#include "core/Session.h"
#include "core/settings/PlayHistory.h"
#include "gui/Guard.h"
#include "gui/LoadingNotice.h"
#include "gui/MessageBox.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/RecentGamesDialog.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace {
const QString LastGameKey = QStringLiteral("list/lastGame");
}

void GamesWindow::selectEntry(int entry)
{
    if (entry <= 0)
        return;
    Guard::guarded([&] {
        m_playButton->setEnabled(true);
        // Throws subscript out of range for a row that is not in the list.
        m_session.selectGame(entry);
        m_snapshotPath->clear();
        showSnapshot();
    });
    if (entry <= m_session.gameCount()) {
        const QString name = m_session.games().gameName(entry);
        remember(LastGameKey, name);
        m_favouriteAction->setChecked(m_session.history().isFavourite(name));
    }
}

void GamesWindow::playSelectedGame()
{
    LoadingNotice *loading = loadingNotice();
    loading->show();
    // Returns as soon as the interpreter has started: the notice is up only
    // while the batch file is written.
    const auto error = m_session.runBatch(m_session.launchCommand());
    loading->hide();
    // A game that never reached the interpreter was not played.
    if (error) {
        MessageBox::showError(*error);
        return;
    }

    const int entry = m_session.selectedEntry();
    if (entry <= 0 || entry > m_session.gameCount())
        return;
    m_session.history().recordPlay(m_session.games().gameName(entry));
    if (m_recent)
        m_recent->refresh();
}

void GamesWindow::playRow(const QModelIndex &row)
{
    const int entry = m_proxy->entryAt(row);
    if (entry <= 0)
        return;
    if (m_gameList->currentIndex().row() != row.row())
        m_gameList->setCurrentIndex(row); // selects it
    if (entry != m_session.selectedEntry() || !m_playButton->isEnabled())
        selectEntry(entry);
    Guard::guarded([this] { playSelectedGame(); });
}

void GamesWindow::playEntry(int entry)
{
    if (entry <= 0 || entry > m_session.gameCount())
        return;
    QModelIndex row = m_proxy->indexOfEntry(entry);
    if (!row.isValid() && !m_proxy->search().isEmpty()) {
        m_searchBox->clear();
        row = m_proxy->indexOfEntry(entry);
    }
    if (row.isValid()) {
        m_gameList->scrollTo(row);
        playRow(row);
        return;
    }
    // Hidden by a filter: it starts all the same, and no other row stays highlighted.
    m_quiet = true;
    m_gameList->selectionModel()->clear();
    m_quiet = false;
    selectEntry(entry);
    Guard::guarded([this] { playSelectedGame(); });
}

void GamesWindow::toggleFavourite()
{
    const int entry = m_session.selectedEntry();
    if (entry <= 0 || entry > m_session.gameCount()) {
        m_favouriteAction->setChecked(false);
        return;
    }
    PlayHistory &history = m_session.history();
    const QString name = m_session.games().gameName(entry);
    history.setFavourite(name, !history.isFavourite(name));
    m_favouriteAction->setChecked(history.isFavourite(name));
    reshow([&] { m_proxy->favouriteChanged(entry); });
}

void GamesWindow::showRecentGames()
{
    if (!m_recent) {
        m_recent = new RecentGamesDialog(m_session, m_proxy, this);
        connect(m_recent, &RecentGamesDialog::playRequested, this, &GamesWindow::playEntry);
    }
    m_recent->refresh();
    m_recent->show();
    m_recent->raise();
    m_recent->activateWindow();
}

RecentGamesDialog *GamesWindow::recentGamesDialog() const
{
    return m_recent;
}
