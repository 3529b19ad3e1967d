#include "core/catalogue/GameFilter.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <numeric>

#include <dirent.h>
#include <sys/stat.h>

namespace GameFilter {

namespace {

// Case folding, with a quick path for ASCII: the catalogue is almost all
// ASCII, and QString::toCaseFolded looks every character up in Unicode's tables.
QString folded(QString text)
{
    QChar *c = text.data();
    for (QChar *const end = c + text.size(); c != end; ++c) {
        const char16_t u = c->unicode();
        if (u < 0x80) {
            if (u >= u'A' && u <= u'Z')
                *c = QChar(char16_t(u + 32));
        } else if (!c->isSurrogate()) {
            *c = QChar(char16_t(QChar::toCaseFolded(char32_t(u))));
        }
    }
    return text;
}

} // namespace

QStringList searchWords(QStringView text)
{
    // simplified() turns every kind of white space into single spaces.
    return folded(text.toString().simplified()).split(u' ', Qt::SkipEmptyParts);
}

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

bool matches(QStringView searchText, const QStringList &words)
{
    return std::all_of(words.cbegin(), words.cend(),
                       [&](const QString &word) { return searchText.contains(word); });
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
    while (const dirent *entry = readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.'))
            continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat info {};
            const QByteArray full = path + '/' + name.toByteArray();
            isFolder = ::stat(full.constData(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder) {
            sets.insert(QFile::decodeName(name.toByteArray()));
            continue;
        }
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

bool isAvailable(const GameTable &table, int entry, const QSet<QString> &romSets)
{
    if (romSets.contains(table.gameName(entry)))
        return true;
    const QStringView parent = table.cloneOf(entry);
    return !parent.isEmpty() && romSets.contains(parent.toString());
}

bool isWorking(MachineInfo::Status status)
{
    return status == MachineInfo::Status::Good || status == MachineInfo::Status::Imperfect;
}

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
    return m_entries.value(name);
}

const std::vector<int> &Index::ranks(int column) const
{
    column = std::clamp(column, 0, 2);
    std::vector<int> &ranks = m_ranks[column];
    if (!ranks.empty() || m_count <= 0)
        return ranks;

    const int n = m_count;
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 1);
    if (column == 1) {
        std::vector<int> years(size_t(n) + 1);
        for (int entry = 1; entry <= n; ++entry)
            years[size_t(entry)] = yearKey(m_table->year(entry));
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return years[size_t(a)] < years[size_t(b)]; });
    } else {
        std::vector<QString> keys(size_t(n) + 1);
        for (int entry = 1; entry <= n; ++entry) {
            keys[size_t(entry)] = column == 0 ? m_table->title(entry) : m_table->maker(entry);
            keys[size_t(entry)] = folded(std::move(keys[size_t(entry)]));
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }
    ranks.assign(size_t(n) + 1, 0);
    for (int position = 0; position < n; ++position)
        ranks[size_t(order[size_t(position)])] = position;
    return ranks;
}

} // namespace GameFilter
