#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string_view>
#include <vector>

class GameTable;

// How well a game answers a search, so that the results can come best first.
// Case and punctuation do not matter: "pacman", "pac man" and "Pac-Man" are
// the same search, compared word by word and with everything but letters and
// digits taken out.
namespace SearchRank {

// Best first.
enum Level : quint8 {
    SameTitle,   // the title without its bracketed part is the search
    TitleStarts, // the title starts with it
    WordsStart,  // each word of it starts a word of the title
    Contains,    // every word occurs in the title, the name, the maker or the year
    Near,        // the same with a word of 5 or more letters one edit from a title word
    NoMatch
};

// A search as typed, case-folded.
struct Query {
    QStringList spaced;  // the words between white space, looked for in every field
    QStringList words;   // the runs of letters and digits
    QString squashed;    // those runs joined

    bool isEmpty() const { return spaced.isEmpty(); }
    bool operator==(const Query &) const = default;
};

Query parse(QStringView text);

// Case folding, quick for ASCII.
QString folded(QString text);
char16_t foldedChar(char16_t c);
bool isLetterOrDigit(char16_t c);

// A query word is at most one letter wrong, missing, extra or swapped with
// its neighbour from the start of a word: "galaxan" and "galxaian" are near
// "galaxian", "galaxa" is near "galaxians".
bool isNear(std::u16string_view word, std::u16string_view titleWord);

// The titles of a catalogue made ready for matching, once per catalogue:
// each title's letters and digits, folded, where its words start, and the
// same without its bracketed parts ("Galaga (Namco rev. B)": "galaga").
class Titles
{
public:
    Titles() = default;
    explicit Titles(const GameTable &table);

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
    };
    std::u16string_view squashed(const Title &title) const;
    std::u16string_view word(const Title &title, quint32 index) const;

    std::vector<char16_t> m_chars;
    std::vector<quint32> m_wordStarts; // within each title's own letters
    std::vector<Title> m_titles;       // by entry
};

} // namespace SearchRank
