#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How well a game answers a search, so that the results can come best first.
// Case and punctuation do not matter: "pacman", "pac man" and "Pac-Man" are
// the same search, compared word by word and with everything but letters and
// digits taken out.
namespace SearchRank {

// Best first.
enum Level : quint8 {
    SameTitle,           // the title without its bracketed part is the search
    MainTitle,           // the title before its subtitle (": ...", " - ...") is the search
    TitleStarts,         // the title starts with it
    TitleStartsNumbered, // the same, with a number next ("Metal Slug 3" for "metal slug")
    WordsStart,          // each word of it starts a word of the title
    Contains,            // every word occurs in the title, the name, the maker (whole words) or the year
    NearTitle,           // the title without its bracketed part is one edit from the search
    Near,                // every word occurs, a word of 5 or more letters one edit from a title word
    NoMatch
};

// Levels a player takes for equally good answers: the title is the search
// or starts with it; its words start with the search's; it holds them; a
// slip of the finger. Within one, what a machine is counts before the level.
inline int matchClass(Level level)
{
    return level <= TitleStartsNumbered ? 0 : level == WordsStart ? 1 : level == Contains ? 2 : 3;
}

// What a machine is, as far as a search cares: players mean the arcade
// video game before a console or computer of the same name, those before a
// handheld or LCD game, and those before a pinball, fruit or other mechanical
// machine.
enum class Kind : quint8 { ArcadeVideo, OtherScreen, Handheld, Mechanical };

// Every word of the search text (title, name, maker and year, folded, one a
// line) holds the word; in the maker only as a whole word ("nes" is no
// part of "Business").
bool textHas(QStringView searchText, QStringView word);

// The letters and digits of a search, word by word and joined.
struct Spelling {
    std::vector<std::u16string> words; // the runs of letters and digits
    std::u16string squashed;          // those runs joined

    bool operator==(const Spelling &) const = default;
};

// A search as typed, case-folded.
struct Query {
    QStringList spaced;               // the words between white space, looked for in every field
    std::vector<std::u16string> words; // the runs of letters and digits
    std::u16string squashed;          // those runs joined
    // The same search written as titles also write it: "2" as "ii" and back
    // (1 to 10), "&" as "and" and "and" left out, without a leading "the".
    std::vector<Spelling> otherSpellings;

    bool isEmpty() const { return spaced.isEmpty(); }
    bool operator==(const Query &) const = default;
};

Query parse(QStringView text);

// Case folding, quick for ASCII.
QString folded(QString text);
char16_t foldedBeyondAscii(char16_t c);
inline char16_t foldedChar(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    return foldedBeyondAscii(c);
}
bool isLetterOrDigitBeyondAscii(char16_t c);
inline bool isLetterOrDigit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return isLetterOrDigitBeyondAscii(c);
}

// What decides the place of one answer to a search among the others.
struct Hit {
    int id = 0;              // the caller's own number for the answer
    int family = 0;          // the id of its family's parent; its own id when it has none
    Level level = NoMatch;   // NoMatch: a parent brought along by its clones
    bool named = false;      // its short name is the search
    bool noScreen = false;   // shows nothing on a screen (a fruit machine)
    bool unfinished = false; // a preliminary driver, software not supported
    bool noCoins = false;    // no coin slot (a console, a computer)
    Kind kind = Kind::ArcadeVideo;
    bool offshoot = false;   // a bootleg or a hack; pirate, unlicensed or prototype software
    int familySize = 1;      // the parent and all its clones, matching or not
    int rating = -1;         // the family's rating by players (0-100); -1: none
    int titleRank = 0;       // its place in title order; no two the same
    int familyRank = 0;      // the parent's place in title order
};

// The ids of these hits, best first, a family together at its best member's
// place:
//  - a family with a member whose short name is the search;
//  - one with a member that shows a screen (screenless machines last);
//  - the best class of the match (see matchClass);
//  - what it is (see Kind), then an original before a bootleg or hack;
//  - the family players rate higher (a rated family before one without);
//  - the best level of the match;
//  - a finished driver or supported software, then coin slots;
//  - the larger family (a famous game has many clones), then title order.
// Within a family: the member named by the search, the parent (or, when the
// parent does not match, the best clone and then the parent), then the other
// members, originals before bootlegs and hacks, by level and title. broughtParent(family, &parent) fills in a
// parent that did not match but is shown, to come along with its clones.
std::vector<int> rankByFamily(std::vector<Hit> hits, const std::function<bool(int family, Hit &parent)> &broughtParent);

// A query word is at most one letter wrong, missing, extra or swapped with
// its neighbour from the start of a word: "galaxan" and "galxaian" are near
// "galaxian", "galaxa" is near "galaxians".
bool isNear(std::u16string_view word, std::u16string_view titleWord);

} // namespace SearchRank
