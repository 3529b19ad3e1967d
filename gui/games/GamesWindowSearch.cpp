// The Games window's list: searching, filtering and sorting it, and how it
// was left (view.ini).
#include "gui/games/GamesWindow.h"

#include "core/Session.h"
#include "core/settings/PlayHistory.h"
#include "core/settings/ViewState.h"
#include "gui/Layout.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"

#include <QAction>
#include <QActionGroup>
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

#include <algorithm>

namespace {

const QString LastGameKey = QStringLiteral("list/lastGame");
const QString SortColumnKey = QStringLiteral("list/sortColumn");
const QString SortOrderKey = QStringLiteral("list/sortOrder");
const QString CategoryKey = QStringLiteral("filters/category");
const QString CategoryColumnKey = QStringLiteral("list/categoryColumn");

// A catver.ini may name any number of categories; the menu offers this many
// (real files name a few hundred) and says how many more there are.
constexpr int MaxCategoriesOffered = 1000;
// Categories can be 200 characters long; the menu shows the start of them.
constexpr int CategoryCaptionLength = 60;

QString categoryCaption(const QString &category)
{
    QString caption = category.size() > CategoryCaptionLength
                          ? category.first(CategoryCaptionLength - 1) + QChar(0x2026)
                          : category;
    // An ampersand is a mnemonic in a menu unless doubled.
    return caption.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void GamesWindow::buildSearchRow()
{
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setAccessibleName(QStringLiteral("Search"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search title, name, maker, year (Ctrl+F)"));
    m_searchBox->setClearButtonEnabled(true);
    Layout::place(m_searchBox, 120, 120, 5655, 345);
    m_searchBox->installEventFilter(this);

    m_filtersButton = new QToolButton(this);
    m_filtersButton->setObjectName(QStringLiteral("filtersButton"));
    m_filtersButton->setText(QStringLiteral("Filters"));
    m_filtersButton->setAccessibleName(QStringLiteral("Filters"));
    m_filtersButton->setPopupMode(QToolButton::InstantPopup);
    Layout::place(m_filtersButton, 5865, 105, 1365, 375);

    m_recentButton = new QPushButton(QStringLiteral("Recent"), this);
    m_recentButton->setObjectName(QStringLiteral("recentButton"));
    m_recentButton->setAccessibleName(QStringLiteral("Recently played"));
    m_recentButton->setAutoDefault(false);
    Layout::place(m_recentButton, 7320, 105, 1425, 375);

    m_checkRomsButton = new QPushButton(QStringLiteral("Check ROMs"), this);
    m_checkRomsButton->setObjectName(QStringLiteral("checkRomsButton"));
    m_checkRomsButton->setAccessibleName(QStringLiteral("Check ROMs"));
    m_checkRomsButton->setAutoDefault(false);
    Layout::place(m_checkRomsButton, 8835, 105, 1740, 375);

    // The list gives up the search row's height.
    Layout::place(m_gameList, 120, 525, 10455, 3330);
    // The ROMs column only shows with a list that can be checked.
    m_gameList->setColumnHidden(int(GameListModel::Column::Roms), true);
    // The Category column only shows when asked for.
    m_gameList->setColumnHidden(int(GameListModel::Column::Category), true);

    QWidget::setTabOrder(m_snapshotPath, m_searchBox);
    QWidget::setTabOrder(m_searchBox, m_gameList);
    QWidget::setTabOrder(m_gameList, m_filtersButton);
    QWidget::setTabOrder(m_filtersButton, m_recentButton);
    QWidget::setTabOrder(m_recentButton, m_checkRomsButton);
    QWidget::setTabOrder(m_checkRomsButton, m_showSnapshots);

    connect(m_searchBox, &QLineEdit::textChanged, this, [this](const QString &text) {
        const int column = m_proxy->sortColumn();
        reshow([&] { m_proxy->setSearch(text); });
        // A search begun or cleared orders by match or by title, not by the column.
        if (m_proxy->sortColumn() != column) {
            m_gameList->header()->setSortIndicatorShown(false);
            m_gameList->header()->setSortIndicator(-1, Qt::AscendingOrder);
            remember(SortColumnKey, -1);
            remember(SortOrderKey, 0);
        }
    });
    connect(m_recentButton, &QPushButton::clicked, this, [this] { showRecentGames(); });
    connect(m_checkRomsButton, &QPushButton::clicked, this, &GamesWindow::checkRomsRequested);
}

void GamesWindow::buildMenus()
{
    m_filtersMenu = new QMenu(QStringLiteral("Filters"), this);
    m_filtersMenu->setObjectName(QStringLiteral("filtersMenu"));
    // Each filter is remembered in view.ini under its own key.
    auto addFilter = [this](const char *name, const char *key, const QString &caption) {
        QAction *action = m_filtersMenu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setData(QStringLiteral("filters/") + QLatin1String(key));
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, &GamesWindow::filtersChanged);
        m_filterActions.append(action);
        return action;
    };
    m_availableOnly = addFilter("availableOnlyAction", "mnuAvailable", QStringLiteral("Available only"));
    m_hideClones = addFilter("hideClonesAction", "mnuHideClones", QStringLiteral("Hide clones"));
    m_workingOnly = addFilter("workingOnlyAction", "mnuWorking", QStringLiteral("Working only"));
    m_hideBios = addFilter("hideBiosAction", "mnuHideBios", QStringLiteral("Hide BIOS and mechanical"));
    m_favouritesOnly = addFilter("favouritesOnlyAction", "mnuFavouritesOnly", QStringLiteral("Favourites"));
    m_withSoftware = addFilter("withSoftwareAction", "mnuWithSoftware", QStringLiteral("Systems with software"));

    // Offered when the extras folder has a catver.ini that names categories.
    m_categoryMenu = m_filtersMenu->addMenu(QStringLiteral("Category"));
    m_categoryMenu->setObjectName(QStringLiteral("categoryMenu"));
    m_categoryMenu->menuAction()->setObjectName(QStringLiteral("categoryMenuAction"));
    m_categoryMenu->menuAction()->setVisible(false);
    // Reading catver.ini waits until a person looks.
    connect(m_filtersMenu, &QMenu::aboutToShow, this, [this] {
        if (m_categoriesStale)
            rebuildCategoryMenu(m_proxy->options().category);
    });
    connect(&m_session, &Session::extrasFolderChanged, this, &GamesWindow::categoriesChanged);

    m_filtersMenu->addSeparator();
    m_categoryColumnAction = m_filtersMenu->addAction(QStringLiteral("Show Category Column"));
    m_categoryColumnAction->setObjectName(QStringLiteral("categoryColumnAction"));
    m_categoryColumnAction->setCheckable(true);
    connect(m_categoryColumnAction, &QAction::toggled, this, &GamesWindow::categoryColumnToggled);
    m_filtersButton->setMenu(m_filtersMenu);

    auto addCommand = [this](const char *name, const QString &caption, const QKeySequence &key) {
        QAction *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        // Active wherever the focus is inside the Games window, and only there.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        return action;
    };
    m_playAction = addCommand("playAction", QStringLiteral("Play"), {});
    m_favouriteAction = addCommand("favouriteAction", QStringLiteral("Favourite"), QKeySequence(Qt::CTRL | Qt::Key_D));
    m_favouriteAction->setCheckable(true);
    m_recentAction = addCommand("recentAction", QStringLiteral("Recently played..."), QKeySequence(Qt::CTRL | Qt::Key_R));
    m_findAction = addCommand("findAction", QStringLiteral("Search"), QKeySequence::Find);
    connect(m_playAction, &QAction::triggered, this, [this] { playRow(m_gameList->currentIndex()); });
    // triggered, not toggled: the check mark follows the selected game, and
    // only a person's choice changes a favourite.
    connect(m_favouriteAction, &QAction::triggered, this, [this] { toggleFavourite(); });
    connect(m_recentAction, &QAction::triggered, this, [this] { showRecentGames(); });
    connect(m_findAction, &QAction::triggered, this, [this] {
        m_searchBox->setFocus(Qt::ShortcutFocusReason);
        m_searchBox->selectAll();
    });

    m_listMenu = new QMenu(this);
    m_listMenu->setObjectName(QStringLiteral("gameListMenu"));
    m_listMenu->addAction(m_playAction);
    m_listMenu->addAction(m_favouriteAction);
    m_listMenu->addSeparator();
    m_listMenu->addAction(m_recentAction);
    m_gameList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_gameList, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_playAction->setEnabled(m_gameList->currentIndex().isValid());
        m_listMenu->popup(m_gameList->viewport()->mapToGlobal(at));
    });
}

void GamesWindow::connectList()
{
    QTreeView *list = m_gameList;
    list->installEventFilter(this);
    // Arrow keys, Page Up/Down, typed first letters and clicks all move the
    // current row; the game it shows is the one Let's Play starts.
    connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_quiet && current.isValid())
                    selectEntry(m_proxy->entryAt(current));
            });
    // A click on the row that is already current selects it again (after a
    // step that called the selection for another game).
    connect(list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const int entry = m_proxy->entryAt(index);
        if (entry != m_session.selectedEntry() || !m_playButton->isEnabled())
            selectEntry(entry);
    });
    connect(list, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) { playRow(index); });

    QHeaderView *header = list->header();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        const bool again = m_proxy->sortColumn() == column && m_proxy->sortOrder() == Qt::AscendingOrder;
        sortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void GamesWindow::sortBy(int column, Qt::SortOrder order)
{
    QHeaderView *header = m_gameList->header();
    if (column < 0 || column >= m_proxy->columnCount()) {
        column = -1;
        order = Qt::AscendingOrder;
    }
    reshow([&] { m_proxy->sort(column, order); });
    header->setSortIndicatorShown(column >= 0);
    header->setSortIndicator(column, order);
    remember(SortColumnKey, column);
    remember(SortOrderKey, order == Qt::DescendingOrder ? 1 : 0);
}

void GamesWindow::filtersChanged()
{
    GameFilter::Options options;
    options.availableOnly = m_availableOnly->isChecked();
    options.hideClones = m_hideClones->isChecked();
    options.workingOnly = m_workingOnly->isChecked();
    options.hideBiosAndMechanical = m_hideBios->isChecked();
    options.favouritesOnly = m_favouritesOnly->isChecked();
    options.withSoftware = m_withSoftware->isChecked();
    const QAction *category = m_categoryGroup ? m_categoryGroup->checkedAction() : nullptr;
    options.category = category ? category->data().toString() : QString();
    for (QAction *action : m_filterActions)
        remember(action->data().toString(), action->isChecked());
    remember(CategoryKey, options.category);
    if (options == m_proxy->options())
        return;
    reshow([&] { m_proxy->setOptions(options); });
}

void GamesWindow::updateFilterAvailability()
{
    // Without today's emulator's catalogue there is no machine data to filter
    // on; the choices stay visible, and remembered, but cannot be made.
    for (QAction *action : {m_hideClones, m_workingOnly, m_hideBios, m_withSoftware})
        action->setEnabled(m_session.hasCurrentCatalogue());
    // Only today's emulator checks ROM sets; the command stays in sight.
    m_checkRomsButton->setEnabled(m_session.hasCurrentCatalogue());
    updateColumns();
}

void GamesWindow::updateColumns()
{
    QTreeView *list = m_gameList;
    const int roms = int(GameListModel::Column::Roms);
    const int category = int(GameListModel::Column::Category);
    const bool showRoms = m_session.hasCurrentCatalogue();
    const bool showCategory = m_categoryColumnAction->isChecked();
    if (list->isColumnHidden(roms) == !showRoms && list->isColumnHidden(category) == !showCategory)
        return;
    // The ROMs column, as wide as its longest word, and the Category column
    // take their room from the title's, so that all fit the list's classic width.
    const int romsWidth = list->fontMetrics().horizontalAdvance(QStringLiteral("incomplete")) + Layout::px(240);
    const int categoryWidth = Layout::px(2250);
    list->setColumnHidden(roms, !showRoms);
    if (showRoms)
        list->setColumnWidth(roms, romsWidth);
    list->setColumnHidden(category, !showCategory);
    if (showCategory)
        list->setColumnWidth(category, categoryWidth);
    list->setColumnWidth(0, Layout::px(6612) - (showRoms ? romsWidth : 0) - (showCategory ? categoryWidth : 0));
}

void GamesWindow::categoryColumnToggled(bool shown)
{
    updateColumns();
    remember(CategoryColumnKey, shown);
    // Rows ordered by a column out of sight would look unordered.
    if (!shown && m_proxy->sortColumn() == int(GameListModel::Column::Category))
        sortBy(-1, Qt::AscendingOrder);
}

void GamesWindow::rebuildCategoryMenu(const QString &chosen)
{
    m_categoriesStale = false;
    const QStringList &all = m_proxy->categories();
    m_categoryMenu->clear();
    delete m_categoryGroup;
    m_categoryGroup = new QActionGroup(m_categoryMenu);
    m_categoryGroup->setExclusive(true);
    connect(m_categoryGroup, &QActionGroup::triggered, this, &GamesWindow::filtersChanged);
    auto offer = [this](const QString &caption, const QString &category) {
        QAction *action = m_categoryMenu->addAction(caption);
        action->setCheckable(true);
        action->setData(category);
        m_categoryGroup->addAction(action);
        return action;
    };
    QAction *checked = offer(QStringLiteral("All categories"), QString());
    m_categoryMenu->addSeparator();
    const qsizetype offered = std::min<qsizetype>(all.size(), MaxCategoriesOffered);
    for (qsizetype i = 0; i < offered; ++i) {
        QAction *action = offer(categoryCaption(all[i]), all[i]);
        if (all[i] == chosen)
            checked = action;
    }
    if (all.size() > offered) {
        // The chosen one stays on offer, wherever it is in the list.
        const auto found = std::lower_bound(all.cbegin() + offered, all.cend(), chosen);
        if (!chosen.isEmpty() && found != all.cend() && *found == chosen)
            checked = offer(categoryCaption(chosen), chosen);
        m_categoryMenu->addAction(QStringLiteral("%1 more categories not shown").arg(all.size() - offered))->setEnabled(false);
    }
    checked->setChecked(true);
    m_categoryMenu->menuAction()->setVisible(!all.isEmpty());
}

void GamesWindow::categoriesChanged()
{
    const QString before = m_proxy->options().category;
    if (!before.isEmpty() || m_proxy->sortColumn() == int(GameListModel::Column::Category))
        reshow([this] { m_proxy->categoriesChanged(); });
    else
        m_proxy->categoriesChanged();
    // The proxy has dropped a category the new catver.ini does not name.
    rebuildCategoryMenu(m_proxy->options().category);
    if (m_proxy->options().category != before)
        remember(CategoryKey, m_proxy->options().category);
}

void GamesWindow::reshow(const std::function<void()> &change)
{
    const int selected = m_session.selectedEntry();
    QTreeView *list = m_gameList;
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
    if (selected > 0)
        m_playButton->setEnabled(row.isValid());
    updateCount();
}

void GamesWindow::updateCount()
{
    const int total = m_model->rowCount();
    if (m_proxy->isFiltering())
        m_countLabel->setText(QStringLiteral("%1 of %2").arg(m_proxy->rowCount()).arg(total));
    else if (total > 0)
        m_countLabel->setText(u' ' + QString::number(total));
}

void GamesWindow::catalogueShown()
{
    m_cataloguePending = false;
    updateFilterAvailability();
    // The proxy filtered the new rows as they came in, with the catalogue's
    // ROM sets and machine data. They are other games than the old ones of the
    // same number, so the highlight goes back to the last game by its name,
    // or nowhere.
    m_quiet = true;
    m_gameList->selectionModel()->clear();
    m_quiet = false;
    updateCount();
    restoreLastGame();
    // Nothing highlighted, nothing to start: the old selection may name a
    // game this catalogue does not have.
    if (!m_gameList->currentIndex().isValid() && m_session.selectedEntry() > 0)
        m_playButton->setEnabled(false);
}

void GamesWindow::restoreLastGame()
{
    const std::unique_ptr<QSettings> state = ViewState::open();
    const QString name = state ? state->value(LastGameKey).toString() : QString();
    const QString pending = m_unsaved.value(LastGameKey).toString();
    const QString wanted = pending.isEmpty() ? name : pending;
    if (wanted.isEmpty())
        return;
    const int count = m_session.games().count();
    for (int entry = 1; entry <= count; ++entry) {
        if (m_session.games().gameName(entry) != wanted)
            continue;
        const QModelIndex row = m_proxy->indexOfEntry(entry);
        if (!row.isValid())
            return;
        m_gameList->setCurrentIndex(row); // selects it
        if (m_session.selectedEntry() != entry)
            selectEntry(entry);
        m_gameList->scrollTo(row, QAbstractItemView::PositionAtCenter);
        return;
    }
}

void GamesWindow::loadState()
{
    // No usable view.ini: every filter off, the catalogue's order.
    const std::unique_ptr<QSettings> state = ViewState::open();
    for (QAction *action : m_filterActions) {
        const QSignalBlocker quiet(action);
        action->setChecked(state && state->value(action->data().toString(), false).toBool());
    }
    // A category chosen last time needs the menu (and catver.ini) now.
    const QString category = state ? state->value(CategoryKey).toString() : QString();
    if (!category.isEmpty())
        rebuildCategoryMenu(category);
    {
        const QSignalBlocker quiet(m_categoryColumnAction);
        m_categoryColumnAction->setChecked(state && state->value(CategoryColumnKey, false).toBool());
    }
    updateFilterAvailability();
    filtersChanged();
    const int column = state ? state->value(SortColumnKey, -1).toInt() : -1;
    if (column >= 0)
        sortBy(column, state->value(SortOrderKey, 0).toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_unsaved.clear(); // nothing has changed yet
}

void GamesWindow::remember(const QString &key, const QVariant &value)
{
    // Gathered and written together: holding an arrow key down must not
    // write the file for every row it passes.
    m_unsaved.insert(key, value);
    m_saveTimer.start();
}

void GamesWindow::saveState()
{
    m_saveTimer.stop();
    if (m_unsaved.isEmpty())
        return;
    const std::unique_ptr<QSettings> state = ViewState::openForWriting();
    for (auto it = m_unsaved.cbegin(); state && it != m_unsaved.cend(); ++it)
        state->setValue(it.key(), it.value());
    m_unsaved.clear();
}

bool GamesWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == m_gameList && enter && !(key->modifiers() & ~Qt::KeypadModifier)) {
            playRow(m_gameList->currentIndex());
            return true;
        }
        if (watched == m_searchBox) {
            if (key->key() == Qt::Key_Escape) {
                m_searchBox->clear();
                return true;
            }
            if (key->key() == Qt::Key_Down || enter) {
                // On to the list, to the first game found when none is highlighted.
                QTreeView *list = m_gameList;
                list->setFocus(Qt::TabFocusReason);
                if (!list->currentIndex().isValid() && m_proxy->rowCount() > 0)
                    list->setCurrentIndex(m_proxy->index(0, 0));
                return true;
            }
        }
    }
    if (event->type() == QEvent::Resize && watched != m_gameList && watched != m_searchBox) {
        const QMdiSubWindow *sub = subWindow();
        if (sub && sub->isVisible())
            fitToArea();
    }
    return QWidget::eventFilter(watched, event);
}
