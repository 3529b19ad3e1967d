#pragma once

#include <QMainWindow>
#include <QMdiArea>

class QAction;
class QMenu;
class QMdiSubWindow;

// The MDI client area: the workspace colour with the shared picture drawn
// unscaled from the top-left corner where no sub-window covers it.
class MdiClient final : public QMdiArea
{
public:
    explicit MdiClient(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The main window: holds the menu bar and the child windows; its load handler
// is the program's start-up.
class MDIForm1 final : public QMainWindow
{
public:
    MDIForm1();
    ~MDIForm1() override;

    // The one main window, created at the first reference.
    static MDIForm1 *instance();
    static MDIForm1 *existing();

    QMdiArea *mdiArea() const { return m_mdiArea; }
    // Puts a child window into the client area, loaded but hidden, with a fixed
    // border and only a close box; the close box destroys it.
    QMdiSubWindow *addChildWindow(QWidget *window);

    void MDIForm_Load();
    void mnuPlay_Click();
    void mnuSave_Click();
    void mnuQuit_Click();
    void mnuDirectorys_Click();
    void mnuUpdate_Click();
    void mnuCheckRoms_Click();

    // Quit and "Close Quarnel": delete a left-over batch file, then end at once.
    static void QuitProgram();

    QMenu *mnuFile = nullptr;
    QAction *mnuPlay = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuHypen1 = nullptr;
    QAction *mnuQuit = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuDirectorys = nullptr;
    QAction *mnuVideo = nullptr;
    QAction *mnuInput = nullptr;
    QAction *mnuSound = nullptr;
    QMenu *mnuGames = nullptr;
    QAction *mnuUpdate = nullptr;
    QAction *mnuCheckRoms = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // Remembers the size a person gave the window, for the next start.
    void saveWindowSize();
    void openDirectoriesWindow();

    MdiClient *m_mdiArea;
    QSize m_openedSize;
};
