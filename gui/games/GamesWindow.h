#pragma once

#include "gui/games/GrowingLayout.h"

#include <QPointer>
#include <QWidget>

class GameListModel;
class GameListPane;
class GameListProxy;
class LoadingNotice;
class MachinePane;
class QAction;
class QCheckBox;
class AuditProgress;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QModelIndex;
class QPushButton;
class RecentGamesDialog;
class Session;
class ViewMemory;
class FileStarter;

// The Games window: the game list pane (search, filters, list), the machine
// pane (Picture, Details, Software), "Show Snap Shots", the counter, "Let's
// Play" and "Close Quarnel". The panes show what the session says is chosen;
// Let's Play, Enter and a double click start it.
class GamesWindow final : public QWidget
{
    Q_OBJECT
public:
    // workspace: the main window's area that holds this window; the window
    // grows with it.
    GamesWindow(Session &session, QMdiArea *workspace, QWidget *parent = nullptr);
    ~GamesWindow() override;

    QMdiSubWindow *subWindow() const;
    GameListPane *listPane() const { return m_list; }
    MachinePane *machinePane() const { return m_machine; }
    GameListModel *model() const;
    // What the list shows: the rows searched, filtered and sorted.
    GameListProxy *proxy() const;
    RecentGamesDialog *recentGamesDialog() const;
    LoadingNotice *loadingNotice();

    // Shows the window at the top left of the main window's client area, at its
    // full outer size, or filling the area when that is larger.
    void showPlaced();
    // Fills the client area when it is larger than the window's own size,
    // which is kept otherwise.
    void fitToArea();

public slots:
    // Shows and chooses this list entry.
    void selectEntry(int entry);
    // Starts the chosen game.
    void playSelectedGame();
    // The recently played list: shows the game, then starts it.
    void playEntry(int entry);
    // Sorts by a column of the list (-1: the catalogue's order).
    void sortBy(int column, Qt::SortOrder order);
    void toggleFavourite();
    void showRecentGames();
    // The chosen machine's options dialog ("Machine Options...").
    void showMachineOptions();
    // "Start with File...": the chosen machine with a player's own file.
    void startWithFile();
    // A line in the status area below the list (empty: none).
    void setStatus(const QString &line);

signals:
    void quitRequested();
    void checkRomsRequested();

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A player's file dropped on the window starts a system that takes it.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void buildCommands();
    void selectionChanged();
    void catalogueChanged();
    // The Escape key: empties the search the focus is in, or the game search.
    void clearSearch();

    Session &m_session;
    QMdiArea *m_workspace;
    ViewMemory *m_memory;
    GameListPane *m_list;
    MachinePane *m_machine;
    QLabel *m_background;
    QPushButton *m_playButton;
    QLabel *m_countLabel;
    QCheckBox *m_showSnapshots;
    QLabel *m_totalLabel;
    QPushButton *m_closeButton;
    QLabel *m_changedNote;
    QLabel *m_status;
    AuditProgress *m_auditProgress;
    QAction *m_playAction;
    QAction *m_favouriteAction;
    QAction *m_machineOptionsAction;
    QAction *m_startWithFileAction;
    FileStarter *m_files;
    QPointer<RecentGamesDialog> m_recent;
    QPointer<LoadingNotice> m_loading;
    GrowingLayout m_layout;
};
