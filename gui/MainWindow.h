#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>

class DirectoriesWindow;
class GamesWindow;
class QAction;
class QMdiSubWindow;
class RefreshRunner;
class RomAuditTrigger;
class RomCheckRunner;
class Session;

// The client area: the workspace colour with the shared picture drawn
// unscaled from the top-left corner where no sub-window covers it.
class Workspace final : public QMdiArea
{
public:
    explicit Workspace(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The main window: the menu bar and the workspace that holds the Games and
// Directories windows. It makes those windows when they are first needed,
// again after their close box destroyed them, and connects them to each other
// and to the session.
class MainWindow final : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(Session &session);
    ~MainWindow() override;

    // Start-up: reads the settings file and loads the game list, or opens the
    // Directories window when there is none yet.
    void start();

    // The child windows as they are now (null when not made or closed), and
    // made on demand.
    DirectoriesWindow *directoriesWindow() const;
    GamesWindow *gamesWindow() const;
    DirectoriesWindow *ensureDirectoriesWindow();
    GamesWindow *ensureGamesWindow();
    RomCheckRunner *romCheckRunner() const { return m_romCheck; }
    RomAuditTrigger *romAuditTrigger() const { return m_audit; }
    RefreshRunner *refreshRunner() const { return m_refresh; }

public slots:
    // Loads the configured emulator's game list into the Games window.
    // Returns whether a new list is in hand.
    bool loadGameList();
    void saveFolders();
    // Deletes a left-over batch file, then ends the program at once.
    void quit();
    void showDirectoriesWindow();
    void showExtrasFolderDialog();
    // Check ROMs: Quarnel's own audit; the emulator's check has its own command.
    void checkRoms();
    void checkRomsWithEmulator();
    // Options -> "Emulator Options...": the emulator's settings for every machine.
    void showEmulatorOptions();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // Puts a child window into the workspace, loaded but hidden, with a fixed
    // border and only a close box; the close box destroys it.
    QMdiSubWindow *addChildWindow(QWidget *window);
    // Remembers the size a person gave the window, for the next start.
    void saveWindowSize();
    void updateCommands();

    Session &m_session;
    Workspace *m_workspace;
    QPointer<DirectoriesWindow> m_directories;
    QPointer<GamesWindow> m_games;
    RomCheckRunner *m_romCheck;
    RomAuditTrigger *m_audit;
    RefreshRunner *m_refresh;
    QAction *m_checkRomsAction = nullptr;
    QAction *m_checkWithEmulatorAction = nullptr;
    QSize m_openedSize;
    bool m_openedMaximised = false;
};
