/*
 * Rates how well a title answers a parsed search, using an index built once. The constructor
 * strips all titles to folded letters and digits in one shared array, with the word starts in
 * another, and keeps offsets into both for each title. level() then tries the typed spelling and
 * the others against that index, falls back to the full search text, and looks for a typing slip
 * last. Nothing is added to the arrays after construction, so the views handed out by squashed()
 * and word() can rely on them.
 */
#include "core/catalogue/SearchTitles.h"

#include "core/catalogue/GameTable.h"

#include <algorithm>

namespace SearchRank {

namespace {

constexpr size_t NearLength = 5;
constexpr std::u16string_view Numerals[] = {u"i", u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix", u"x"};

bool isNumber(std::u16string_view word)
{
    return std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })
           || std::find(std::begin(Numerals), std::end(Numerals), word) != std::end(Numerals);
}

} // namespace

Titles::Titles(const GameTable &table) : Titles(table.count(), [&table](int entry) { return table.titleView(entry); })
{
}

// Entries count from 1, so the first string of the list is entry 1.
Titles::Titles(const QStringList &titles)
    : Titles(int(titles.size()), [&titles](int entry) { return QStringView(titles[entry - 1]); })
{
}

Titles::Titles(int count, const std::function<QStringView(int entry)> &titleOf)
{
    // Slot 0 stays unused so that an entry number is its own index.
    m_titles.resize(size_t(count) + 1);
    // The factors are only estimates for reserving; longer titles make the vectors grow, which is
    // harmless because offsets are stored and not pointers.
    m_chars.reserve(size_t(count) * 32);
    m_wordStarts.reserve(size_t(count) * 5);
    std::u16string base;
    for (int entry = 1; entry <= count; ++entry) {
        Title &title = m_titles[size_t(entry)];
        title.at = quint32(m_chars.size());
        title.wordsAt = quint32(m_wordStarts.size());
        base.clear();
        int depth = 0;
        bool inWord = false;
        // The main title ends at its subtitle: ':', " - ", " / " or a bracket.
        // One that ends in a prime ("Street Fighter II'") is another game.
        bool mainEnded = false;
        char16_t before = 0, last = 0; // the two characters before this one
        for (const QChar c : titleOf(entry)) {
            const char16_t u = c.unicode();
            // A dash or slash counts only with a space on both sides, seen when the second space
            // arrives, so "Pac-Man" is not split.
            const bool subtitle = u == u':' || u == u'(' || u == u'['
                                  || (before == u' ' && (last == u'-' || last == u'/') && u == u' ');
            if (subtitle && !mainEnded) {
                mainEnded = true;
                const bool prime = last == u'\'' || (before == u'\'' && last == u' ');
                // Counts the letters stored so far: "Street Fighter II: The World Warrior" gives
                // 15 for "streetfighterii". Zero means no main title, as titleLevel() refuses an
                // empty search before comparing.
                title.mainSize = prime ? 0 : quint32(m_chars.size()) - title.at;
            }
            before = last;
            last = u;
            // Letters inside brackets go to the title's full letters but not to the base. A stray
            // closing bracket leaves the depth at zero, so the letters after it still count as
            // base.
            if (u == u'(' || u == u'[') {
                ++depth;
            } else if ((u == u')' || u == u']') && depth > 0) {
                --depth;
            }
            if (!isLetterOrDigit(u)) {
                inWord = false;
                continue;
            }
            const char16_t f = foldedChar(u);
            // Starts are relative to the title's first letter, and any other character ends a
            // word: "Ms. Pac-Man" is stored as "mspacman" with starts 0, 2 and 5.
            if (!inWord)
                m_wordStarts.push_back(quint32(m_chars.size()) - title.at);
            inWord = true;
            m_chars.push_back(f);
            if (depth == 0)
                base.push_back(f);
        }
        // Must be taken before a separate base is appended below, or those letters would count as
        // part of the title.
        title.size = quint32(m_chars.size()) - title.at;
        if (title.mainSize >= title.size)
            title.mainSize = 0;
        title.wordCount = quint32(m_wordStarts.size()) - title.wordsAt;
        // Mostly the bracketed part ends the title, and what is left of it
        // begins its letters.
        if (squashed(title).starts_with(base)) {
            title.baseAt = title.at;
        } else {
            title.baseAt = quint32(m_chars.size());
            m_chars.insert(m_chars.end(), base.begin(), base.end());
        }
        title.baseSize = quint32(base.size());
    }
}

std::u16string_view Titles::squashed(const Title &title) const
{
    return {m_chars.data() + title.at, title.size};
}

std::u16string_view Titles::word(const Title &title, quint32 index) const
{
    const quint32 start = m_wordStarts[title.wordsAt + index];
    // Words lie without gaps, so one ends where the next starts and the last ends with the title.
    const quint32 end = index + 1 < title.wordCount ? m_wordStarts[title.wordsAt + index + 1] : title.size;
    return {m_chars.data() + title.at + start, end - start};
}

// The word needs at least two letters, as both are read without a check; level() asks only for
// words of NearLength or more. A title word more than one letter shorter cannot be reached by one
// edit.
bool Titles::hasNearWord(const Title &title, std::u16string_view word) const
{
    for (quint32 w = 0; w < title.wordCount; ++w) {
        const std::u16string_view titleWord = this->word(title, w);
        // One edit leaves one of the first two letters in its place or its
        // neighbour's, which rules out most words at once.
        if (titleWord.size() + 1 < word.size() || titleWord.size() < 2
            || (word[0] != titleWord[0] && word[0] != titleWord[1] && word[1] != titleWord[0]
                && word[1] != titleWord[1]))
            continue;
        if (isNear(word, titleWord))
            return true;
    }
    return false;
}

Level Titles::titleLevel(const Title &title, std::u16string_view wanted,
                         const std::vector<std::u16string> &words) const
{
    // Every text begins with an empty string, so one would otherwise match all titles. Since
    // spelling() fills the joined letters and the words together, the word list is not empty past
    // this point either.
    if (wanted.empty())
        return NoMatch;
    const std::u16string_view letters = squashed(title);
    const std::u16string_view base(m_chars.data() + title.baseAt, title.baseSize);
    if (base == wanted)
        return SameTitle;
    if (letters.substr(0, title.mainSize) == wanted)
        return MainTitle;
    // "The King of Fighters '98" is looked for without its "The".
    const bool the = title.wordCount > 1 && word(title, 0) == u"the";
    // The skipped "The" is three letters, hence the offsets of 3 here: "kingoffighters98" then
    // equals the base of "The King of Fighters '98".
    if (the) {
        if (base.starts_with(u"the") && base.substr(3) == wanted)
            return SameTitle;
        if (title.mainSize > 3 && letters.substr(3, title.mainSize - 3) == wanted)
            return MainTitle;
    }
    if (letters.starts_with(wanted))
        return startLevel(title, 0, wanted);
    if (the && letters.substr(3).starts_with(wanted))
        return startLevel(title, 3, wanted);
    // Joined ("pacman" in "Ms. Pac-Man") or word by word ("man pac").
    for (quint32 w = 1; w < title.wordCount; ++w) {
        if (letters.substr(m_wordStarts[title.wordsAt + w]).starts_with(wanted))
            return WordsStart;
    }
    // Order is ignored, and two search words may be met by the same title word.
    const bool everyWordStarts = std::all_of(words.cbegin(), words.cend(), [&](const std::u16string &q) {
        for (quint32 w = 0; w < title.wordCount; ++w) {
            if (word(title, w).starts_with(q))
                return true;
        }
        return false;
    });
    if (everyWordStarts)
        return WordsStart;
    // This match may begin inside a word and run across word borders.
    if (letters.find(wanted) != std::u16string_view::npos)
        return Contains;
    return NoMatch;
}

// Looks for a word that starts exactly where the search ends. In "Metal Slug 3" the words start at
// 0, 5 and 9; "metalslug" ends at 9, where "3" is a number, while "metal" ends at 5, before
// "slug". A search that ends inside a word finds no such start and is a plain TitleStarts.
Level Titles::startLevel(const Title &title, quint32 from, std::u16string_view wanted) const
{
    const quint32 end = from + quint32(wanted.size());
    for (quint32 w = 0; w + 1 < title.wordCount; ++w) {
        if (m_wordStarts[title.wordsAt + w + 1] == end)
            return isNumber(word(title, w + 1)) ? TitleStartsNumbered : TitleStarts;
    }
    return TitleStarts;
}

Level Titles::level(int entry, const Query &query, QStringView searchText) const
{
    if (entry < 1 || size_t(entry) >= m_titles.size() || query.isEmpty())
        return NoMatch;
    const Title &title = m_titles[size_t(entry)];
    Level best = titleLevel(title, query.squashed, query.words);
    for (const Spelling &other : query.otherSpellings) {
        if (best == SameTitle)
            break;
        // Smaller levels are better, so the minimum keeps the best spelling.
        best = std::min(best, titleLevel(title, other.squashed, other.words));
    }
    if (best != NoMatch)
        return best;
    // The text has to be folded already, since textHas() compares exactly. A search of nothing but
    // punctuation can still match here, though its joined letters are empty.
    if (std::all_of(query.spaced.cbegin(), query.spaced.cend(),
                    [&](const QString &q) { return textHas(searchText, q); }))
        return Contains;

    // A slip of the finger in a longer word, when every other word is there.
    // The title's words are looked at first: most titles have none near.
    const bool slipped = std::any_of(query.words.cbegin(), query.words.cend(), [&](const std::u16string &q) {
        return q.size() >= NearLength && hasNearWord(title, q);
    });
    if (!slipped)
        return NoMatch;
    // One slip is not the limit for the whole search: several long words may each be one edit off,
    // but a short one has to occur as typed.
    for (const std::u16string &q : query.words) {
        const QStringView word(q.data(), qsizetype(q.size()));
        if (!textHas(searchText, word) && (q.size() < NearLength || !hasNearWord(title, q)))
            return NoMatch;
    }
    // Nearest: the whole title is one slip from the search ("donky kong").
    const std::u16string_view base(m_chars.data() + title.baseAt, title.baseSize);
    // isNear() accepts a longer title, so the length is bounded too: "donkykong" has 9 letters,
    // which admits "donkeykong" with 10 as NearTitle and leaves "donkeykongjr" with 12 at Near.
    return base.size() <= query.squashed.size() + 1 && isNear(query.squashed, base) ? NearTitle : Near;
}

} // namespace SearchRank
