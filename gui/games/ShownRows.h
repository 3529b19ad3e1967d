#pragma once

#include "core/catalogue/StoredOrder.h"

#include <vector>

namespace GameFilter {
class Index;
}

// The rows the game list shows, as table rows (entry - 1), and where each
// table row is shown: a flat list, or one row per family (a parent and its
// clones) with the clones that are shown under it. A family stands where
// its first member stood in the flat list, so grouping keeps any order the
// list was given; its clones keep that order under it.
class ShownRows
{
public:
    // Where a table row is shown: its row, under this family's row (-1: at the top).
    struct Place {
        int row = -1;
        int family = -1;
    };

    void clear();
    // Takes these rows, in the order shown (leaving rows empty or stale).
    // With an index they are grouped by family: a parent that is not among
    // them, or only came along with its clones (these entries, as a search
    // brings them), still heads its family, dimmed, for its clones' sake.
    void arrange(std::vector<int> &rows, const GameFilter::Index *families, const std::vector<int> &cameAlong,
                 int tableRows);
    // Every table row, flat, in this stored order of entries (table row + 1):
    // served from the order itself, and where a row is shown is only worked
    // out when first asked. A whole list in title order costs nothing more.
    void arrangeInOrder(StoredOrder order, int tableRows);

    // The rows at the top, and how many games are shown in all.
    int count() const { return m_inOrder ? int(m_order.size()) : int(m_top.size()); }
    int shownCount() const { return m_shown; }
    // The first table row of the flat list, the best match of a search; -1 for none.
    int firstRow() const { return m_first; }
    int childCount(int family) const;
    // The table row shown at this row under this family (-1: at the top); -1 for none.
    int tableRow(int row, int family = -1) const;
    Place placeOf(int tableRow) const;
    // The family's parent is only there for its clones: the filters or the search leave it out.
    bool isDimmed(int family) const;

private:
    std::vector<int> m_top;
    StoredOrder m_order; // the rows at the top instead, while m_inOrder
    bool m_inOrder = false;
    int m_tableRows = 0;
    // Each family's clones, from m_starts[family] up to m_starts[family + 1];
    // empty while the list is flat.
    std::vector<int> m_starts;
    std::vector<int> m_clones;
    std::vector<bool> m_dimmed;
    // By table row: its row, and (grouped only) its family's row; two arrays,
    // so that the flat list keeps one int per game.
    mutable std::vector<int> m_placeRows;
    std::vector<int> m_placeFamilies;
    std::vector<int> m_familyRows; // by family entry, while grouping
    int m_shown = 0;
    int m_first = -1;
};
