#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <functional>

class GameListModel;
class GameListProxy;
class LoadingNotice;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeView;
class QUrl;
class RecentGamesDialog;
class Session;

// The Games window: the game list with its search box, filters and counter,
// the snapshot with its check box, "Let's Play" and "Close Quarnel". Every way
// the highlighted row moves (clicks, keys, search, the recently played list)
// chooses the game that row shows; Let's Play, Enter and a double click start it.
class GamesWindow final : public QWidget
{
    Q_OBJECT
public:
    // workspace: the main window's area that holds this window; the window
    // grows with it.
    GamesWindow(Session &session, QMdiArea *workspace, QWidget *parent = nullptr);
    ~GamesWindow() override;

    QMdiSubWindow *subWindow() const;
    GameListModel *model() const { return m_model; }
    // What the list shows: the rows searched, filtered and sorted.
    GameListProxy *proxy() const { return m_proxy; }
    RecentGamesDialog *recentGamesDialog() const;
    LoadingNotice *loadingNotice();

    // Shows the window at the top left of the main window's client area, at its
    // full outer size, or filling the area when that is larger.
    void showPlaced();
    // Fills the client area when it is larger than the window's own size,
    // which is kept otherwise.
    void fitToArea();

public slots:
    // The highlighted row changed to this list entry: choose its game.
    void selectEntry(int entry);
    // Starts the chosen game.
    void playSelectedGame();
    // Enter, a double click and the recently played list: choose, then play.
    void playRow(const QModelIndex &row);
    void playEntry(int entry);
    // Sorts by a column of the list (-1: the catalogue's order).
    void sortBy(int column, Qt::SortOrder order);
    void toggleFavourite();
    void showRecentGames();

signals:
    void quitRequested();
    void checkRomsRequested();

protected:
    void focusInEvent(QFocusEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildSearchRow();
    void buildMenus();
    void connectList();
    void loadState();
    void remember(const QString &key, const QVariant &value);
    void saveState();

    // Puts the chosen game's snapshot, or the placeholder, into the picture.
    void showSnapshot();
    // Decodes a PNG file into the picture; false when it cannot be read or
    // decoded, and the picture is then left as it was.
    bool showPicture(const QString &path);
    void showSnapshotsToggled();

    // The picture and details tabs, and the extras folder's part in them.
    void buildPictureArea();
    // Offers the picture kinds the chosen machine has.
    void updatePictureKinds();
    QString pictureKind() const;
    // The chosen machine's picture of this kind from the extras folder.
    bool showExtrasPicture(const QString &kind);
    void showDetails();
    void showLinkedMachine(const QUrl &link);
    void setExtrasStatus(const QString &line);
    void extrasFolderChanged();

    void catalogueChanged();
    void catalogueShown();
    void filtersChanged();
    void updateFilterAvailability();
    // Shows the ROMs and Category columns as wanted; the title's column gives
    // them their room.
    void updateColumns();
    // Offers catver.ini's categories in the Category menu, this one checked
    // ("All categories" when it is not among them).
    void rebuildCategoryMenu(const QString &chosen);
    // The extras folder changed: its categories replace the old ones.
    void categoriesChanged();
    void categoryColumnToggled(bool shown);
    // Runs a change of what the list shows, then brings the chosen game's
    // row back under the highlight, or, when it is hidden, disables Let's Play.
    void reshow(const std::function<void()> &change);
    void updateCount();
    void restoreLastGame();
    void applyGrowth(QSize growth);

    Session &m_session;
    QMdiArea *m_workspace;
    GameListModel *m_model;
    GameListProxy *m_proxy;

    QLabel *m_background;
    QPushButton *m_playButton;
    QLineEdit *m_snapshotPath;
    QLabel *m_countLabel;
    QTreeView *m_gameList;
    QCheckBox *m_showSnapshots;
    QLabel *m_totalLabel;
    QPushButton *m_closeButton;
    QLabel *m_snapshot;
    QTabWidget *m_pictureTabs;
    QComboBox *m_pictureKind;
    QTextBrowser *m_details;
    QLabel *m_extrasStatus;
    bool m_detailsStale = true;
    QLabel *m_changedNote;
    QLineEdit *m_searchBox;
    QToolButton *m_filtersButton;
    QPushButton *m_recentButton;
    QPushButton *m_checkRomsButton;
    QMenu *m_filtersMenu;
    QAction *m_availableOnly;
    QAction *m_hideClones;
    QAction *m_workingOnly;
    QAction *m_hideBios;
    QAction *m_favouritesOnly;
    QAction *m_withSoftware;
    // The check-box filters above, each remembered under its own key.
    QList<QAction *> m_filterActions;
    QMenu *m_categoryMenu;
    QActionGroup *m_categoryGroup = nullptr;
    // The Category menu waits for its first showing unless a category is chosen.
    bool m_categoriesStale = true;
    QAction *m_categoryColumnAction;
    QMenu *m_listMenu;
    QAction *m_playAction;
    QAction *m_favouriteAction;
    QAction *m_recentAction;
    QAction *m_findAction;

    QPointer<RecentGamesDialog> m_recent;
    QPointer<LoadingNotice> m_loading;
    // Set while the list is refiltered or re-sorted: the highlight moves
    // then without a person moving it.
    bool m_quiet = false;
    bool m_cataloguePending = false;
    QHash<QWidget *, QRect> m_baseGeometry;
    QHash<QString, QVariant> m_unsaved;
    QTimer m_saveTimer;
};
