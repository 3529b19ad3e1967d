#pragma once

#include "core/catalogue/GameFilter.h"
#include "gui/games/ShownRows.h"

#include <QHash>
#include <QSet>
#include <QAbstractProxyModel>

#include <optional>
#include <vector>

class GameListModel;
class IconCache;
class Session;

// The game list as the Games window shows it: searched, filtered and sorted.
// It only asks the table (through the row's entry number) and keeps per-catalogue
// keys, so a keystroke or a sort never reads the records' text again. The
// title's decoration is the game's icon and, for a favourite, a star, from
// the icon cache handed in: nothing here reads a file.
// Unless a column is chosen, search results come best match first (as the
// catalogue's index ranks them) and the whole list in title order: the old
// lists come from the emulator in that order already, today's emulator's
// catalogue in the order of its short names.
// While nothing hides or orders rows it passes the list through as it is, so
// the old lists cost no row map at all; otherwise it keeps the rows shown and
// where each row is (ShownRows), flat or with clones under their parents: a
// family's row has no parent and an internal id of 0, a clone's row carries
// its family's row plus one.
class GameListProxy final : public QAbstractProxyModel
{
public:
    GameListProxy(GameListModel *source, Session &session, const IconCache *icons, QObject *parent = nullptr);

    // The table entry (from 1) a row of this model shows; 0 for none.
    int entryAt(const QModelIndex &index) const;
    // The row (column 0) that shows this table entry; invalid while it is filtered out.
    QModelIndex indexOfEntry(int entry) const;

    // The search box's text; filters at once. A search begun or cleared drops
    // a column's order: results come best match first, and without a search
    // the list goes back to title order.
    void setSearch(const QString &text);
    QString search() const { return m_searchText; }
    // The filters, and the ROM sets "Available only" looks for; those that
    // need today's emulator's machine data only apply while the loaded
    // catalogue has it. Also filters again when only the sets or the
    // favourites changed.
    void setOptions(const GameFilter::Options &options, QSet<QString> romSets = {});
    const GameFilter::Options &options() const { return m_options; }
    // The extras folder's texts were read: categories are looked up afresh,
    // and the filters are these (the folders' machines read anew).
    void categoriesChanged(const GameFilter::Options &options);
    // Every category catver.ini names, sorted (read at the first ask).
    const QStringList &categories() const;
    // The machine's category, empty when it has none.
    QString categoryOf(int entry) const;
    // An audit's verdicts came: Available only follows them.
    void auditEnded();
    // Whether anything hides rows.
    bool isFiltering() const;
    // How many games are shown, whether by family or not.
    int shownCount() const { return m_passThrough ? sourceModel()->rowCount() : m_shown.shownCount(); }
    // Each family (a parent and its clones) one row, its clones under it:
    // a family is shown when any of its members is, its parent always, dimmed
    // (and not to be chosen) when only its clones pass the filters and the search.
    void setGrouped(bool grouped)
    {
        m_grouped = grouped;
        rearrange();
    }
    bool isGrouped() const { return m_grouped; }
    // The first game of the list, the best match of a search: by family it
    // may be a clone, under its family's row.
    QModelIndex firstShown() const { return m_passThrough ? index(0, 0) : indexOfEntry(m_shown.firstRow() + 1); }
    // A favourite was added or removed: redraws its mark (and refilters when
    // only favourites are shown). Entry 0: any may have been.
    void favouriteChanged(int entry);

    // The session's, for the catalogue in hand.
    const GameFilter::Index &gameIndex() const;

    // Sorts by a column of the list (ties keep catalogue order); -1 gives
    // back title order, or the best matches first while searching.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // Whether the filters let the entry through, leaving the search aside.
    bool passesFilters(int entry) const;
    bool machineFiltersOn() const;
    // Where the entry's category stands in categories(); -1 for none.
    int categoryId(int entry) const;
    bool lessThan(int leftRow, int rightRow) const;
    // Works out the rows shown from the source, the filters and the order.
    void build();
    // Rebuilds the rows and carries the selection and the current row over
    // to where their games now are.
    void rearrange();
    void forwardDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);
    void catalogueChanging();

    GameListModel *m_source;
    Session &m_session;
    // The source rows shown, in order, as they are worked out, and as shown;
    // both empty while the list passes through unchanged.
    bool m_passThrough = true;
    bool m_grouped = false;
    std::vector<int> m_rows;
    // The parents in the rows that a search only brought along with their clones.
    std::vector<int> m_cameAlong;
    ShownRows m_shown;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_searchText;
    SearchRank::Query m_query;
    GameFilter::Options m_options;
    QSet<QString> m_romSets;
    // The favourites as of this filtering pass: asking the history for each
    // of 40,000 rows would look up the config folder 40,000 times.
    QSet<QString> m_favourites;
    // The categories of one extras folder, and each entry's, as an id into
    // them (at [entry]), for the catalogue in hand: a row drawn or sorted
    // looks its category up in one step.
    mutable std::optional<QStringList> m_categories;
    mutable std::vector<int> m_categoryIds;
    const IconCache *m_icons;
};
