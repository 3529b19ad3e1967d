#pragma once

#include <QWidget>

class GameListModel;
class GameListProxy;
class GamesView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QPushButton;
class QTreeView;

// The Games window: the game list, the counter, the snapshot with its check
// box, "Let's Play" and "Close Quarnel".
class Games final : public QWidget
{
public:
    // Created and loaded (Form_Load) at the first reference; its close box
    // destroys it, and the next reference makes it afresh.
    static Games *instance();
    static Games *existing();

    QMdiSubWindow *subWindow() const;
    // The catalogue's rows, in table order.
    GameListModel *model() const { return m_model; }
    // What lstRoms shows: the rows searched, filtered and sorted.
    GameListProxy *proxy() const { return m_proxy; }
    GamesView *view() const { return m_view; }

    // Shows the window at the top left of the main window's client area, at its
    // full outer size, or filling the area when that is larger.
    void ShowPlaced();
    // Says, below the buttons, that the emulator program has changed since its
    // list was made; the list stays usable.
    void ShowEmulatorChanged(bool changed);

    void Form_Load();
    void chmPics_Click();
    void cmdQuit_Click();
    void Form_GotFocus();
    // index: the clicked row's position, counted from 1.
    void lstRoms_ItemClick(int index);
    void cmdRun_Click();

    QPushButton *cmdRun;
    QLineEdit *Text1;
    QLabel *lblCount;
    QTreeView *lstRoms;
    QCheckBox *chmPics;
    QLabel *lblTotal;
    QPushButton *cmdQuit;
    QLabel *PNGView;
    QLabel *BackImage;
    QLabel *lblChanged;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    Games();
    // Puts the selected game's snapshot, or the placeholder, into PNGView.
    void ShowSnapshot();

    GameListModel *m_model;
    GameListProxy *m_proxy;
    GamesView *m_view;
};
