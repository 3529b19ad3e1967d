/*
 * Decides which rows of the game table the list shows, in what order, and whether clones sit under
 * their families. build() collects the table rows that pass the search and the filters, sorts them
 * and hands them to m_shown; the index mapping then reads m_shown, or goes straight to the table
 * while m_passThrough is set. A new search, sort or set of options reaches build() through
 * rearrange(), which carries the view's persistent indexes across, while a source reset calls it
 * between the begin and end of this model's own reset. Entries count from 1 and table rows from 0,
 * so entry e is row e - 1 throughout.
 */
#include "gui/games/GameListProxy.h"

#include "core/Session.h"
#include "core/audit/ShownVerdict.h"
#include "core/extras/ExtrasLibrary.h"
#include "core/software/SoftwareCatalogue.h"
#include "core/settings/PlayHistory.h"
#include "gui/games/GameListModel.h"
#include "gui/games/VerdictMark.h"
#include "gui/games/IconCache.h"

#include <algorithm>

GameListProxy::GameListProxy(GameListModel *source, Session &session, const IconCache *icons, QObject *parent)
    : QAbstractProxyModel(parent), m_source(source), m_session(session), m_icons(icons)
{
    // The source only ever replaces its rows as a whole, in one reset, after
    // which the new rows are filtered once with the old catalogue's keys dropped.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { catalogueChanging(); beginResetModel(); });
    // build() has to finish before endResetModel(), because views ask for the row count as soon as
    // they hear of the reset.
    connect(source, &QAbstractItemModel::modelReset, this, [this] { build(); endResetModel(); });
    connect(source, &QAbstractItemModel::dataChanged, this, &GameListProxy::forwardDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
    setSourceModel(source);
    // The guard matters for an empty list: with no rows the range would end at row -1, which is no
    // valid index.
    connect(icons, &IconCache::iconsChanged, this, [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    });
    build();
}

QModelIndex GameListProxy::index(int row, int column, const QModelIndex &parent) const
{
    // rowCount() gives 0 under a clone, so nothing can be indexed below one and the tree stays two
    // levels deep.
    if (row < 0 || row >= rowCount(parent) || column < 0 || column >= columnCount())
        return {};
    // A clone's row carries its family's row, plus one; a family's row 0.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row()) + 1 : 0);
}

QModelIndex GameListProxy::parent(const QModelIndex &child) const
{
    // Undoes the id made in index(): a clone under family row 4 carries id 5, so its parent is row
    // 4. Id 0 marks a top row, which has no parent. Parents are in column 0, the only column
    // rowCount() gives children to.
    return child.isValid() && child.internalId() > 0 ? createIndex(int(child.internalId()) - 1, 0) : QModelIndex();
}

int GameListProxy::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return parent.internalId() == 0 && parent.column() == 0 ? m_shown.childCount(parent.row()) : 0;
    return m_passThrough ? m_source->rowCount() : m_shown.count();
}

int GameListProxy::columnCount(const QModelIndex &) const
{
    return m_source->columnCount();
}

bool GameListProxy::hasChildren(const QModelIndex &parent) const
{
    // Answered from this model's own rows. The base class would ask the source, a flat table, and
    // no family could then be expanded.
    return rowCount(parent) > 0 && columnCount() > 0;
}

QVariant GameListProxy::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The columns are the source's own, whether or not any row is shown.
    return orientation == Qt::Horizontal ? m_source->headerData(section, orientation, role) : QVariant();
}

QModelIndex GameListProxy::mapToSource(const QModelIndex &proxyIndex) const
{
    // An index of another model is refused, as its row and id would be misread as a place in this
    // list.
    if (!proxyIndex.isValid() || proxyIndex.model() != this)
        return {};
    const int row = proxyIndex.row();
    if (m_passThrough)
        return m_source->index(row, proxyIndex.column());
    // Id 0 becomes family -1, a top row; id 5 becomes family 4, with the row counted among that
    // family's clones.
    return m_source->index(m_shown.tableRow(row, int(proxyIndex.internalId()) - 1), proxyIndex.column());
}

QModelIndex GameListProxy::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != m_source)
        return {};
    const int row = sourceIndex.row();
    if (m_passThrough)
        return index(row, sourceIndex.column());
    const ShownRows::Place at = m_shown.placeOf(row);
    // A table row that is not shown has place row -1 and gives an invalid index, which callers
    // take to mean hidden. Family -1 turns back into id 0.
    return at.row >= 0 ? createIndex(at.row, sourceIndex.column(), quintptr(at.family + 1)) : QModelIndex();
}

void GameListProxy::sort(int column, Qt::SortOrder order)
{
    // A column out of range counts as no column, so -1 brings back the ranked, title or stored
    // order.
    m_sortColumn = column >= 0 && column < columnCount() ? column : -1;
    m_sortOrder = order;
    rearrange();
}

void GameListProxy::build()
{
    m_rows = {}; // nothing kept for a list served from its stored order
    m_cameAlong.clear();
    m_shown.clear();
    m_passThrough = !isFiltering() && m_sortColumn < 0 && !m_session.hasCurrentCatalogue();
    if (m_passThrough)
        return;
    // The table's row count and the session's may differ, so only entries that both have are
    // considered.
    const int count = std::min(m_source->rowCount(), m_session.games().count());
    // Whether anything but the search hides rows.
    const bool filtered = m_options.availableOnly || m_options.favouritesOnly || m_options.foldersOn()
                          || machineFiltersOn();
    // The filters run first, so the ranking sees only entries that pass them. Its result keeps
    // best match first unless a sort column reorders it below.
    if (!m_query.isEmpty()) {
        // A search finds what the ranking finds, in any sort: a clone's
        // parent comes along with it.
        std::vector<int> entries;
        entries.reserve(size_t(count));
        for (int entry = 1; entry <= count; ++entry) {
            if (!filtered || passesFilters(entry))
                entries.push_back(entry);
        }
        for (const int entry : gameIndex().ranked(m_query, entries, &m_cameAlong))
            m_rows.push_back(entry - 1);
    } else {
        const bool byTitle = m_sortColumn < 0 && m_session.hasCurrentCatalogue();
        const StoredOrder &stored = m_session.games().storedTitleOrder();
        // The stored order serves only when it covers each row of the table and nothing is hidden,
        // grouped or sorted by column. m_rows then stays empty and no entry is walked one by one.
        if (byTitle && !filtered && !m_grouped && stored.size() == size_t(count) && count == m_source->rowCount())
            return m_shown.arrangeInOrder(stored, count);
        const std::span<const int> order = byTitle ? gameIndex().titleOrder() : std::span<const int>();
        m_rows.reserve(size_t(count));
        // One loop for two orders: by title, i is a place in the title order and the entry is read
        // from it; otherwise i + 1 is the entry itself.
        for (int i = 0; i < (byTitle ? int(order.size()) : count); ++i) {
            const int entry = byTitle ? order[size_t(i)] : i + 1;
            if (entry <= count && (!filtered || passesFilters(entry)))
                m_rows.push_back(entry - 1);
        }
    }
    // Without a column: ranked, in title order (today's emulator's), or the old lists in the emulator's own.
    if (m_sortColumn >= 0 && m_sortOrder == Qt::AscendingOrder)
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](int a, int b) { return lessThan(a, b); });
    else if (m_sortColumn >= 0)
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](int a, int b) { return lessThan(b, a); });
    // Comes last because it takes the rows in their final order. A null index means a flat list.
    m_shown.arrange(m_rows, m_grouped ? &gameIndex() : nullptr, m_cameAlong, m_source->rowCount());
}

void GameListProxy::rearrange()
{
    // Sent before the persistent indexes are listed, since selections and views may save their
    // places as persistent indexes on hearing it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList sources;
    sources.reserve(before.size());
    // Translated to table rows before build(), as mapToSource() reads the arrangement that build()
    // replaces. Table rows stay the same through a rearrangement, so they can be mapped back
    // afterwards.
    for (const QModelIndex &index : before)
        sources.append(mapToSource(index));
    build();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &source : sources)
        after.append(mapFromSource(source));
    // Indexes whose rows are no longer shown become invalid here, so a selection on a hidden game
    // is lost; the owner of the list has to deal with that.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GameListProxy::forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                       const QList<int> &roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid())
        return;
    // The marks are read when sorting by them, so new marks reorder the rows.
    // (The categories never come from the source: see categoriesChanged.)
    const int marks = static_cast<int>(GameListModel::Column::Roms);
    // Reorders only if the changed columns take in the ROMs column, number 3: a change over
    // columns 0 to 4 does, one over 0 to 2 does not.
    if (m_sortColumn == marks && topLeft.column() <= marks && marks <= bottomRight.column()) {
        rearrange();
        return;
    }
    // Rows have the same numbers on both sides here, so the changed range is passed on as it is.
    if (m_passThrough) {
        emit dataChanged(index(topLeft.row(), topLeft.column()), index(bottomRight.row(), bottomRight.column()),
                         roles);
    } else if (rowCount() > 0) {
        // Rows in another order: the whole height of these columns.
        emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
    }
}

void GameListProxy::auditEnded()
{
    // An ended audit changes which games count as available, see passesFilters(), so only this
    // filter can gain or lose rows by it.
    if (m_options.availableOnly)
        rearrange();
}

void GameListProxy::catalogueChanging()
{
    // The ids are stored by entry number, and the same number means another machine in the new
    // catalogue. The size test in categoryId() would not notice a new catalogue of equal length.
    m_categoryIds.clear();
    m_favourites = m_session.history().favourites();
}

const GameFilter::Index &GameListProxy::gameIndex() const
{
    return m_session.gameIndex();
}

int GameListProxy::entryAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return 0;
    // An invalid source index has row -1, which gives entry 0, the same answer as for no row.
    const int entry = mapToSource(index).row() + 1;
    return entry >= 1 && entry <= m_session.games().count() ? entry : 0;
}

QModelIndex GameListProxy::indexOfEntry(int entry) const
{
    if (entry < 1 || entry > m_source->rowCount())
        return {};
    // The index is in column 0, and invalid when the search or a filter hides the entry.
    return mapFromSource(m_source->index(entry - 1, 0));
}

void GameListProxy::setSearch(const QString &text)
{
    SearchRank::Query query = SearchRank::parse(text);
    m_searchText = text;
    // Text that parses to the same query leaves the list alone; only the text itself is kept.
    if (query == m_query)
        return;
    // Only starting or clearing a search drops the sort column. Refining one, say from "pac" to
    // "pacm", keeps the column chosen during it.
    if (query.isEmpty() != m_query.isEmpty()) {
        m_sortColumn = -1;
        m_sortOrder = Qt::AscendingOrder;
    }
    m_query = std::move(query);
    m_favourites = m_session.history().favourites();
    rearrange();
}

void GameListProxy::setOptions(const GameFilter::Options &options, QSet<QString> romSets)
{
    // Both are stored before rearrange(), which filters by them. The set names count only under
    // availableOnly, and there only for games the audit has not judged.
    m_options = options;
    m_romSets = std::move(romSets);
    m_favourites = m_session.history().favourites();
    rearrange();
}

void GameListProxy::categoriesChanged(const GameFilter::Options &options)
{
    // Worked out before m_options is overwritten: rows must be filtered again if folders narrowed
    // the list before or do so now.
    const bool refilter = options.foldersOn() || m_options.foldersOn();
    m_options = options;
    // The ids are positions in this list of texts, so the two are dropped together, and before any
    // sort that would read them.
    m_categories.reset();
    m_categoryIds.clear();
    const int column = static_cast<int>(GameListModel::Column::Category);
    // A search is ranked anew: bestgames.ini's ratings may have come or gone.
    if (refilter || m_sortColumn == column || !m_query.isEmpty())
        rearrange();
    else if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
}

const QStringList &GameListProxy::categories() const
{
    // Read at first need and kept until categoriesChanged(). An empty list still counts as read,
    // so it is not fetched again and again.
    if (!m_categories)
        m_categories = m_session.extras().categories();
    return *m_categories;
}

int GameListProxy::categoryId(int entry) const
{
    const int count = m_session.games().count();
    if (entry < 1 || entry > count)
        return -1;
    // One slot more than there are games, so an entry is its own position and slot 0 stays unused.
    // The size shows whether the ids have been built; without categories the slots hold -1 and the
    // work is still not repeated.
    if (m_categoryIds.size() != size_t(count) + 1) {
        // Once per catalogue and extras folder: one look-up by name per machine.
        const QStringList &all = categories();
        QHash<QString, int> ids;
        ids.reserve(all.size());
        for (int id = 0; id < all.size(); ++id)
            ids.insert(all[id], id);
        ExtrasLibrary &extras = m_session.extras();
        m_categoryIds.assign(size_t(count) + 1, -1);
        if (!all.isEmpty()) {
            for (int e = 1; e <= count; ++e)
                m_categoryIds[size_t(e)] = ids.value(extras.category(gameIndex().name(e)), -1);
        }
    }
    return m_categoryIds[size_t(entry)];
}

QString GameListProxy::categoryOf(int entry) const
{
    const int id = categoryId(entry);
    return id >= 0 ? categories().at(id) : QString();
}

bool GameListProxy::machineFiltersOn() const
{
    // Only today's emulator's catalogue has the machine data they ask for.
    return m_session.hasCurrentCatalogue()
           && (m_options.hideClones || m_options.workingOnly || m_options.hideBiosAndMechanical || m_options.arcadeOnly
               || m_options.withSoftware);
}

bool GameListProxy::isFiltering() const
{
    // Apart from the search, these are the tests build() uses to decide whether rows need
    // filtering. The two must agree, or a filter could be on while the table is passed through
    // unfiltered.
    return !m_query.isEmpty() || m_options.availableOnly || m_options.favouritesOnly || m_options.foldersOn()
           || machineFiltersOn();
}

void GameListProxy::favouriteChanged(int entry)
{
    // Filtering reads this copy, so it is renewed before the list is rearranged.
    m_favourites = m_session.history().favourites();
    if (m_options.favouritesOnly) {
        rearrange();
        return;
    }
    // Entry 0: every row's mark.
    const QModelIndex first = entry > 0 ? indexOfEntry(entry) : index(0, 0);
    // In an empty list both ends are invalid and nothing is sent.
    const QModelIndex last = entry > 0 ? first : index(rowCount() - 1, 0);
    if (first.isValid() && last.isValid())
        emit dataChanged(first, last, {Qt::DecorationRole});
}

Qt::ItemFlags GameListProxy::flags(const QModelIndex &index) const
{
    // What every row of the table has, without mapping each index to the
    // table: the view asks this for every row whenever it lays the list out.
    if (!index.isValid())
        return Qt::NoItemFlags;
    // A family's parent that the filters or the search leave out only heads its clones.
    if (m_grouped && index.internalId() == 0)
        return m_shown.isDimmed(index.row()) ? Qt::NoItemFlags : Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Clones and the rows of an ungrouped list never have children. A family's row lacks this
    // flag, or the view would not offer to expand it.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

bool GameListProxy::passesFilters(int entry) const
{
    if (entry > m_session.games().count())
        return false;
    const GameTable &table = m_session.games();
    if (m_session.hasCurrentCatalogue()) {
        if (m_options.hideClones && !table.cloneOf(entry).isEmpty())
            return false;
        if (m_options.workingOnly && !GameFilter::isWorking(table.status(entry)))
            return false;
        if (m_options.hideBiosAndMechanical && (table.isBios(entry) || table.isMechanical(entry)))
            return false;
        if (m_options.arcadeOnly && !GameFilter::isArcade(table, entry))
            return false;
        if (m_options.withSoftware) {
            // Read once per catalogue, at the first ask.
            const SoftwareCatalogue::Systems *systems = m_session.softwareSystems();
            // With no software data to look in, no game passes this filter.
            if (!systems || !systems->index().contains(gameIndex().name(entry)))
                return false;
        }
    }
    if (m_options.availableOnly) {
        // By the audit once one has ended, else guessed from the sets' names.
        const std::optional<bool> runs = m_session.romAudit().canRun(gameIndex().name(entry));
        // The audit's word is final: a game it finds unable to run is hidden even if its set's
        // name is in the folders. Only without a verdict does the guess by name decide.
        if (runs ? !*runs : !GameFilter::isAvailable(table, entry, m_romSets))
            return false;
    }
    if (m_options.foldersOn() && !GameFilter::passesFolders(m_options, gameIndex().name(entry)))
        return false;
    return !m_options.favouritesOnly || m_favourites.contains(gameIndex().name(entry));
}

// Takes table rows, not entries. Equal marks or categories fall back to the row number, so the
// order is the same each time; build() swaps the arguments for a descending sort, so such ties are
// reversed too.
bool GameListProxy::lessThan(int leftRow, int rightRow) const
{
    if (m_sortColumn == static_cast<int>(GameListModel::Column::Roms)) {
        // The marks change with every check, so they are read, not ranked once.
        const int a = leftRow + 1, b = rightRow + 1;
        const int count = m_session.games().count();
        if (a > count || b > count)
            return a < b;
        // As the column shows them, whichever check each came from; unchecked last.
        const auto rank = [this](int entry) {
            const auto shown = ShownVerdict::of(m_session.romAudit(), m_session.games(), entry, gameIndex().name(entry));
            // 99 is meant to stand behind the ranks of real verdicts, which puts unchecked games
            // at the end of an ascending sort.
            return shown ? VerdictMark::rank(shown->summary) : 99;
        };
        const int rankA = rank(a), rankB = rank(b);
        return rankA != rankB ? rankA < rankB : a < b;
    }
    if (m_sortColumn == static_cast<int>(GameListModel::Column::Category)) {
        // The ids go in the categories' sorted order; machines without one first.
        const int idA = categoryId(leftRow + 1);
        const int idB = categoryId(rightRow + 1);
        // A machine without a category has id -1 and so comes before id 0, the first category.
        return idA != idB ? idA < idB : leftRow < rightRow;
    }
    // Ranks are worked out beforehand and looked up by entry, so sorting compares two numbers
    // rather than two texts.
    const std::vector<int> &ranks = gameIndex().ranks(m_sortColumn);
    const size_t a = size_t(leftRow) + 1;
    const size_t b = size_t(rightRow) + 1;
    if (a >= ranks.size() || b >= ranks.size())
        return a < b;
    return ranks[a] < ranks[b];
}

QVariant GameListProxy::data(const QModelIndex &index, int role) const
{
    // Icons and category texts are supplied here; other requests go to the base class, which asks
    // the table through mapToSource().
    if (role == Qt::DecorationRole && index.column() == 0) {
        const int entry = entryAt(index);
        if (entry > 0)
            return m_icons->icon(m_session.games().gameName(entry));
    }
    if (index.column() == static_cast<int>(GameListModel::Column::Category)
        && (role == Qt::DisplayRole || role == GameListModel::FieldRole || role == Qt::ToolTipRole)) {
        const int entry = entryAt(index);
        return entry > 0 ? categoryOf(entry) : QString();
    }
    return QAbstractProxyModel::data(index, role);
}
