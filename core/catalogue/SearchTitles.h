#pragma once

#include "core/catalogue/SearchRank.h"

#include <QStringList>

#include <functional>
#include <string_view>
#include <vector>

class GameTable;

namespace SearchRank {

// The titles of a catalogue made ready for matching, once per catalogue:
// each title's letters and digits, folded, where its words start, the same
// without its bracketed parts ("Galaga (Namco rev. B)": "galaga"), and how
// many of them come before a subtitle ("Street Fighter II: The World
// Warrior": "streetfighterii").
class Titles
{
public:
    Titles() = default;
    explicit Titles(const GameTable &table);
    // Any list of titles: entry e is titles[e - 1].
    explicit Titles(const QStringList &titles);

    // searchText: the entry's title, name, maker and year, folded.
    Level level(int entry, const Query &query, QStringView searchText) const;

private:
    struct Title {
        quint32 at = 0;
        quint32 size = 0;
        quint32 baseAt = 0;
        quint32 baseSize = 0;
        quint32 wordsAt = 0;
        quint32 wordCount = 0;
        quint32 mainSize = 0; // letters before a subtitle; 0 when there is none
    };
    Titles(int count, const std::function<QStringView(int entry)> &titleOf);
    std::u16string_view squashed(const Title &title) const;
    std::u16string_view word(const Title &title, quint32 index) const;
    bool hasNearWord(const Title &title, std::u16string_view word) const;
    Level titleLevel(const Title &title, std::u16string_view wanted, const std::vector<std::u16string> &words) const;
    // The title starts with wanted: whether a number follows it as a word.
    Level startLevel(const Title &title, quint32 from, std::u16string_view wanted) const;

    std::vector<char16_t> m_chars;
    std::vector<quint32> m_wordStarts; // within each title's own letters
    std::vector<Title> m_titles;       // by entry
};

} // namespace SearchRank
