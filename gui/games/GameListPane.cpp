#include "gui/games/GameListPane.h"

#include "core/Session.h"
#include "core/catalogue/GameFilter.h"
#include "gui/Guard.h"
#include "gui/Layout.h"
#include "gui/games/FiltersMenu.h"
#include "gui/games/GameListColumns.h"
#include "gui/games/GameListModel.h"
#include "gui/games/GameListProxy.h"
#include "gui/games/GameListView.h"
#include "gui/games/IconCache.h"
#include "gui/games/SearchableList.h"
#include "gui/games/ViewKeys.h"
#include "gui/games/ViewMemory.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>

namespace {

// The pane's place in the window's classic layout, in twips: its controls
// below are placed from its top left corner.
constexpr int PaneLeft = 120;
constexpr int PaneTop = 105;

void placeIn(QWidget *widget, int left, int top, int width, int height)
{
    Layout::place(widget, left - PaneLeft, top - PaneTop, width, height);
}

} // namespace

GameListPane::GameListPane(Session &session, ViewMemory &memory, QWidget *parent)
    : QWidget(parent),
      m_session(session),
      m_memory(memory),
      m_icons(new IconCache(session, this)),
      m_model(new GameListModel(session, this)),
      m_proxy(new GameListProxy(m_model, session, m_icons, this))
{
    setObjectName(QStringLiteral("gameListPane"));
    buildControls();
    connectList();
    using Rule = GrowingLayout::Rule;
    for (const auto &[widget, rule] : {std::pair<QWidget *, Rule>{m_searchBox, Rule::Wider}, {m_list, Rule::List},
                                       {m_filtersButton, Rule::Right}, {m_recentButton, Rule::Right},
                                       {m_checkRomsButton, Rule::Right}})
        m_layout.add(widget, rule);
    Layout::place(this, PaneLeft, PaneTop, 10455, 3750);

    connect(&m_session, &Session::selectionChanged, this, &GameListPane::showSelection);
    connect(&m_session, &Session::favouritesChanged, this, [this](const QString &name) {
        if (name.isEmpty())
            m_icons->clear();
        else
            m_icons->forget(name);
        reshow([&] { m_proxy->favouriteChanged(name.isEmpty() ? 0 : m_session.entryOf(name)); });
    });
    connect(&m_session, &Session::extrasTextsRead, this, &GameListPane::categoriesChanged);
    // "Available only" shows the sets of the ROM folders in force.
    connect(&m_session, &Session::foldersChanged, this, [this] {
        if (m_filters->options().availableOnly)
            reshow([this] { applyFilters(); });
    });
    connect(&m_session, &Session::romAuditEnded, this, [this] { reshow([this] { m_proxy->auditEnded(); }); });
    connect(&m_session, &Session::catalogueChanged, this, [this] {
        m_filters->setMachineFiltersAvailable(m_session.hasCurrentCatalogue());
        m_checkRomsButton->setEnabled(m_session.hasCurrentCatalogue());
        fitColumns(); // the ROMs column comes and goes with today's emulator
    });
    // The list follows once the new rows are in.
    auto later = [this] {
        if (m_cataloguePending)
            return;
        m_cataloguePending = true;
        QMetaObject::invokeMethod(this, [this] { catalogueShown(); }, Qt::QueuedConnection);
    };
    connect(m_model, &QAbstractItemModel::modelReset, this, later);
}

void GameListPane::buildControls()
{
    m_searchBox = new QLineEdit(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setAccessibleName(QStringLiteral("Search"));
    m_searchBox->setPlaceholderText(QStringLiteral("Search title, name, maker, year (Ctrl+F)"));
    m_searchBox->setClearButtonEnabled(true);
    placeIn(m_searchBox, 120, 120, 5655, 345);

    m_filters = new FiltersMenu([this] { return m_session.extras().folders(); }, this);
    m_filtersButton = new QToolButton(this);
    m_filtersButton->setObjectName(QStringLiteral("filtersButton"));
    m_filtersButton->setText(QStringLiteral("Filters"));
    m_filtersButton->setAccessibleName(QStringLiteral("Filters"));
    m_filtersButton->setPopupMode(QToolButton::InstantPopup);
    m_filters->attach(m_filtersButton);
    placeIn(m_filtersButton, 5865, 105, 1365, 375);

    m_recentButton = new QPushButton(QStringLiteral("Recent"), this);
    m_recentButton->setObjectName(QStringLiteral("recentButton"));
    m_recentButton->setAccessibleName(QStringLiteral("Recently played"));
    m_recentButton->setAutoDefault(false);
    placeIn(m_recentButton, 7320, 105, 1425, 375);

    m_checkRomsButton = new QPushButton(QStringLiteral("Check ROMs"), this);
    m_checkRomsButton->setObjectName(QStringLiteral("checkRomsButton"));
    m_checkRomsButton->setAccessibleName(QStringLiteral("Check ROMs"));
    m_checkRomsButton->setAutoDefault(false);
    // Only today's emulator checks ROM sets; the command stays in sight.
    m_checkRomsButton->setEnabled(false);
    placeIn(m_checkRomsButton, 8835, 105, 1740, 375);

    m_list = new GameListView(m_proxy, m_session, this);
    placeIn(m_list, 120, 525, 10455, 3330);
    fitColumns();

    setTabOrder(m_searchBox, m_list);
    setTabOrder(m_list, m_filtersButton);
    setTabOrder(m_filtersButton, m_recentButton);
    setTabOrder(m_recentButton, m_checkRomsButton);

    m_rowMenu = new QMenu(this);
    m_rowMenu->setObjectName(QStringLiteral("gameListMenu"));
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        m_rowMenu->popup(m_list->viewport()->mapToGlobal(at));
    });

    connect(m_searchBox, &QLineEdit::textChanged, this, &GameListPane::searchChanged);
    connect(m_filters, &FiltersMenu::optionsChanged, this, &GameListPane::filtersChanged);
    connect(m_filters, &FiltersMenu::categoryColumnToggled, this, &GameListPane::categoryColumnToggled);
    connect(m_filters, &FiltersMenu::clonesGroupedToggled, this, [this](bool grouped) {
        m_memory.remember(ViewKeys::groupClones(), grouped);
        reshow([&] { m_proxy->setGrouped(grouped); });
    });
    connect(m_recentButton, &QPushButton::clicked, this, &GameListPane::recentRequested);
    connect(m_checkRomsButton, &QPushButton::clicked, this, &GameListPane::checkRomsRequested);
}

void GameListPane::connectList()
{
    m_keys = new SearchableList(m_searchBox, m_list, this);
    connect(m_keys, &SearchableList::rowActivated, this, &GameListPane::playRequested);
    // Arrow keys, Page Up/Down, typed first letters and clicks all move the
    // current row; the game it shows is the one Let's Play starts.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &row) {
        if (!m_quiet && row.isValid())
            rowChosen(row);
    });
    // A click on the row that is already current chooses it again.
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &row) {
        if (m_proxy->entryAt(row) != m_session.selectedEntry() || !m_session.hasSelection())
            rowChosen(row);
    });
    QHeaderView *header = m_list->header();
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        const bool again = m_proxy->sortColumn() == column && m_proxy->sortOrder() == Qt::AscendingOrder;
        sortBy(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

void GameListPane::setRowActions(const QList<QAction *> &actions)
{
    m_rowMenu->addActions(actions);
}

QString GameListPane::countText() const
{
    const int total = m_model->rowCount();
    if (m_proxy->isFiltering())
        return QStringLiteral("%1 of %2").arg(m_proxy->shownCount()).arg(total);
    return total > 0 ? u' ' + QString::number(total) : QString();
}

void GameListPane::rowChosen(const QModelIndex &row)
{
    const int entry = m_proxy->entryAt(row);
    if (entry <= 0)
        return;
    // Throws subscript out of range for a row that is not in the list.
    Guard::guarded([&] { m_session.selectGame(entry); });
    if (entry <= m_session.gameCount())
        m_memory.remember(ViewKeys::lastGame(), m_session.games().gameName(entry));
}

void GameListPane::showSelection()
{
    if (m_quiet)
        return;
    const QModelIndex row = m_session.hasSelection() ? m_proxy->indexOfEntry(m_session.selectedEntry()) : QModelIndex();
    m_quiet = true;
    // Moved only when the choice came from elsewhere: a row a person
    // highlights is in sight already.
    const bool moved = row.isValid() && (m_list->currentIndex().siblingAtColumn(0) != row
                                         || !m_list->selectionModel()->isRowSelected(row.row(), row.parent()));
    if (!row.isValid())
        m_list->selectionModel()->clear();
    else if (moved)
        m_list->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_quiet = false;
    if (moved)
        m_list->scrollTo(row);
}

void GameListPane::reshow(const std::function<void()> &change)
{
    const int selected = m_session.selectedEntry();
    m_quiet = true;
    change();
    m_quiet = false;
    const QModelIndex row = selected > 0 ? m_proxy->indexOfEntry(selected) : QModelIndex();
    if (selected > 0 && !row.isValid())
        m_session.clearSelection();
    showSelection();
    if (row.isValid())
        m_list->scrollTo(row); // the rows moved around it
    emit countChanged();
}

void GameListPane::showFromTop()
{
    m_quiet = true;
    m_keys->showFromTop();
    // By family the best match may be a clone, under the first row.
    if (const QModelIndex best = m_proxy->firstShown(); best.parent().isValid()) {
        m_list->setCurrentIndex(best);
        m_list->scrollTo(best);
    }
    m_quiet = false;
    const QModelIndex first = m_list->currentIndex();
    if (first.isValid())
        rowChosen(first);
    else
        m_session.clearSelection();
    emit countChanged();
}

void GameListPane::searchChanged(const QString &text)
{
    const int column = m_proxy->sortColumn();
    m_quiet = true;
    m_proxy->setSearch(text);
    m_quiet = false;
    // A search begun or cleared orders by match or by title, not by the column.
    if (m_proxy->sortColumn() != column) {
        m_list->header()->setSortIndicatorShown(false);
        m_list->header()->setSortIndicator(-1, Qt::AscendingOrder);
        m_memory.remember(ViewKeys::sortColumn(), -1);
        m_memory.remember(ViewKeys::sortOrder(), 0);
    }
    // Results come best first; an emptied search keeps the game chosen.
    if (text.trimmed().isEmpty())
        reshow([] {});
    else
        showFromTop();
}

void GameListPane::filtersChanged()
{
    for (const auto &[key, value] : m_filters->state())
        m_memory.remember(key, value);
    m_quiet = true;
    applyFilters();
    m_quiet = false;
    showFromTop();
}

void GameListPane::applyFilters()
{
    const GameFilter::Options options = m_filters->options();
    // One listing of the ROM folders per change, and none while the filter is off.
    m_proxy->setOptions(options, options.availableOnly ? GameFilter::romSetsIn(m_session.romFolders()) : QSet<QString>());
}

void GameListPane::sortBy(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= m_proxy->columnCount()) {
        column = -1;
        order = Qt::AscendingOrder;
    }
    reshow([&] { m_proxy->sort(column, order); });
    QHeaderView *header = m_list->header();
    header->setSortIndicatorShown(column >= 0);
    header->setSortIndicator(column, order);
    m_memory.remember(ViewKeys::sortColumn(), column);
    m_memory.remember(ViewKeys::sortOrder(), order == Qt::DescendingOrder ? 1 : 0);
}

void GameListPane::fitColumns()
{
    GameListColumns::fit(m_list, m_session.hasCurrentCatalogue(), m_filters->categoryColumnShown(),
                         std::max(0, width() - Layout::px(10455)));
}

void GameListPane::categoryColumnToggled(bool shown)
{
    fitColumns();
    m_memory.remember(ViewKeys::categoryColumn(), shown);
    // Rows ordered by a column out of sight would look unordered.
    if (!shown && m_proxy->sortColumn() == int(GameListModel::Column::Category))
        sortBy(-1, Qt::AscendingOrder);
}

void GameListPane::categoriesChanged()
{
    // A folder the new files lack is dropped.
    const QStringList before = m_filters->folderPath();
    m_filters->foldersChanged();
    if (m_filters->folderPath() != before)
        m_memory.remember(ViewKeys::folder(), m_filters->folderPath().join(u'\n'));
    reshow([this] { m_proxy->categoriesChanged(m_filters->options()); });
}

void GameListPane::catalogueShown()
{
    m_cataloguePending = false;
    fitColumns();
    // The new rows are other games than the old ones of the same number, so
    // the highlight goes back to the last game by its name, or nowhere.
    showSelection();
    restoreLastGame();
    emit countChanged();
}

void GameListPane::restoreLastGame()
{
    const QString wanted = m_memory.value(ViewKeys::lastGame()).toString();
    const int entry = wanted.isEmpty() ? 0 : m_session.entryOf(wanted);
    const QModelIndex row = entry > 0 ? m_proxy->indexOfEntry(entry) : QModelIndex();
    if (!row.isValid())
        return;
    m_list->setCurrentIndex(row); // chooses it
    if (m_session.selectedEntry() != entry)
        rowChosen(row);
    m_list->scrollTo(row, QAbstractItemView::PositionAtCenter);
}

void GameListPane::reveal(int entry)
{
    if (entry <= 0 || entry > m_session.gameCount())
        return;
    QModelIndex row = m_proxy->indexOfEntry(entry);
    if (!row.isValid() && !m_proxy->search().isEmpty()) {
        m_searchBox->clear();
        row = m_proxy->indexOfEntry(entry);
    }
    if (row.isValid()) {
        // Chosen again when already current: the command is built anew.
        if (m_list->currentIndex().siblingAtColumn(0) == row)
            rowChosen(row);
        else
            m_list->setCurrentIndex(row); // chooses it
        m_list->scrollTo(row);
        return;
    }
    // Hidden by a filter: chosen all the same, and no other row stays highlighted.
    Guard::guarded([&] { m_session.selectGame(entry); });
}

void GameListPane::loadState()
{
    const std::unique_ptr<QSettings> state = ViewMemory::read();
    m_filters->load(state.get());
    m_filters->setMachineFiltersAvailable(m_session.hasCurrentCatalogue());
    m_proxy->setGrouped(m_filters->clonesGrouped());
    applyFilters();
    fitColumns();
    const int column = state ? state->value(ViewKeys::sortColumn(), -1).toInt() : -1;
    if (column >= 0)
        sortBy(column, state->value(ViewKeys::sortOrder(), 0).toInt() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    emit countChanged();
}

void GameListPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_layout.apply(size() - Layout::size(10455, 3750)); // the list takes the room
    fitColumns();
}

QWidget *GameListPane::firstCommand() const
{
    return m_filtersButton;
}

QList<QWidget *> GameListPane::commands() const
{
    return {m_recentButton, m_checkRomsButton};
}
