/*
 * Works out what a game list needs to filter, sort and search a catalogue, from a GameTable and
 * listings of the ROM folders. The free functions keep nothing between calls, while Index fills
 * its caches at the first ask and keeps them, except the family ratings, which setRatings drops.
 * The caches lean on one another: families need the look-up by name, ratings need families, and
 * year and maker ranks start from title order. ranked() gathers these answers into one Hit per
 * matching entry and leaves the ordering to SearchRank. Entries count from 1, so position 0 of a
 * cache indexed by entry stands for no game.
 */
#include "core/catalogue/GameFilter.h"

#include <QFile>

#include <algorithm>
#include <limits>

#include <dirent.h>
#include <sys/stat.h>

namespace GameFilter {

namespace {

using SearchRank::folded;

// Entries by title: case-folded, from the first letter or digit ("'88 Games"
// among the eights, "\"Pretty Soldier\"" among the p's). The first nine
// characters, seven bits each (a character beyond ASCII counts as the
// highest), settle most comparisons; titles alike that far, as a parent's
// clones mostly are, are compared whole, folded once into one block.
template <typename TitleOf>
std::vector<int> byTitle(int n, TitleOf titleOf)
{
    // Holds an offset into the shared characters, not a pointer: the buffer may move while later
    // titles are added.
    struct Key {
        quint64 head;
        quint32 at;
        quint32 size;
        int entry;
    };
    std::vector<Key> keys(static_cast<size_t>(n));
    std::vector<char16_t> chars;
    chars.reserve(size_t(n) * 40);
    for (int entry = 1; entry <= n; ++entry) {
        const QStringView title = titleOf(entry);
        qsizetype from = 0;
        while (from < title.size() && !SearchRank::isLetterOrDigit(title[from].unicode()))
            ++from;
        // A title without a letter or digit is kept whole, so "!!!" sorts by its punctuation and
        // not as an empty title.
        if (from == title.size())
            from = 0;
        const auto at = quint32(chars.size());
        const auto size = quint32(title.size() - from);
        chars.resize(chars.size() + size);
        // Taken after the resize, which may have moved the buffer.
        char16_t *to = chars.data() + at;
        for (const QChar c : title.sliced(from))
            *to++ = SearchRank::foldedChar(c.unicode());
        // Nine times seven bits fill 63 of the 64. A short title is padded with zeros, so "88
        // games" (eight characters) comes before a longer title that begins the same.
        quint64 head = 0;
        for (quint32 i = 0; i < 9; ++i)
            head = (head << 7) | (i < size ? std::min<char16_t>(chars[at + i], 0x7f) : 0);
        keys[size_t(entry) - 1] = {head, at, size, entry};
    }
    std::sort(keys.begin(), keys.end(), [&chars](const Key &a, const Key &b) {
        if (a.head != b.head)
            return a.head < b.head;
        const int c = std::u16string_view(chars.data() + a.at, a.size)
                          .compare(std::u16string_view(chars.data() + b.at, b.size));
        // std::sort does not keep equal elements in place, so the entry number settles equal
        // titles and the order comes out the same each time.
        return c != 0 ? c < 0 : a.entry < b.entry;
    });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const Key &key : keys)
        order.push_back(key.entry);
    return order;
}

} // namespace

// The callback turns entry numbers, which start at 1, into positions in titles, which start at 0.
// The result holds entry numbers.
std::vector<int> titleOrder(const std::vector<QStringView> &titles)
{
    return byTitle(int(titles.size()), [&titles](int entry) { return titles[size_t(entry) - 1]; });
}

QStringList searchWords(QStringView text)
{
    return SearchRank::parse(text).spaced;
}

// The order of the lines matters to Index::isOffshoot, which cuts the year off at the last line
// break. The 3 in the reserve is for the line breaks.
QString searchText(const GameTable &table, int entry)
{
    const QString title = table.title(entry);
    const QString name = table.gameName(entry);
    const QString maker = table.maker(entry);
    const QString year = table.year(entry);
    QString text;
    text.reserve(title.size() + name.size() + maker.size() + year.size() + 3);
    text.append(title).append(u'\n').append(name).append(u'\n').append(maker).append(u'\n').append(year);
    return folded(std::move(text));
}


QSet<QString> romSetsIn(const QString &folder)
{
    QSet<QString> sets;
    if (folder.isEmpty())
        return sets;
    // readdir gives each entry's type with its name; QDir would ask the file
    // system about each of tens of thousands of files.
    const QByteArray path = QFile::encodeName(folder);
    DIR *dir = opendir(path.constData());
    if (!dir)
        return sets;
    // The name is a view into readdir's own buffer, which the next call may overwrite, so whatever
    // goes into the set is copied first. Names with a leading dot are passed over, "." and ".."
    // among them.
    while (const dirent *entry = readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        // Some file systems report no type, and a link reports only that it is one. stat follows
        // the link, so a link to a folder counts as a folder; if stat fails, the name is still
        // tried as an archive.
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            const QByteArray full = path + '/' + name.toByteArray();
            isFolder = ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder) {
            sets.insert(QFile::decodeName(name.toByteArray()));
            continue;
        }
        // "pacman.ZIP" gives "pacman", and having "pacman.7z" beside it adds nothing, as the set
        // holds each name once. A sub-folder has been entered above under its whole name.
        for (const QByteArrayView suffix : {QByteArrayView(".zip"), QByteArrayView(".7z")}) {
            if (name.size() > suffix.size()
                && name.last(suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0) {
                sets.insert(QFile::decodeName(name.chopped(suffix.size()).toByteArray()));
                break;
            }
        }
    }
    closedir(dir);
    return sets;
}

QSet<QString> romSetsIn(const QStringList &folders)
{
    QSet<QString> sets;
    for (const QString &folder : folders) {
        if (sets.isEmpty())
            sets = romSetsIn(folder); // the usual single folder, without a copy
        else
            sets.unite(romSetsIn(folder));
    }
    return sets;
}

// isCurrent() is asked first because needsFiles() is also false for an old list's games, where it
// only means that nothing is known. Without that test every old game would count as available.
bool isAvailable(const GameTable &table, int entry, const QSet<QString> &romSets)
{
    // A machine with nothing to load runs as it is.
    if (table.isCurrent() && !table.needsFiles(entry))
        return true;
    if (romSets.contains(table.gameName(entry)))
        return true;
    const QStringView parent = table.cloneOf(entry);
    return !parent.isEmpty() && romSets.contains(parent.toString());
}

// A null set sets no limit, but a folder set that is present and empty lets no name through.
bool passesFolders(const Options &options, const QString &name)
{
    return (!options.folder || options.folder->contains(name)) && (!options.hidden || !options.hidden->contains(name));
}

bool isWorking(MachineInfo::Status status)
{
    return status == MachineInfo::Status::Good || status == MachineInfo::Status::Imperfect;
}

// An old list's games have 0 coins in the table, so none of them passes.
bool isArcade(const GameTable &table, int entry)
{
    return table.coins(entry) > 0 && table.hasScreen(entry) && !table.isBios(entry) && !table.isMechanical(entry);
}

// Doubling the number leaves room for the unsure mark: "1989" gives 3978, "198?" reads as 1989 and
// gives 3979, and "1990" gives 3980. Reading stops at the first other character. A text that does
// not start with a digit gets the largest int and so sorts last.
int yearKey(QStringView year)
{
    year = year.trimmed();
    if (year.isEmpty() || !year.front().isDigit())
        return std::numeric_limits<int>::max();
    int key = 0;
    for (QChar c : year) {
        if (c.isDigit())
            key = key * 10 + c.digitValue();
        else if (c == u'?')
            key = key * 10 + 9;
        else
            break;
    }
    // An unsure digit sorts after every sure one of its decade.
    return key * 2 + (year.contains(u'?') ? 1 : 0);
}

// The vector has one position more than there are games, so once filled it is never empty, even
// for an empty catalogue, and is not built again. The reference returned therefore stays good as
// long as the index. The entry is not range-checked here.
const QString &Index::name(int entry) const
{
    if (m_names.empty()) {
        m_names.resize(size_t(m_count) + 1);
        for (int e = 1; e <= m_count; ++e)
            m_names[size_t(e)] = m_table->gameName(e);
    }
    return m_names[size_t(entry)];
}

const QString &Index::searchText(int entry) const
{
    if (m_search.empty()) {
        m_search.resize(size_t(m_count) + 1);
        for (int e = 1; e <= m_count; ++e)
            m_search[size_t(e)] = GameFilter::searchText(*m_table, e);
    }
    return m_search[size_t(entry)];
}

int Index::entryOf(const QString &name) const
{
    if (m_entries.isEmpty() && m_count > 0) {
        m_entries.reserve(m_count);
        // Backwards, so that of two games with one name the first wins.
        for (int e = m_count; e >= 1; --e)
            m_entries.insert(this->name(e), e);
    }
    // A name not found gives the hash's default int, 0, which is no game's entry.
    return m_entries.value(name);
}

// Turns a sorted list of entries inside out, so that comparing two rows takes two look-ups. A
// column outside 0 to 2 is clamped to the nearest, and an empty catalogue gives an empty vector.
const std::vector<int> &Index::ranks(int column) const
{
    column = std::clamp(column, 0, 2);
    std::vector<int> &ranks = m_ranks[column];
    if (!ranks.empty() || m_count <= 0)
        return ranks;

    const int n = m_count;
    std::vector<int> order;
    if (column == 0) {
        order.assign(titleOrder().begin(), titleOrder().end());
    } else if (column == 1) {
        // Sorted from title order, so that the games of one year (or one
        // maker) keep their titles' order, not the emulator's short names'.
        order.assign(titleOrder().begin(), titleOrder().end());
        // Worked out once per entry, since the sort compares each entry many times.
        std::vector<int> years(size_t(n) + 1);
        for (int entry = 1; entry <= n; ++entry)
            years[size_t(entry)] = yearKey(m_table->year(entry));
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return years[size_t(a)] < years[size_t(b)]; });
    } else {
        order.assign(titleOrder().begin(), titleOrder().end());
        std::vector<QString> keys(size_t(n) + 1);
        for (int entry = 1; entry <= n; ++entry)
            keys[size_t(entry)] = folded(m_table->maker(entry));
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }
    ranks.assign(size_t(n) + 1, 0);
    // An order of 3, 1, 2 gives entry 3 rank 0, entry 1 rank 1 and entry 2 rank 2. Position 0 of
    // ranks is not a game's.
    for (int position = 0; position < n; ++position)
        ranks[size_t(order[size_t(position)])] = position;
    return ranks;
}

std::span<const int> Index::titleOrder() const
{
    // Today's emulator's catalogue comes with its order, worked out when it was stored.
    const std::span<const int> stored = m_table->storedTitleOrder().entries();
    // A stored order of another length cannot cover this table's entries one for one, so it is
    // passed over and the titles are sorted here. The span points into the table or into this
    // index and must not outlive them.
    if (stored.size() == size_t(m_count))
        return stored;
    if (m_titleOrder.empty() && m_count > 0)
        m_titleOrder = byTitle(m_count, [this](int entry) { return m_table->titleView(entry); });
    return m_titleOrder;
}

const SearchRank::Titles &Index::titles() const
{
    if (!m_titles)
        m_titles.emplace(*m_table);
    return *m_titles;
}

SearchRank::Level Index::matchLevel(int entry, const SearchRank::Query &query) const
{
    // Checked here because searchText() indexes its vector without a check.
    if (entry < 1 || entry > m_count)
        return SearchRank::NoMatch;
    return titles().level(entry, query, searchText(entry));
}

// Follows one step up to the parent. With "puckman" as entry 1 and its clone "pacman" as entry 2,
// both get family 1 and the size kept at position 1 is 2. A clone whose parent is not in the table
// heads a family of its own.
int Index::familyOf(int entry) const
{
    if (m_families.empty() && m_count > 0) {
        m_families.resize(size_t(m_count) + 1);
        m_familySizes.assign(size_t(m_count) + 1, 0);
        for (int e = 1; e <= m_count; ++e) {
            const QStringView parent = m_table->cloneOf(e);
            const int family = parent.isEmpty() ? 0 : entryOf(parent.toString());
            m_families[size_t(e)] = family > 0 ? family : e;
            ++m_familySizes[size_t(m_families[size_t(e)])];
        }
    }
    return entry >= 1 && entry <= m_count ? m_families[size_t(entry)] : 0;
}

int Index::familySize(int entry) const
{
    // familyOf() must run first: it is what fills m_familySizes.
    const int family = familyOf(entry);
    return family > 0 ? m_familySizes[size_t(family)] : 0;
}

void Index::setRatings(QHash<QString, int> ratings, QHash<QString, QString> categories)
{
    m_ratings = std::move(ratings);
    m_categories = std::move(categories);
    // An empty vector makes the next familyRating() work the ratings out again from the new list.
    m_familyRatings.clear();
}

int Index::familyRating(int entry) const
{
    if (m_ratings.isEmpty())
        return -1;
    if (m_familyRatings.empty() && m_count > 0) {
        // Starting at -1 keeps an unrated family apart from one rated 0.
        m_familyRatings.assign(size_t(m_count) + 1, -1);
        for (auto it = m_ratings.cbegin(); it != m_ratings.cend(); ++it) {
            // The list may name games this catalogue lacks; they are skipped.
            const int member = entryOf(it.key());
            if (member == 0)
                continue;
            qint8 &rating = m_familyRatings[size_t(familyOf(member))];
            // A parent rated 70 with a clone rated 85 gives the family 85. Clamping to 0 to 100
            // keeps the value within a qint8 and above the unrated mark.
            rating = qint8(std::max(int(rating), std::clamp(it.value(), 0, 100)));
        }
    }
    const int family = familyOf(entry);
    return family > 0 ? m_familyRatings[size_t(family)] : -1;
}

// The category is asked first and overrules the table's marks; one that starts with none of these
// words leaves the choice to them. An old list's game without such a category ends as OtherScreen,
// since the table gives it a screen and no coins.
SearchRank::Kind Index::kindOf(int entry) const
{
    if (const auto category = m_categories.constFind(name(entry)); category != m_categories.cend()) {
        if (category->startsWith(QLatin1String("Handheld"), Qt::CaseInsensitive))
            return SearchRank::Kind::Handheld;
        if (category->startsWith(QLatin1String("Electromechanical"), Qt::CaseInsensitive)
            || category->startsWith(QLatin1String("Pinball"), Qt::CaseInsensitive))
            return SearchRank::Kind::Mechanical;
    }
    if (m_table->isMechanical(entry) || !m_table->hasScreen(entry))
        return SearchRank::Kind::Mechanical;
    if (m_table->hasLcdScreen(entry))
        return SearchRank::Kind::Handheld;
    return m_table->coins(entry) > 0 ? SearchRank::Kind::ArcadeVideo : SearchRank::Kind::OtherScreen;
}

bool Index::isOffshoot(int entry) const
{
    // Title and maker, the first and third lines of the search text.
    const QString &text = searchText(entry);
    // The year is the last line, so cutting at the last line break leaves the title, short name
    // and maker. The text is case-folded, hence the lower-case words looked for below.
    const qsizetype yearAt = text.lastIndexOf(u'\n');
    const QStringView words = QStringView(text).first(yearAt < 0 ? text.size() : yearAt);
    if (words.contains(u"bootleg"))
        return true;
    // "hack" as a word of its own, not the start of "Hacker".
    for (qsizetype at = words.indexOf(u"hack"); at >= 0; at = words.indexOf(u"hack", at + 1)) {
        // Any character but a letter bounds the word: "(hack)" and "hack2" count, "hacker" and
        // "shack" do not. After a miss the search goes on one character further, so a later "hack"
        // is still found.
        if ((at == 0 || !words[at - 1].isLetter()) && (at + 4 == words.size() || !words[at + 4].isLetter()))
            return true;
    }
    return false;
}

// The entries must lie within the catalogue, as shown is indexed by them before matchLevel()
// checks the range.
std::vector<int> Index::ranked(const SearchRank::Query &query, const std::vector<int> &entries,
                               std::vector<int> *cameAlong) const
{
    const std::vector<int> &titleRanks = ranks(0);
    // The short name is one word, typed as the emulator spells it.
    const QString named = query.spaced.size() == 1 ? query.spaced.first() : QString();
    auto hitOf = [&](int entry, SearchRank::Level level) {
        SearchRank::Hit hit;
        hit.id = entry;
        hit.family = familyOf(entry);
        hit.level = level;
        hit.named = !named.isEmpty() && name(entry) == named;
        hit.noScreen = !m_table->hasScreen(entry);
        hit.unfinished = m_table->status(entry) == MachineInfo::Status::Preliminary;
        hit.noCoins = m_table->coins(entry) == 0;
        hit.kind = kindOf(entry);
        hit.offshoot = isOffshoot(entry);
        hit.familySize = familySize(entry);
        hit.rating = familyRating(entry);
        hit.titleRank = titleRanks[size_t(entry)];
        hit.familyRank = titleRanks[size_t(hit.family)];
        return hit;
    };
    // Marks what the filters let through, matching or not, for the question about parents below.
    std::vector<bool> shown(size_t(m_count) + 1, false);
    std::vector<SearchRank::Hit> hits;
    hits.reserve(entries.size());
    for (const int entry : entries) {
        shown[size_t(entry)] = true;
        const SearchRank::Level level = matchLevel(entry, query);
        if (level != SearchRank::NoMatch)
            hits.push_back(hitOf(entry, level));
    }
    // A parent the filters let through comes along with its clones.
    return SearchRank::rankByFamily(std::move(hits), [&](int family, SearchRank::Hit &parent) {
        // A parent that is not among the given entries was filtered out and must not return
        // through its clones.
        if (!shown[size_t(family)])
            return false;
        parent = hitOf(family, SearchRank::NoMatch);
        // Added to what the vector already holds; it is not cleared here.
        if (cameAlong)
            cameAlong->push_back(family);
        return true;
    });
}

} // namespace GameFilter
