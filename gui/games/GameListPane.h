#pragma once

#include "gui/games/GameListView.h"
#include "gui/games/GrowingLayout.h"

#include <QWidget>

class FiltersMenu;
class GameListModel;
class GameListProxy;
class IconCache;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeView;
class SearchableList;
class Session;
class ViewMemory;

// The game list with its search box, Filters, Recent and Check ROMs. The
// highlighted row is the session's chosen game: moving the highlight chooses
// the game it shows, and a game chosen elsewhere is highlighted here. A new
// search or filter shows the list from its top with the best match chosen;
// when the chosen game leaves the list otherwise, nothing is chosen.
class GameListPane final : public QWidget
{
    Q_OBJECT
public:
    GameListPane(Session &session, ViewMemory &memory, QWidget *parent);

    GameListModel *model() const { return m_model; }
    GameListProxy *proxy() const { return m_proxy; }
    QTreeView *list() const { return m_list; }
    QLineEdit *searchBox() const { return m_searchBox; }
    // The buttons beside the search, in Tab's order: the first, then the others.
    QWidget *firstCommand() const;
    QList<QWidget *> commands() const;
    // What the counter shows: the number of games, or "shown of all".
    QString countText() const;
    // The context menu's commands, which the window owns.
    void setRowActions(const QList<QAction *> &actions);

    // Reads the filters, sort and columns view.ini has.
    void loadState();
    // Shows and chooses this entry, emptying the search when it hides it;
    // a game hidden by a filter is chosen without a row.
    void reveal(int entry);
    // Sorts by a column of the list (-1: title order, or best match first).
    void sortBy(int column, Qt::SortOrder order);
    // Fits the list's columns to its width: the title's takes what is spare.
    void fitColumns();

signals:
    void countChanged();
    // Enter or a double click on a row: the chosen game is to start.
    void playRequested();
    void recentRequested();
    void checkRomsRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildControls();
    void connectList();
    void searchChanged(const QString &text);
    void filtersChanged();
    // The filters' options to the list, with the sets of the ROM folders in
    // force when only those available are shown.
    void applyFilters();
    void categoryColumnToggled(bool shown);
    void categoriesChanged();
    void catalogueShown();
    void restoreLastGame();
    // A person highlighted this row.
    void rowChosen(const QModelIndex &row);
    // Highlights the session's chosen game, quietly (no second choice).
    void showSelection();
    // Runs a change of what the list shows; the chosen game stays chosen
    // while it is still shown, else nothing is.
    void reshow(const std::function<void()> &change);
    // Shows the list from its top with its first row chosen.
    void showFromTop();

    Session &m_session;
    ViewMemory &m_memory;
    IconCache *m_icons;
    GameListModel *m_model;
    GameListProxy *m_proxy;
    QLineEdit *m_searchBox;
    QToolButton *m_filtersButton;
    FiltersMenu *m_filters;
    QPushButton *m_recentButton;
    QPushButton *m_checkRomsButton;
    GameListView *m_list;
    SearchableList *m_keys;
    QMenu *m_rowMenu;
    GrowingLayout m_layout;
    // Set while the list is refiltered or re-sorted: the highlight moves
    // then without a person moving it.
    bool m_quiet = false;
    bool m_cataloguePending = false;
};
