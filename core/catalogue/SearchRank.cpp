/*
 * Prepares a search for comparison and puts its answers in order. parse() folds the text and
 * derives the spellings that titles may use instead, while textHas() and isNear() are the tests by
 * which a title's match level is found elsewhere in this namespace. rankByFamily() takes the rated
 * hits and packs their criteria into integers, so that comparing two numbers compares a whole list
 * of rules. It sorts twice: once to gather families and share out their best value, and once for
 * the final order.
 */
#include "core/catalogue/SearchRank.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace SearchRank {

namespace {


// Tells whether the title word from position at begins with what is left of the word from position
// from. A position past the end of the title word is a plain no, but from must not exceed the
// word's length, or substr() throws; isNear() keeps to that.
bool startsAt(std::u16string_view word, size_t from, std::u16string_view titleWord, size_t at)
{
    return at <= titleWord.size() && titleWord.substr(at).starts_with(word.substr(from));
}

} // namespace

// Gives one unit for one unit, so folded() can write in place and lengths stay the same. Half of a
// surrogate pair has no case of its own and passes unchanged.
char16_t foldedBeyondAscii(char16_t u)
{
    if (QChar::isSurrogate(u))
        return u;
    return char16_t(QChar::toCaseFolded(char32_t(u)));
}

QString folded(QString text)
{
    QChar *c = text.data();
    for (QChar *const end = c + text.size(); c != end; ++c)
        *c = QChar(foldedChar(c->unicode()));
    return text;
}

bool isLetterOrDigitBeyondAscii(char16_t c)
{
    // Half a character outside the basic plane: kept, as a letter.
    return QChar::isSurrogate(c) || QChar::isLetterOrNumber(char32_t(c));
}

namespace {

constexpr std::u16string_view Numerals[] = {u"i", u"ii", u"iii", u"iv", u"v", u"vi", u"vii", u"viii", u"ix", u"x"};

// "2" for "ii" and "ii" for "2", from 1 to 10; empty for any other word.
std::u16string otherNumeral(const std::u16string &word)
{
    // The comparison is with the plain decimal form, so "02" counts as an ordinary word.
    for (int n = 1; n <= 10; ++n) {
        const std::u16string digits = QString::number(n).toStdU16String();
        if (word == digits)
            return std::u16string(Numerals[n - 1]);
        if (word == Numerals[n - 1])
            return digits;
    }
    return {};
}

using Tokens = std::vector<std::u16string>; // words, and "&" as a word of its own

Tokens withNumeralsSwapped(Tokens tokens)
{
    // A lone "1" or "i" would find every title that starts with the other.
    if (tokens.size() < 2)
        return tokens;
    // All numerals change together: "mega man x 2" becomes "mega man 10 ii".
    for (std::u16string &token : tokens) {
        if (std::u16string other = otherNumeral(token); !other.empty())
            token = std::move(other);
    }
    return tokens;
}

// Writes "&" out as "and", and drops a typed "and" unless it is the whole search. Dropping it also
// covers titles with "&", because spelling() leaves that sign out: "bubble and bobble" then
// compares as "bubblebobble".
Tokens withAndSwapped(Tokens tokens)
{
    Tokens out;
    for (std::u16string &token : tokens) {
        if (token == u"&")
            out.push_back(u"and");
        else if (token != u"and" || tokens.size() < 2)
            out.push_back(std::move(token));
    }
    return out;
}

Tokens withoutLeadingThe(Tokens tokens)
{
    if (tokens.size() > 1 && tokens.front() == u"the")
        tokens.erase(tokens.begin());
    return tokens;
}

Spelling spelling(const Tokens &tokens)
{
    Spelling s;
    for (const std::u16string &token : tokens) {
        if (token == u"&")
            continue;
        s.words.push_back(token);
        s.squashed += token;
    }
    return s;
}

} // namespace

Query parse(QStringView text)
{
    Query query;
    const QString simple = folded(text.toString().simplified());
    // Split at spaces only, so punctuation survives here: "Pac-Man" stays "pac-man", while the
    // loop below makes "pac" and "man" of it.
    query.spaced = simple.split(u' ', Qt::SkipEmptyParts);
    Tokens tokens;
    std::u16string word;
    for (QChar c : simple) {
        if (isLetterOrDigit(c.unicode())) {
            word.push_back(c.unicode());
            continue;
        }
        if (!word.empty())
            tokens.push_back(std::move(word));
        // A moved-from string has no guaranteed content, so it must be cleared before the next
        // word is collected.
        word.clear();
        if (c == u'&')
            tokens.push_back(u"&");
    }
    if (!word.empty())
        tokens.push_back(std::move(word));
    const Spelling typed = spelling(tokens);
    query.words = typed.words;
    query.squashed = typed.squashed;

    // Every mix of the three rewritings, each spelling once.
    std::vector<Tokens> forms{tokens};
    for (Tokens (*rewrite)(Tokens) : {withNumeralsSwapped, withAndSwapped, withoutLeadingThe}) {
        // The bound is fixed before forms are added, so a rewriting is applied once to the forms
        // that the earlier ones left, giving eight at most. "the simpsons 2" ends with four:
        // itself, "the simpsons ii", "simpsons 2" and "simpsons ii".
        const size_t before = forms.size();
        for (size_t i = 0; i < before; ++i) {
            Tokens rewritten = rewrite(forms[i]);
            if (std::find(forms.cbegin(), forms.cend(), rewritten) == forms.cend())
                forms.push_back(std::move(rewritten));
        }
    }
    for (size_t i = 1; i < forms.size(); ++i) {
        Spelling other = spelling(forms[i]);
        // Different tokens can shrink to the same letters or to none: "the &" without its "the" is
        // only "&", which spells nothing.
        if (!other.squashed.empty() && other != typed
            && std::find(query.otherSpellings.cbegin(), query.otherSpellings.cend(), other)
                   == query.otherSpellings.cend())
            query.otherSpellings.push_back(std::move(other));
    }
    return query;
}

std::vector<int> rankByFamily(std::vector<Hit> hits, const std::function<bool(int family, Hit &parent)> &broughtParent)
{
    struct Ranked {
        quint32 worth; // by the family's rules, smaller first
        quint32 place; // within the family, smaller first
        size_t hit;
    };
    // worth: named, screen, class, kind, offshoot | level, unfinished, coins;
    // the players' rating counts between the two parts.
    constexpr int LowBits = 6;
    constexpr quint32 NotParent = 1u << 8;
    std::vector<Ranked> ranked;
    ranked.reserve(hits.size() + hits.size() / 4);
    for (size_t i = 0; i < hits.size(); ++i) {
        const Hit &h = hits[i];
        const quint32 notNamed = h.named ? 0 : 1;
        // From the top: one bit for the name, one for the screen, two for the class, two for the
        // kind, one for the offshoot. The low part needs exactly six bits, as the largest level,
        // 8, shifted by two is 32. A new level or kind that outgrows its bits would spill into its
        // neighbour.
        const quint32 high = (notNamed << 6) | (quint32(h.noScreen) << 5) | (quint32(matchClass(h.level)) << 3)
                             | (quint32(h.kind) << 1) | quint32(h.offshoot);
        const quint32 worth = (high << LowBits) | (quint32(h.level) << 2) | (quint32(h.unfinished) << 1)
                              | quint32(h.noCoins);
        const quint32 place = (notNamed << 9) | (h.id == h.family ? 0 : NotParent) | (quint32(h.offshoot) << 7)
                              | (quint32(h.level) << 3) | (quint32(h.noScreen) << 2) | (quint32(h.unfinished) << 1);
        ranked.push_back({worth, place, i});
    }
    // Only brings the members of a family next to each other for the loop below; their order
    // within it does not matter yet.
    std::sort(ranked.begin(), ranked.end(), [&hits](const Ranked &a, const Ranked &b) {
        return hits[a.hit].family < hits[b.hit].family;
    });

    // Each family: its best worth for all, and a parent that did not match
    // brought in after the best of its clones.
    const size_t matched = ranked.size();
    // Brought parents are appended behind the matched entries, so the loop stops at the old size
    // and does not treat them as families. Entries are reached by index because those appends may
    // move both vectors.
    for (size_t first = 0; first < matched;) {
        const int family = hits[ranked[first].hit].family;
        size_t end = first;
        quint32 best = ranked[first].worth;
        size_t leader = first;
        bool parentFound = false;
        for (; end < matched && hits[ranked[end].hit].family == family; ++end) {
            best = std::min(best, ranked[end].worth);
            parentFound = parentFound || hits[ranked[end].hit].id == family;
            const auto placeOf = [&](size_t i) { return std::pair(ranked[i].place, hits[ranked[i].hit].titleRank); };
            if (placeOf(end) < placeOf(leader))
                leader = end;
        }
        if (!parentFound) {
            // The best clone takes the parent's rank. Its place is then at most 702 for a matching
            // level, the brought parent's is 512 + 128 + 64 = 704, and an unnamed clone still
            // carrying the bit has at least 768.
            ranked[leader].place &= ~NotParent;
            Hit parent;
            if (broughtParent && broughtParent(family, parent)) {
                parent.family = family;
                parent.level = NoMatch;
                hits.push_back(parent);
                // After the best clone, even a hack, and before the others.
                ranked.push_back({best, (1u << 9) | (1u << 7) | (quint32(NoMatch) << 3), hits.size() - 1});
            }
        }
        for (size_t i = first; i < end; ++i)
            ranked[i].worth = best;
        first = end;
    }

    std::sort(ranked.begin(), ranked.end(), [&hits](const Ranked &a, const Ranked &b) {
        const Hit &x = hits[a.hit];
        const Hit &y = hits[b.hit];
        const quint32 aHigh = a.worth >> LowBits, bHigh = b.worth >> LowBits;
        const quint32 aLow = a.worth & ((1u << LowBits) - 1), bLow = b.worth & ((1u << LowBits) - 1);
        // Rating and family size are crossed between the two sides, so larger values come first
        // and an unrated family, at -1, comes after the rated ones. Members must agree in rating,
        // size and family rank, a brought parent included, or the family would be torn apart
        // before its number is compared.
        return std::tie(aHigh, y.rating, aLow, y.familySize, x.familyRank, x.family, a.place, x.titleRank, x.id)
               < std::tie(bHigh, x.rating, bLow, x.familySize, y.familyRank, y.family, b.place, y.titleRank, y.id);
    });
    std::vector<int> ids;
    ids.reserve(ranked.size());
    for (const Ranked &r : ranked)
        ids.push_back(hits[r.hit].id);
    return ids;
}

bool textHas(QStringView searchText, QStringView word)
{
    // The third line is the maker (or publisher): there a word counts whole.
    qsizetype makerAt = searchText.indexOf(u'\n');
    // Finds the second line break, where the third line starts. A text with fewer than three
    // breaks has no closed maker line and is searched as a whole.
    makerAt = makerAt < 0 ? -1 : searchText.indexOf(u'\n', makerAt + 1);
    const qsizetype makerEnd = makerAt < 0 ? -1 : searchText.indexOf(u'\n', makerAt + 1);
    if (makerAt < 0 || makerEnd < 0)
        return searchText.contains(word);
    if (searchText.first(makerAt).contains(word) || searchText.sliced(makerEnd).contains(word))
        return true;
    const QStringView maker = searchText.sliced(makerAt + 1, makerEnd - makerAt - 1);
    const auto apart = [&](qsizetype at) { return at < 0 || at >= maker.size() || !isLetterOrDigit(maker[at].unicode()); };
    // Goes on after a rejected place, since a later one may stand alone: in "bigsega sega" the
    // first "sega" follows a letter and the second counts.
    for (qsizetype at = maker.indexOf(word); at >= 0; at = maker.indexOf(word, at + 1)) {
        if (apart(at - 1) && apart(at + word.size()))
            return true;
    }
    return false;
}

bool isNear(std::u16string_view word, std::u16string_view titleWord)
{
    // Skips the common beginning and tries one edit at the first difference. The title word may go
    // on after the match. For "galaxan" and "galaxian" that is index 5, where "an" meets "an" once
    // the title's "i" is passed over; for "galxaian" it is index 3, where "xa" and "ax" are
    // swapped and "ian" follows in both.
    size_t i = 0;
    const size_t same = std::min(word.size(), titleWord.size());
    while (i < same && word[i] == titleWord[i])
        ++i;
    if (i == word.size())
        return true;
    return startsAt(word, i + 1, titleWord, i + 1)   // one letter wrong
           || startsAt(word, i + 1, titleWord, i)    // one too many
           || startsAt(word, i, titleWord, i + 1)    // one missing
           || (i + 1 < word.size() && i + 1 < titleWord.size() && word[i] == titleWord[i + 1]
               && word[i + 1] == titleWord[i] && startsAt(word, i + 2, titleWord, i + 2)); // two swapped
}

} // namespace SearchRank
