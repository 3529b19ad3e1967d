#include "core/catalogue/SearchRank.h"

#include "core/catalogue/GameTable.h"

#include <algorithm>
#include <functional>
#include <tuple>

namespace SearchRank {

namespace {

constexpr size_t NearLength = 5;

bool startsAt(std::u16string_view word, size_t from, std::u16string_view titleWord, size_t at)
{
    return at <= titleWord.size() && titleWord.substr(at).starts_with(word.substr(from));
}

} // namespace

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
    for (std::u16string &token : tokens) {
        if (std::u16string other = otherNumeral(token); !other.empty())
            token = std::move(other);
    }
    return tokens;
}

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
        const size_t before = forms.size();
        for (size_t i = 0; i < before; ++i) {
            Tokens rewritten = rewrite(forms[i]);
            if (std::find(forms.cbegin(), forms.cend(), rewritten) == forms.cend())
                forms.push_back(std::move(rewritten));
        }
    }
    for (size_t i = 1; i < forms.size(); ++i) {
        Spelling other = spelling(forms[i]);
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
    constexpr quint32 NotParent = 1u << 5;
    std::vector<Ranked> ranked;
    ranked.reserve(hits.size() + hits.size() / 4);
    for (size_t i = 0; i < hits.size(); ++i) {
        const Hit &h = hits[i];
        const quint32 notNamed = h.named ? 0 : 1;
        const quint32 worth = (notNamed << 6) | (quint32(h.noScreen) << 5) | (quint32(h.level) << 2)
                              | (quint32(h.unfinished) << 1) | quint32(h.noCoins);
        const quint32 place = (notNamed << 6) | (h.id == h.family ? 0 : NotParent) | (quint32(h.level) << 2)
                              | (quint32(h.noScreen) << 1) | quint32(h.unfinished);
        ranked.push_back({worth, place, i});
    }
    std::sort(ranked.begin(), ranked.end(), [&hits](const Ranked &a, const Ranked &b) {
        return hits[a.hit].family < hits[b.hit].family;
    });

    // Each family: its best worth for all, and a parent that did not match
    // brought in after the best of its clones.
    const size_t matched = ranked.size();
    for (size_t first = 0; first < matched;) {
        const int family = hits[ranked[first].hit].family;
        size_t end = first;
        quint32 best = ranked[first].worth;
        size_t leader = first;
        bool parentFound = false;
        for (; end < matched && hits[ranked[end].hit].family == family; ++end) {
            best = std::min(best, ranked[end].worth);
            parentFound = parentFound || hits[ranked[end].hit].id == family;
            if (ranked[end].place < ranked[leader].place)
                leader = end;
        }
        if (!parentFound) {
            ranked[leader].place &= ~NotParent;
            Hit parent;
            if (broughtParent && broughtParent(family, parent)) {
                parent.family = family;
                parent.level = NoMatch;
                hits.push_back(parent);
                ranked.push_back({best, (1u << 6) | (quint32(NoMatch) << 2), hits.size() - 1});
            }
        }
        for (size_t i = first; i < end; ++i)
            ranked[i].worth = best;
        first = end;
    }

    std::sort(ranked.begin(), ranked.end(), [&hits](const Ranked &a, const Ranked &b) {
        const Hit &x = hits[a.hit];
        const Hit &y = hits[b.hit];
        return std::tie(a.worth, y.rating, y.familySize, x.familyRank, x.family, a.place, x.titleRank, x.id)
               < std::tie(b.worth, x.rating, x.familySize, y.familyRank, y.family, b.place, y.titleRank, y.id);
    });
    std::vector<int> ids;
    ids.reserve(ranked.size());
    for (const Ranked &r : ranked)
        ids.push_back(hits[r.hit].id);
    return ids;
}

bool isNear(std::u16string_view word, std::u16string_view titleWord)
{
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

Titles::Titles(const GameTable &table) : Titles(table.count(), [&table](int entry) { return table.titleView(entry); })
{
}

Titles::Titles(const QStringList &titles)
    : Titles(int(titles.size()), [&titles](int entry) { return QStringView(titles[entry - 1]); })
{
}

Titles::Titles(int count, const std::function<QStringView(int entry)> &titleOf)
{
    m_titles.resize(size_t(count) + 1);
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
        for (const QChar c : titleOf(entry)) {
            const char16_t u = c.unicode();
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
            if (!inWord)
                m_wordStarts.push_back(quint32(m_chars.size()) - title.at);
            inWord = true;
            m_chars.push_back(f);
            if (depth == 0)
                base.push_back(f);
        }
        title.size = quint32(m_chars.size()) - title.at;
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
    const quint32 end = index + 1 < title.wordCount ? m_wordStarts[title.wordsAt + index + 1] : title.size;
    return {m_chars.data() + title.at + start, end - start};
}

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
    if (wanted.empty())
        return NoMatch;
    const std::u16string_view letters = squashed(title);
    const std::u16string_view base(m_chars.data() + title.baseAt, title.baseSize);
    if (base == wanted)
        return SameTitle;
    if (letters.starts_with(wanted))
        return TitleStarts;
    // "The King of Fighters '98" is looked for without its "The".
    if (title.wordCount > 1 && word(title, 0) == u"the") {
        if (base.starts_with(u"the") && base.substr(3) == wanted)
            return SameTitle;
        if (letters.substr(3).starts_with(wanted))
            return TitleStarts;
    }
    // Joined ("pacman" in "Ms. Pac-Man") or word by word ("man pac").
    for (quint32 w = 1; w < title.wordCount; ++w) {
        if (letters.substr(m_wordStarts[title.wordsAt + w]).starts_with(wanted))
            return WordsStart;
    }
    const bool everyWordStarts = std::all_of(words.cbegin(), words.cend(), [&](const std::u16string &q) {
        for (quint32 w = 0; w < title.wordCount; ++w) {
            if (word(title, w).starts_with(q))
                return true;
        }
        return false;
    });
    if (everyWordStarts)
        return WordsStart;
    if (letters.find(wanted) != std::u16string_view::npos)
        return Contains;
    return NoMatch;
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
        best = std::min(best, titleLevel(title, other.squashed, other.words));
    }
    if (best != NoMatch)
        return best;
    if (std::all_of(query.spaced.cbegin(), query.spaced.cend(),
                    [&](const QString &q) { return searchText.contains(q); }))
        return Contains;

    // A slip of the finger in a longer word, when every other word is there.
    // The title's words are looked at first: most titles have none near.
    const bool slipped = std::any_of(query.words.cbegin(), query.words.cend(), [&](const std::u16string &q) {
        return q.size() >= NearLength && hasNearWord(title, q);
    });
    if (!slipped)
        return NoMatch;
    for (const std::u16string &q : query.words) {
        const QStringView word(q.data(), qsizetype(q.size()));
        if (!searchText.contains(word) && (q.size() < NearLength || !hasNearWord(title, q)))
            return NoMatch;
    }
    return Near;
}

} // namespace SearchRank
