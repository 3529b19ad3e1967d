#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>

class Games;
class GameListProxy;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class RecentGames;

// How a person finds a game in the Games window and starts it: the search
// box, the filters, sorting by a column, favourites, the recently played list,
// keyboard and double-click play, and a window that grows with the main window.
// Every way the highlighted row moves runs the window's one selection step
// (Games::lstRoms_ItemClick) for the game that row shows.
class GamesView final : public QObject
{
public:
    explicit GamesView(Games *games);
    ~GamesView() override;

    GameListProxy *proxy() const { return m_proxy; }

    // The highlighted row changed to this table entry: select its game.
    void selectEntry(int entry);
    // Enter, a double click and the recently played list: select, then play.
    void playRow(const QModelIndex &row);
    void playEntry(int entry);
    // Sorts by a column of the list (-1: the catalogue's order).
    void sortBy(int column, Qt::SortOrder order);
    void toggleFavourite();
    void showRecent();
    RecentGames *recentWindow() const;
    // Fills the main window's client area when it is larger than the window's
    // own size, which is kept otherwise.
    void fitToArea();
    // Called by Let's Play once the game has been handed to the interpreter.
    void gameStarted();

    QLineEdit *txtSearch;
    QToolButton *cmdFilters;
    QPushButton *cmdRecent;
    QPushButton *cmdCheckRoms;
    QMenu *mnuFilters;
    QAction *mnuAvailable;
    QAction *mnuHideClones;
    QAction *mnuWorking;
    QAction *mnuHideBios;
    QAction *mnuFavouritesOnly;
    QMenu *mnuList;
    QAction *mnuPlay;
    QAction *mnuFavourite;
    QAction *mnuRecent;
    QAction *mnuFind;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSearchRow();
    void buildMenus();
    void connectList();
    void loadState();
    void remember(const QString &key, const QVariant &value);
    void saveState();

    void filtersChanged();
    void updateFilterAvailability();
    // Runs a change of what the list shows, then brings the selected game's
    // row back under the highlight, or, when it is hidden, disables Let's Play.
    template <typename Change>
    void reshow(Change change);
    void updateCount();
    void catalogueChanged();
    void restoreLastGame();
    void applyGrowth(QSize growth);

    Games *m_games;
    GameListProxy *m_proxy;
    QPointer<RecentGames> m_recent;
    // Set while the list is refiltered or re-sorted: the highlight moves
    // then without a person moving it.
    bool m_quiet = false;
    bool m_cataloguePending = false;
    QHash<QWidget *, QRect> m_baseGeometry;
    QHash<QString, QVariant> m_unsaved;
    QTimer m_saveTimer;
};
