#pragma once

#include "catalogue/GameTable.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// What the game list can be narrowed to and ordered by, without any window:
// search words, the filters, the ROM sets present on disk and the sort keys.
namespace GameFilter {

struct Options {
    bool availableOnly = false;
    bool hideClones = false;
    bool workingOnly = false;
    bool hideBiosAndMechanical = false;
    bool favouritesOnly = false;

    bool operator==(const Options &) const = default;
};

// The search text's whitespace-separated words, case-folded.
QStringList searchWords(QStringView text);

// Title, name, maker and year, case-folded, one per line: a search word never
// contains a line break, so it can only match inside one field.
QString searchText(const GameRecord &record);

// Every word occurs in the search text.
bool matches(QStringView searchText, const QStringList &words);

// The ROM sets in a folder, from one listing of it: "<name>.zip", "<name>.7z"
// and sub-folders give "<name>". A missing or unreadable folder gives none.
QSet<QString> romSetsIn(const QString &folder);

// The game's set is present, or, for a clone, its parent's.
bool isAvailable(const GameRecord &record, const QSet<QString> &romSets);
bool isWorking(const MachineInfo &machine);
bool isBiosOrMechanical(const MachineInfo &machine);

// A year as a number to sort by: "198?" sorts after 1989, a missing or
// unreadable year after every real one.
int yearKey(QStringView year);

// What the list asks of every row over and over while it filters and sorts,
// computed once per catalogue: entry e is at position e (position 0 unused).
class Index
{
public:
    Index() = default;
    explicit Index(const GameTable &table);

    int count() const { return static_cast<int>(m_names.size()) - 1; }
    const QString &name(int entry) const { return m_names[size_t(entry)]; }
    const QString &searchText(int entry) const { return m_search[size_t(entry)]; }
    // The table entry of the game the emulator knows by this name, 0 when none.
    int entryOf(const QString &name) const { return m_entries.value(name); }

    // Ranks of every entry when sorted by this column of the list (0 title,
    // 1 year, 2 maker); ties keep catalogue order. Computed at the first ask.
    const std::vector<int> &ranks(int column, const GameTable &table) const;

private:
    std::vector<QString> m_names;
    std::vector<QString> m_search;
    QHash<QString, int> m_entries;
    mutable std::vector<int> m_ranks[3];
};

} // namespace GameFilter
