#pragma once

#include "core/catalogue/GameTable.h"
#include "core/catalogue/SearchRank.h"
#include "core/catalogue/SearchTitles.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What the game list can be narrowed to and ordered by, without any window:
// search words, the filters, the ROM sets present on disk and the sort keys.
namespace GameFilter {

struct Options {
    bool availableOnly = false;
    bool hideClones = false;
    bool workingOnly = false;
    bool hideBiosAndMechanical = false;
    bool arcadeOnly = false; // arcade video games: coin slots and a screen
    bool favouritesOnly = false;
    bool withSoftware = false; // machines that name software lists
    // The short names of the chosen machine folder's machines (null: no
    // folder chosen), and of those hidden as mature (null: none hidden).
    std::shared_ptr<const QSet<QString>> folder;
    std::shared_ptr<const QSet<QString>> hidden;

    bool operator==(const Options &) const = default;
    bool foldersOn() const { return folder || hidden; }
};

// The machine's short name is in the folder chosen and not among those hidden.
bool passesFolders(const Options &options, const QString &name);

// The entries (1 to titles.size()) in title order: without regard to case
// or to punctuation before the first letter or digit; ties keep their order.
std::vector<int> titleOrder(const std::vector<QStringView> &titles);

// The search text's whitespace-separated words, case-folded.
QStringList searchWords(QStringView text);

// Title, name, maker and year, case-folded, one per line: a search word never
// contains a line break, so it can only match inside one field.
QString searchText(const GameTable &table, int entry);

// The ROM sets in a folder, from one listing of it: "<name>.zip", "<name>.7z"
// and sub-folders give "<name>". A missing or unreadable folder gives none.
QSet<QString> romSetsIn(const QString &folder);

// The same over several folders.
QSet<QString> romSetsIn(const QStringList &folders);

// Today's emulator's machine needs no files, or the game's set is present,
// or, for a clone, its parent's.
bool isAvailable(const GameTable &table, int entry, const QSet<QString> &romSets);
bool isWorking(MachineInfo::Status status);
// An arcade video game: coin slots and a screen, not a BIOS or a mechanical
// machine. Fruit machines have no screen; consoles and computers no coin slot.
bool isArcade(const GameTable &table, int entry);

// A year as a number to sort by: "198?" sorts after 1989, a missing or
// unreadable year after every real one.
int yearKey(QStringView year);

// What the list asks of every row over and over while it filters and sorts,
// computed per catalogue, each part at its first ask (the first search, the
// first sort by a column, the first look-up by name): entry e is at position e.
// The table must outlive the index; a new catalogue needs a new index.
class Index
{
public:
    explicit Index(const GameTable &table) : m_table(&table), m_count(table.count()) {}

    int count() const { return m_count; }
    const QString &name(int entry) const;
    const QString &searchText(int entry) const;
    // The table entry of the game the emulator knows by this name, 0 when none.
    int entryOf(const QString &name) const;
    // Ranks of every entry when sorted by this column of the list (0 title,
    // 1 year, 2 maker); ties keep title order. Titles sort without regard
    // to case or to punctuation before their first letter or digit.
    const std::vector<int> &ranks(int column) const;
    // The entries in title order.
    std::span<const int> titleOrder() const;

    // How well the entry answers the search (SearchRank::NoMatch: not at all).
    SearchRank::Level matchLevel(int entry, const SearchRank::Query &query) const;
    // The entry of the machine's parent, or its own when it has none here.
    int familyOf(int entry) const;
    // How many machines share the entry's family.
    int familySize(int entry) const;
    // Players' ratings (0-100) by short name, from a list such as
    // bestgames.ini; a family is rated as its best-rated member. Empty: none.
    // categories: catver.ini's by short name; a handheld, electromechanical
    // or pinball one says what the machine is better than the list's marks.
    void setRatings(QHash<QString, int> ratings, QHash<QString, QString> categories = {});
    // The family's rating; -1 when no member is rated.
    int familyRating(int entry) const;

    // These entries narrowed to those that answer the search, best first, a
    // family (a parent and its clones) together at its best member's place:
    //  - a family with a machine whose short name is the search ("pacman");
    //  - one with a machine that shows a screen (screenless fruit machines last);
    //  - the best level of the match;
    //  - a working driver before a preliminary one, coin slots before none;
    //  - the family players rate higher;
    //  - the larger family (a famous game has many clones), then title order.
    // Within a family: the machine named by the search, the parent, then the
    // clones by level and title. An old list has neither clones, screens nor
    // coin slots, so its results go by level and title.
    // The parents that only come along with their clones, not answering the
    // search themselves, are added to cameAlong when one is given.
    std::vector<int> ranked(const SearchRank::Query &query, const std::vector<int> &entries,
                            std::vector<int> *cameAlong = nullptr) const;

private:
    const SearchRank::Titles &titles() const;
    SearchRank::Kind kindOf(int entry) const;
    // A bootleg or a hack, by its maker or title.
    bool isOffshoot(int entry) const;

    const GameTable *m_table;
    int m_count;
    mutable std::vector<QString> m_names;
    mutable std::vector<QString> m_search;
    mutable QHash<QString, int> m_entries;
    mutable std::vector<int> m_ranks[3];
    mutable std::vector<int> m_titleOrder;
    mutable std::vector<int> m_families;    // by entry: its family's entry
    mutable std::vector<int> m_familySizes; // by family entry
    QHash<QString, int> m_ratings;
    QHash<QString, QString> m_categories;
    mutable std::vector<qint8> m_familyRatings; // by family entry; empty while unrated
    mutable std::optional<SearchRank::Titles> m_titles;
};

} // namespace GameFilter
