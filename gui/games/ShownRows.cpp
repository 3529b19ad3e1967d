/*
 * Maps the rows a list shows to the rows of the table behind it and back, in one of three shapes:
 * flat, grouped by family, or a whole stored order. arrange() or arrangeInOrder() starts from
 * clear() and sets the shape; tableRow() then leads from a shown row to its table row, and
 * placeOf() the other way. All clones lie in one array cut up by m_starts.
 */
#include "gui/games/ShownRows.h"

#include "core/catalogue/GameFilter.h"

#include <algorithm>

void ShownRows::clear()
{
    m_top = {};
    m_order = {};
    m_inOrder = false;
    m_tableRows = 0;
    m_starts.clear();
    m_clones.clear();
    m_dimmed.clear();
    m_placeRows = {};
    m_placeFamilies.clear();
    m_shown = 0;
    m_first = -1;
}

void ShownRows::arrange(std::vector<int> &rows, const GameFilter::Index *families, const std::vector<int> &cameAlong,
                        int tableRows)
{
    clear();
    m_shown = int(rows.size());
    m_first = rows.empty() ? -1 : rows.front();
    m_placeRows.assign(size_t(tableRows), -1);
    if (!families) {
        m_top.swap(rows);
        for (size_t row = 0; row < m_top.size(); ++row)
            m_placeRows[size_t(m_top[row])] = int(row);
        return;
    }
    // First the families in the order of their first member, counting their
    // clones; then the clones in place, each family's together.
    const int count = std::max(tableRows, families->count());
    m_placeRows.resize(size_t(count), -1);
    m_placeFamilies.assign(size_t(count), -1);
    // Indexed by entry, which counts from 1, hence one place more than there are rows.
    m_familyRows.assign(size_t(count) + 1, -1);
    auto familyOf = [families](int row) {
        const int family = families->familyOf(row + 1);
        return family > 0 ? family : row + 1;
    };
    std::vector<int> counts;
    for (const int row : rows) {
        const int family = familyOf(row);
        int &at = m_familyRows[size_t(family)];
        // The first member met opens the family's row, dimmed until the parent itself turns up.
        // Rows 5, 2, 3, where entries 6 and 4 are clones of entry 3, give one top row, 2, not
        // dimmed, with a count of 2.
        if (at < 0) {
            at = int(m_top.size());
            m_top.push_back(family - 1);
            m_dimmed.push_back(true);
            counts.push_back(0);
        }
        if (family == row + 1)
            m_dimmed[size_t(at)] = false;
        else
            ++counts[size_t(at)];
    }
    for (const int entry : cameAlong) {
        const int family = m_familyRows[size_t(entry)];
        // Only a parent counted among the rows is taken off the shown count. Once dimmed it fails
        // this test, so an entry given twice is not taken off twice.
        if (family >= 0 && m_top[size_t(family)] == entry - 1 && !m_dimmed[size_t(family)]) {
            m_dimmed[size_t(family)] = true;
            --m_shown;
        }
    }
    m_starts.resize(m_top.size() + 1);
    m_starts[0] = 0;
    for (size_t family = 0; family < m_top.size(); ++family) {
        m_starts[family + 1] = m_starts[family] + counts[family];
        // From here on counts serves as each family's next free child place, so it starts again at
        // 0. Families with 2 and 3 clones get the starts 0, 2, 5.
        counts[family] = 0;
        m_placeRows[size_t(m_top[family])] = int(family);
    }
    m_clones.resize(size_t(m_starts.back()));
    for (const int row : rows) {
        const int family = m_familyRows[size_t(familyOf(row))];
        if (m_top[size_t(family)] == row)
            continue;
        const int child = counts[size_t(family)]++;
        m_clones[size_t(m_starts[size_t(family)] + child)] = row;
        m_placeRows[size_t(row)] = child;
        m_placeFamilies[size_t(row)] = family;
    }
}

void ShownRows::arrangeInOrder(StoredOrder order, int tableRows)
{
    clear();
    m_order = std::move(order);
    m_inOrder = true;
    m_tableRows = tableRows;
    m_shown = int(m_order.size());
    m_first = m_order.size() > 0 ? m_order.entries().front() - 1 : -1;
}

int ShownRows::childCount(int family) const
{
    if (family < 0 || size_t(family) + 1 >= m_starts.size())
        return 0;
    return m_starts[size_t(family) + 1] - m_starts[size_t(family)];
}

int ShownRows::tableRow(int row, int family) const
{
    if (family < 0 && m_inOrder)
        return row >= 0 && size_t(row) < m_order.size() ? m_order.entries()[size_t(row)] - 1 : -1;
    if (family < 0)
        return row >= 0 && size_t(row) < m_top.size() ? m_top[size_t(row)] : -1;
    if (row < 0 || row >= childCount(family))
        return -1;
    return m_clones[size_t(m_starts[size_t(family)] + row)];
}

ShownRows::Place ShownRows::placeOf(int tableRow) const
{
    // Fills a mutable member from a const method, so the first call after arrangeInOrder() must
    // not run beside another.
    if (m_inOrder && m_placeRows.empty()) {
        m_placeRows.assign(size_t(m_tableRows), -1);
        const std::span<const int> entries = m_order.entries();
        for (size_t row = 0; row < entries.size(); ++row) {
            if (entries[row] >= 1 && entries[row] <= m_tableRows)
                m_placeRows[size_t(entries[row] - 1)] = int(row);
        }
    }
    if (tableRow < 0 || size_t(tableRow) >= m_placeRows.size())
        return {};
    // A flat list leaves m_placeFamilies empty, which gives family -1; a table row that is not
    // shown has row -1.
    return {m_placeRows[size_t(tableRow)],
            size_t(tableRow) < m_placeFamilies.size() ? m_placeFamilies[size_t(tableRow)] : -1};
}

bool ShownRows::isDimmed(int family) const
{
    return family >= 0 && size_t(family) < m_dimmed.size() && m_dimmed[size_t(family)];
}
