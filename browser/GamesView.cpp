/*
 * Ties the search box, filters, sorting, favourites and recent games to the one list of the Games
 * window, and keeps highlight, play button and counter in step. Changes to the rows shown or their
 * order run inside reshow(), which mutes the selection handler through m_quiet and then puts the
 * highlight back on AppState::SelectedIndex. Choices made in the list go through selectEntry().
 * Values to keep gather in m_unsaved until a timer or the destructor writes them. An entry is a
 * table number counted from 1, with 0 for none, while a row is a position in the proxy.
 */
#include "browser/GamesView.h"

#include "app/AppState.h"
#include "app/Layout.h"
#include "app/MDIForm1.h"
#include "app/Module1.h"
#include "app/ViewState.h"
#include "browser/GameListProxy.h"
#include "browser/Games.h"
#include "browser/PlayHistory.h"
#include "browser/RecentGames.h"
#include "browser/RomCheckRun.h"
#include "catalogue/GameListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

// Names in the saved view state, beside one "filters/" name per filter. After a renaming, the
// value saved under the old name is no longer read.
const QString LastGameKey = QStringLiteral("list/lastGame");
const QString SortColumnKey = QStringLiteral("list/sortColumn");
const QString SortOrderKey = QStringLiteral("list/sortOrder");

// The window's outer size in the classic layout; it only ever grows from it.
QSize baseSize()
{
    return Layout::size(12000, 8600);
}

// The main window's client area at its classic size: the layout grows by
// what the area has beyond it.
QSize baseArea()
{
    return Layout::size(11055, 8685);
}

} // namespace

// The order of the steps counts: buildMenus() hangs its menu on a button from buildSearchRow(),
// connectList() needs the selection model the list got with its proxy, and loadState() ticks the
// actions of the menu.
GamesView::GamesView(Games *games)
    : QObject(games), m_games(games), m_proxy(games->proxy())
{
    setObjectName(QStringLiteral("GamesView"));
    buildSearchRow();
    buildMenus();
    connectList();

    // The counter's classic box only holds a number; "3098 of 39000" needs more.
    Layout::place(games->lblCount, 8167, 4800, 2400, 360);

    // The positions every later resize starts from, so they are taken after all controls are
    // placed and before any growth. A control added to the window after this is not moved by
    // applyGrowth().
    for (QWidget *widget : games->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!widget->isWindow()) // not the menus
            m_baseGeometry.insert(widget, widget->geometry());
    }

    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(1000);
    connect(&m_saveTimer, &QTimer::timeout, this, &GamesView::saveState);

    // The loader fills the list and then sets the counter; the view follows
    // once it is done.
    auto later = [this] {
        if (m_cataloguePending)
            return;
        m_cataloguePending = true;
        // Queued, so it runs only once control is back in the event loop; until then
        // m_cataloguePending folds further inserts and resets into this one call. If the view is
        // destroyed first, the call is dropped.
        QMetaObject::invokeMethod(this, [this] { catalogueChanged(); }, Qt::QueuedConnection);
    };
    connect(games->model(), &QAbstractItemModel::rowsInserted, this, later);
    connect(games->model(), &QAbstractItemModel::modelReset, this, later);

    MDIForm1::instance()->mdiArea()->viewport()->installEventFilter(this);
    loadState();
}

// Writes what the timer had not got to yet. This must not touch the controls: they are children of
// the same window and may already be gone.
GamesView::~GamesView()
{
    saveState();
}

// The row takes 405 units from the top of the list: it moves from 120 to 525 and shrinks from 3735
// to 3330. Its bottom edge stays at 3855, so nothing below has to move.
void GamesView::buildSearchRow()
{
    Games *g = m_games;
    txtSearch = new QLineEdit(g);
    txtSearch->setObjectName(QStringLiteral("txtSearch"));
    txtSearch->setAccessibleName(QStringLiteral("Search"));
    txtSearch->setPlaceholderText(QStringLiteral("Search title, name, maker, year (Ctrl+F)"));
    txtSearch->setClearButtonEnabled(true);
    Layout::place(txtSearch, 120, 120, 5655, 345);
    txtSearch->installEventFilter(this);

    cmdFilters = new QToolButton(g);
    cmdFilters->setObjectName(QStringLiteral("cmdFilters"));
    cmdFilters->setText(QStringLiteral("Filters"));
    cmdFilters->setAccessibleName(QStringLiteral("Filters"));
    cmdFilters->setPopupMode(QToolButton::InstantPopup);
    Layout::place(cmdFilters, 5865, 105, 1365, 375);

    cmdRecent = new QPushButton(QStringLiteral("Recent"), g);
    cmdRecent->setObjectName(QStringLiteral("cmdRecent"));
    cmdRecent->setAccessibleName(QStringLiteral("Recently played"));
    cmdRecent->setAutoDefault(false);
    Layout::place(cmdRecent, 7320, 105, 1425, 375);

    cmdCheckRoms = new QPushButton(QStringLiteral("Check ROMs"), g);
    cmdCheckRoms->setObjectName(QStringLiteral("cmdCheckRoms"));
    cmdCheckRoms->setAccessibleName(QStringLiteral("Check ROMs"));
    cmdCheckRoms->setAutoDefault(false);
    // Ends at 8835 + 1740 = 10575, level with the list's right edge at 120 + 10455.
    Layout::place(cmdCheckRoms, 8835, 105, 1740, 375);

    // The list gives up the search row's height.
    Layout::place(g->lstRoms, 120, 525, 10455, 3330);
    // The ROMs column only shows with a list that can be checked.
    g->lstRoms->setColumnHidden(int(GameListModel::Column::Roms), true);

    // Threads the new controls into the chain Games set up: the search box comes before the list,
    // and the three buttons between the list and the snapshot check box.
    QWidget::setTabOrder(g->Text1, txtSearch);
    QWidget::setTabOrder(txtSearch, g->lstRoms);
    QWidget::setTabOrder(g->lstRoms, cmdFilters);
    QWidget::setTabOrder(cmdFilters, cmdRecent);
    QWidget::setTabOrder(cmdRecent, cmdCheckRoms);
    QWidget::setTabOrder(cmdCheckRoms, g->chmPics);

    // The signal is handled before the call that changed the text returns. playEntry() depends on
    // that when it clears the box and looks for the row again at once.
    connect(txtSearch, &QLineEdit::textChanged, this,
            [this](const QString &text) { reshow([&] { m_proxy->setSearch(text); }); });
    connect(cmdRecent, &QPushButton::clicked, this, [this] { showRecent(); });
    connect(cmdCheckRoms, &QPushButton::clicked, this,
            [] { Module1::Guarded([] { RomCheckRun::instance()->start(); }); });
}

void GamesView::buildMenus()
{
    Games *g = m_games;
    mnuFilters = new QMenu(QStringLiteral("Filters"), g);
    mnuFilters->setObjectName(QStringLiteral("mnuFilters"));
    // The object name is also the settings key, such as "filters/mnuWorking", so renaming an
    // action loses its saved tick.
    auto addFilter = [this](const char *name, const QString &caption) {
        QAction *action = mnuFilters->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, &GamesView::filtersChanged);
        return action;
    };
    mnuAvailable = addFilter("mnuAvailable", QStringLiteral("Available only"));
    mnuHideClones = addFilter("mnuHideClones", QStringLiteral("Hide clones"));
    mnuWorking = addFilter("mnuWorking", QStringLiteral("Working only"));
    mnuHideBios = addFilter("mnuHideBios", QStringLiteral("Hide BIOS and mechanical"));
    mnuFavouritesOnly = addFilter("mnuFavouritesOnly", QStringLiteral("Favourites"));
    cmdFilters->setMenu(mnuFilters);

    auto addCommand = [this, g](const char *name, const QString &caption, const QKeySequence &key) {
        QAction *action = new QAction(caption, g);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // Active wherever the focus is inside the Games window, and only there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut of this kind answers only in widgets that own the action. Being in the pop-up
        // menu alone would not make it work while the focus is in the window.
        g->addAction(action);
        return action;
    };
    mnuPlay = addCommand("mnuPlay", QStringLiteral("Play"), {});
    mnuFavourite = addCommand("mnuFavourite", QStringLiteral("Favourite"), QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuFavourite->setCheckable(true);
    mnuRecent = addCommand("mnuRecent", QStringLiteral("Recently played..."), QKeySequence(Qt::CTRL | Qt::Key_R));
    mnuFind = addCommand("mnuFind", QStringLiteral("Search"), QKeySequence::Find);
    connect(mnuPlay, &QAction::triggered, this, [this] { playRow(m_games->lstRoms->currentIndex()); });
    // triggered, not toggled: the check mark follows the selected game, and
    // only a person's choice changes a favourite.
    connect(mnuFavourite, &QAction::triggered, this, [this] { toggleFavourite(); });
    connect(mnuRecent, &QAction::triggered, this, [this] { showRecent(); });
    connect(mnuFind, &QAction::triggered, this, [this] {
        txtSearch->setFocus(Qt::ShortcutFocusReason);
        txtSearch->selectAll();
    });

    mnuList = new QMenu(g);
    mnuList->setObjectName(QStringLiteral("mnuList"));
    mnuList->addAction(mnuPlay);
    mnuList->addAction(mnuFavourite);
    mnuList->addSeparator();
    mnuList->addAction(mnuRecent);
    g->lstRoms->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(g->lstRoms, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Brought up to date each time the menu opens, since no handler here follows the current
        // row for it.
        mnuPlay->setEnabled(m_games->lstRoms->currentIndex().isValid());
        // A scroll area reports this position relative to its viewport, not its frame, so it is
        // mapped from there.
        mnuList->popup(m_games->lstRoms->viewport()->mapToGlobal(at));
    });
}

void GamesView::connectList()
{
    QTreeView *list = m_games->lstRoms;
    list->installEventFilter(this);
    // Arrow keys, Page Up/Down, typed first letters and clicks all move the
    // current row; the game it shows is the one Let's Play starts.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // While m_quiet is set the highlight is only being moved to fit the selection;
                // taking that for a choice would select and remember a game nobody picked. An
                // invalid index means the highlight was cleared, which leaves the selection alone.
                if (!m_quiet && current.isValid())
                    selectEntry(m_proxy->entryAt(current));
            });
    // A click on the row that is already current selects it again (after a
    // step that called the selection for another game).
    connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const int entry = m_proxy->entryAt(index);
        if (entry != AppState::SelectedIndex || !m_games->cmdRun->isEnabled())
            selectEntry(entry);
    });
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { playRow(index); });

    QHeaderView *header = list->header();
    // With the view's own sorting off, the header would not report clicks without this.
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // A first click on a column sorts it ascending, a second descending, a third ascending
        // again. No click leads back to table order.
        const bool again = m_proxy->sortColumn() == column && m_proxy->sortOrder() == Qt::AscendingOrder;
        sortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

// Passes on the table entry, not the position on screen: with the list sorted, the top row may
// well be entry 500. Zero, which entryAt() gives for an index it cannot place, is ignored.
void GamesView::selectEntry(int entry)
{
    if (entry <= 0)
        return;
    Module1::Guarded([&] { m_games->lstRoms_ItemClick(entry); });
    if (entry <= AppState::GameTable.count()) {
        // The name is kept rather than the number, because another catalogue can give the same
        // number to a different game.
        const QString name = AppState::GameTable.gameName(entry);
        remember(LastGameKey, name);
        mnuFavourite->setChecked(PlayHistory::instance().isFavourite(name));
    }
}

// Takes a proxy index of any column. cmdRun_Click() is not told which game to start, so the
// selection has to be right before it is called.
void GamesView::playRow(const QModelIndex &row)
{
    const int entry = m_proxy->entryAt(row);
    if (entry <= 0)
        return;
    if (m_games->lstRoms->currentIndex().row() != row.row())
        m_games->lstRoms->setCurrentIndex(row); // selects it
    // Moving the current row has normally selected the game by now. This covers a row that was
    // current already while another game was selected or the button was off.
    if (entry != AppState::SelectedIndex || !m_games->cmdRun->isEnabled())
        selectEntry(entry);
    Module1::Guarded([this] { m_games->cmdRun_Click(); });
}

// Starts a game by its table number, whether or not the list shows it. A search that may be hiding
// it is given up, but filters are left as they are.
void GamesView::playEntry(int entry)
{
    if (entry <= 0 || entry > AppState::GameTable.count())
        return;
    QModelIndex row = m_proxy->indexOfEntry(entry);
    if (!row.isValid() && !m_proxy->search().isEmpty()) {
        // Refilters the proxy through the textChanged handler before returning, so the second
        // lookup sees the full list, less what the filters hide.
        txtSearch->clear();
        row = m_proxy->indexOfEntry(entry);
    }
    if (row.isValid()) {
        m_games->lstRoms->scrollTo(row);
        playRow(row);
        return;
    }
    // Hidden by a filter: it starts all the same, and no other row stays highlighted.
    m_quiet = true;
    m_games->lstRoms->selectionModel()->clear();
    m_quiet = false;
    selectEntry(entry);
    Module1::Guarded([this] { m_games->cmdRun_Click(); });
}

// Works from AppState::SelectedIndex, so it has to be called while the started game is still the
// selected one. The recent window is refreshed only if it has been made.
void GamesView::gameStarted()
{
    if (AppState::SelectedIndex <= 0 || AppState::SelectedIndex > AppState::GameTable.count())
        return;
    PlayHistory::instance().recordPlay(AppState::GameTable.gameName(AppState::SelectedIndex));
    if (m_recent)
        m_recent->refresh();
}

// Acts on the selected game rather than the highlighted row, so it also works for a game that a
// search or filter hides.
void GamesView::toggleFavourite()
{
    const int entry = AppState::SelectedIndex;
    if (entry <= 0 || entry > AppState::GameTable.count()) {
        // Triggering a checkable action has already flipped its tick; with no game to apply it to,
        // the tick is taken back.
        mnuFavourite->setChecked(false);
        return;
    }
    PlayHistory &history = PlayHistory::instance();
    const QString name = AppState::GameTable.gameName(entry);
    history.setFavourite(name, !history.isFavourite(name));
    mnuFavourite->setChecked(history.isFavourite(name));
    // With the favourites filter on, removing a favourite takes its row out of the list, so the
    // highlight, button and counter have to follow.
    reshow([&] { m_proxy->favouriteChanged(entry); });
}

// One window is made at the first use and kept; raising and activating it brings it forward when
// it is already open behind others.
void GamesView::showRecent()
{
    if (!m_recent)
        m_recent = new RecentGames(this, m_games);
    m_recent->refresh();
    m_recent->show();
    m_recent->raise();
    m_recent->activateWindow();
}

RecentGames *GamesView::recentWindow() const
{
    return m_recent;
}

// A column outside the model, such as a saved number that no longer fits, becomes -1, which puts
// the proxy back into table order and hides the indicator.
void GamesView::sortBy(int column, Qt::SortOrder order)
{
    QHeaderView *header = m_games->lstRoms->header();
    if (column < 0 || column >= m_proxy->columnCount()) {
        column = -1;
        order = Qt::AscendingOrder;
    }
    reshow([&] { m_proxy->sort(column, order); });
    header->setSortIndicatorShown(column >= 0);
    // Only draws the arrow. The rows are sorted already, and the view does not sort on this
    // because its own sorting is off.
    header->setSortIndicator(column, order);
    remember(SortColumnKey, column);
    remember(SortOrderKey, order == Qt::DescendingOrder ? 1 : 0);
}

// Runs for every tick and once from loadState(). It reads all the actions each time, so the
// options always match the whole menu.
void GamesView::filtersChanged()
{
    GameFilter::Options options;
    options.availableOnly = mnuAvailable->isChecked();
    options.hideClones = mnuHideClones->isChecked();
    options.workingOnly = mnuWorking->isChecked();
    options.hideBiosAndMechanical = mnuHideBios->isChecked();
    options.favouritesOnly = mnuFavouritesOnly->isChecked();
    for (QAction *action : mnuFilters->actions())
        remember(QStringLiteral("filters/") + action->objectName(), action->isChecked());
    // Spares a full refilter, and with it a listing of the ROM folder, when nothing differs. The
    // ticks are remembered before this, so returning here loses none.
    if (options == m_proxy->options())
        return;
    reshow([&] { m_proxy->setOptions(options); });
}

void GamesView::updateFilterAvailability()
{
    // Without today's emulator's catalogue there is no machine data to filter
    // on; the choices stay visible, and remembered, but cannot be made.
    for (QAction *action : {mnuHideClones, mnuWorking, mnuHideBios})
        action->setEnabled(AppState::CatalogueIsCurrent);
    // Only today's emulator checks ROM sets; the command stays in sight.
    const bool checkable = RomCheckRun::available();
    cmdCheckRoms->setEnabled(checkable);
    if (MDIForm1 *main = MDIForm1::existing())
        main->mnuCheckRoms->setEnabled(checkable);
    // The ROMs column, as wide as its longest word, takes its room from the
    // title's, so that all four fit the list's classic width.
    QTreeView *list = m_games->lstRoms;
    const int roms = int(GameListModel::Column::Roms);
    // True when the column is hidden but wanted, or shown but not wanted. Otherwise the widths are
    // left alone, so columns a person has resized stay as they are.
    if (list->isColumnHidden(roms) == checkable) {
        const int width = list->fontMetrics().horizontalAdvance(QStringLiteral("incomplete")) + Layout::px(240);
        list->setColumnHidden(roms, !checkable);
        if (checkable)
            list->setColumnWidth(roms, width);
        list->setColumnWidth(0, Layout::px(6612) - (checkable ? width : 0));
    }
}

// Applies a change to the proxy and then looks the selected game up again, as its row may have
// moved or gone. The selection itself never changes here: a search that hides the game clears the
// highlight and turns the play button off, and emptying the search brings both back.
template <typename Change>
void GamesView::reshow(Change change)
{
    const int selected = AppState::SelectedIndex;
    QTreeView *list = m_games->lstRoms;
    // Set before the change, which can itself move or drop the current row. It is a plain flag,
    // not a counter, so the change must not call reshow() in turn: the inner call would end the
    // silence early.
    m_quiet = true;
    change();
    const QModelIndex row = selected > 0 ? m_proxy->indexOfEntry(selected) : QModelIndex();
    if (row.isValid()) {
        if (list->currentIndex().row() != row.row() || !list->selectionModel()->isRowSelected(row.row()))
            list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
        list->scrollTo(row);
    } else {
        list->selectionModel()->clear();
    }
    m_quiet = false;
    // With no game selected yet the button is left as it is, instead of being turned on or off by
    // a search.
    if (selected > 0)
        m_games->cmdRun->setEnabled(row.isValid());
    updateCount();
}

// Shows both numbers whenever a search or filter is on, even if it hides nothing, as in "500 of
// 500". An empty, unfiltered list leaves the text that is there.
void GamesView::updateCount()
{
    const int total = m_games->model()->rowCount();
    if (m_proxy->isFiltering())
        m_games->lblCount->setText(QStringLiteral("%1 of %2").arg(m_proxy->rowCount()).arg(total));
    else if (total > 0)
        m_games->lblCount->setText(u' ' + QString::number(total));
}

void GamesView::catalogueChanged()
{
    // Cleared first, so that a change to the model during the steps below queues another run.
    m_cataloguePending = false;
    updateFilterAvailability();
    // The proxy filtered the new rows as they came in, with the catalogue's
    // ROM sets and machine data. They are other games than the old ones of the
    // same number, so the highlight goes back to the last game by its name,
    // or nowhere.
    m_quiet = true;
    m_games->lstRoms->selectionModel()->clear();
    m_quiet = false;
    updateCount();
    restoreLastGame();
    // Nothing highlighted, nothing to start: the old selection may name a
    // game this catalogue does not have.
    if (!m_games->lstRoms->currentIndex().isValid() && AppState::SelectedIndex > 0)
        m_games->cmdRun->setEnabled(false);
}

// Finds the game by name and stops at the first match. If a search or filter hides it, nothing is
// highlighted and the selection is left as it was.
void GamesView::restoreLastGame()
{
    const QString name = ViewState::open()->value(LastGameKey).toString();
    // The latest choice may still be waiting for the save timer, so it goes before the one in the
    // file.
    const QString pending = m_unsaved.value(LastGameKey).toString();
    const QString wanted = pending.isEmpty() ? name : pending;
    if (wanted.isEmpty())
        return;
    const int count = AppState::GameTable.count();
    for (int entry = 1; entry <= count; ++entry) {
        if (AppState::GameTable.gameName(entry) != wanted)
            continue;
        const QModelIndex row = m_proxy->indexOfEntry(entry);
        if (!row.isValid())
            return;
        m_games->lstRoms->setCurrentIndex(row); // selects it
        // Needed when the call above did not move the current row and so sent no signal.
        if (AppState::SelectedIndex != entry)
            selectEntry(entry);
        m_games->lstRoms->scrollTo(row, QAbstractItemView::PositionAtCenter);
        return;
    }
}

void GamesView::loadState()
{
    const std::unique_ptr<QSettings> state = ViewState::open();
    for (QAction *action : mnuFilters->actions()) {
        // Without this each tick would run filtersChanged() with the later ones not loaded yet,
        // refiltering the list several times over. One call after the loop does it for all.
        const QSignalBlocker quiet(action);
        action->setChecked(state->value(QStringLiteral("filters/") + action->objectName(), false).toBool());
    }
    updateFilterAvailability();
    filtersChanged();
    const int column = state->value(SortColumnKey, -1).toInt();
    if (column >= 0)
        sortBy(column, state->value(SortOrderKey, 0).toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The calls above remembered the values just read. The timer they started may still fire, but
    // saveState() then finds nothing to write.
    m_unsaved.clear(); // nothing has changed yet
}

// A later value replaces an earlier one under the same key, and each call starts the second
// afresh. Passing 50 rows with a held key leaves one name to write, a second after the last.
void GamesView::remember(const QString &key, const QVariant &value)
{
    // Gathered and written together: holding an arrow key down must not
    // write the file for every row it passes.
    m_unsaved.insert(key, value);
    m_saveTimer.start();
}

void GamesView::saveState()
{
    m_saveTimer.stop();
    if (m_unsaved.isEmpty())
        return;
    // Opened only when there is something to write; the settings reach the file at the latest when
    // this object is destroyed on return.
    const std::unique_ptr<QSettings> state = ViewState::openForWriting();
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it)
        state->setValue(it.key(), it.value());
    m_unsaved.clear();
}

// Watches the list, the search box and the viewport of the main window's area. Returning true
// keeps a key from the control, so Enter in the list starts the game and nothing else.
bool GamesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The Enter key of the number pad carries KeypadModifier and is let through; with Ctrl,
        // Shift or Alt held the key goes on to the list as usual.
        if (watched == m_games->lstRoms && enter && !(key->modifiers() & ~Qt::KeypadModifier)) {
            playRow(m_games->lstRoms->currentIndex());
            return true;
        }
        if (watched == txtSearch) {
            if (key->key() == Qt::Key_Escape) {
                txtSearch->clear();
                return true;
            }
            if (key->key() == Qt::Key_Down || enter) {
                // On to the list, to the first game found when none is highlighted.
                QTreeView *list = m_games->lstRoms;
                list->setFocus(Qt::TabFocusReason);
                // A game still highlighted after the search keeps its place. Otherwise the first
                // match becomes current, which also selects it, so a second Enter starts it.
                if (!list->currentIndex().isValid() && m_proxy->rowCount() > 0)
                    list->setCurrentIndex(m_proxy->index(0, 0));
                return true;
            }
        }
    }
    // With the list and the search box ruled out, the resize is that of the main window's area.
    if (event->type() == QEvent::Resize && watched != m_games->lstRoms && watched != txtSearch) {
        const QMdiSubWindow *sub = m_games->subWindow();
        if (sub && sub->isVisible())
            fitToArea();
    }
    return QObject::eventFilter(watched, event);
}

// Width and height are treated apart. For an area of 13055 by 8685 in layout units the window
// takes exactly that size, and the growth is 2000 by 0. At the classic 11055 by 8685 it stays
// 12000 wide and nothing grows.
void GamesView::fitToArea()
{
    QMdiSubWindow *sub = m_games->subWindow();
    if (!sub)
        return;
    const QSize area = MDIForm1::instance()->mdiArea()->viewport()->size();
    sub->setFixedSize(baseSize().expandedTo(area));
    // A smaller area would give a negative growth; held at zero, the controls keep their classic
    // places and the window reaches past the area instead.
    applyGrowth((area - baseArea()).expandedTo(QSize(0, 0)));
}

// Works from the stored positions, never the current ones, so repeated resizes do not add up and
// zero growth restores the classic layout. A growth of 200 by 100 makes the list 200 wider and 100
// taller, widens the search box by 200, moves its buttons 200 right, and moves the play button by
// both.
void GamesView::applyGrowth(QSize growth)
{
    const int dx = growth.width();
    const int dy = growth.height();
    Games *g = m_games;
    // The keys are plain pointers, so a control deleted while the window lives would have to be
    // taken out of the map too.
    for (auto it = m_baseGeometry.cbegin(); it != m_baseGeometry.cend(); ++it) {
        QWidget *widget = it.key();
        QRect rect = it.value();
        if (widget == g->lstRoms || widget == g->BackImage) {
            rect.setSize(rect.size() + QSize(dx, dy)); // the list takes the room
        } else if (widget == txtSearch) {
            rect.setWidth(rect.width() + dx);
        } else if (widget == cmdFilters || widget == cmdRecent || widget == cmdCheckRoms) {
            rect.translate(dx, 0);
        } else if (widget == g->cmdRun || widget == g->cmdQuit || widget == g->lblTotal || widget == g->lblCount) {
            rect.translate(dx, dy);
        } else {
            rect.translate(0, dy); // the snapshot keeps its size, so its shape
        }
        widget->setGeometry(rect);
    }
}
