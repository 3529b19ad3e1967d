#include "gui/games/SoftwareListModel.h"

#include "core/Session.h"
#include "core/software/SoftwareHistory.h"

#include <QHash>
#include <QPalette>

#include <algorithm>

SoftwareListModel::SoftwareListModel(Session &session, QObject *parent) : QAbstractTableModel(parent), m_session(session)
{
}

void SoftwareListModel::setSources(std::vector<Source> &&sources, const QString &system, const QString &search)
{
    beginResetModel();
    m_sources = std::move(sources);
    m_system = system;
    m_all.clear();
    m_search.clear();
    QStringList titles;
    for (size_t s = 0; s < m_sources.size(); ++s) {
        const std::vector<Software> &software = m_sources[s].list.software;
        const int first = int(m_all.size());
        QHash<QString, int> rows;
        rows.reserve(qsizetype(software.size()));
        for (size_t i = 0; i < software.size(); ++i)
            rows.insert(software[i].name, first + int(i));
        for (size_t i = 0; i < software.size(); ++i) {
            const int parent = software[i].cloneOf.isEmpty() ? -1 : rows.value(software[i].cloneOf, -1);
            m_all.push_back({int(s), int(i), parent >= 0 ? parent : first + int(i)});
            const Software &one = software[i];
            // The search's own words, folded as it folds them, one field a line.
            m_search.push_back(
                QStringList{one.description, one.name, one.publisher, one.year}.join(u'\n').toCaseFolded());
            titles << one.description;
        }
    }
    m_titles = SearchRank::Titles(titles);
    m_familySizes.assign(m_all.size(), 0);
    for (const Ref &ref : m_all)
        ++m_familySizes[size_t(ref.family)];
    filter(search);
    endResetModel();
}

void SoftwareListModel::setSearch(const QString &text)
{
    beginResetModel();
    filter(text);
    endResetModel();
}

const Software *SoftwareListModel::softwareAt(int row, const Source **source) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    const Ref ref = m_all[size_t(m_rows[size_t(row)])];
    if (source)
        *source = &m_sources[size_t(ref.source)];
    return &m_sources[size_t(ref.source)].list.software[size_t(ref.software)];
}

void SoftwareListModel::favouritesChanged()
{
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::DisplayRole});
}

int SoftwareListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SoftwareListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant SoftwareListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const captions[] = {"Title", "Year", "Publisher", "List"};
    return section >= 0 && section < 4 ? QString::fromLatin1(captions[section]) : QVariant();
}

QVariant SoftwareListModel::data(const QModelIndex &index, int role) const
{
    const Source *source = nullptr;
    const Software *software = softwareAt(index.row(), &source);
    if (!software)
        return {};
    const bool unsupported = software->supported == Software::Supported::No;
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: {
            // A favourite's star, as in the game list.
            const bool favourite = m_session.softwareHistory().isFavourite(
                SoftwareHistory::keyOf(m_system, source->use.list, software->name));
            return (favourite ? QStringLiteral("\u2605 ") : QString()) + software->description
                   + (unsupported ? QStringLiteral(" (not supported)") : QString());
        }
        case 1: return software->year;
        case 2: return software->publisher;
        case 3: return source->use.compatible ? source->use.list + QStringLiteral(" (compatible)") : source->use.list;
        }
        return {};
    case Qt::ForegroundRole:
        if (unsupported)
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::ToolTipRole:
        if (unsupported)
            return QStringLiteral("The emulator does not support this software yet: it may not start or run.");
        if (software->supported == Software::Supported::Partial)
            return QStringLiteral("The emulator supports this software only in part.");
        if (source->use.compatible)
            return QStringLiteral("From a compatible list: it may not run on this system.");
        return {};
    }
    return {};
}

// Ranked as the game search ranks: the software the search names, then by
// match, supported before unsupported, each family together (the larger
// first, its parent first), then the lists' own order.
void SoftwareListModel::filter(const QString &text)
{
    m_rows.clear();
    const SearchRank::Query query = SearchRank::parse(text);
    m_rows.reserve(m_all.size());
    if (query.isEmpty()) {
        for (size_t i = 0; i < m_all.size(); ++i)
            m_rows.push_back(int(i));
        return;
    }
    const QString named = query.spaced.size() == 1 ? query.spaced.first() : QString();
    auto hitOf = [&](int row, SearchRank::Level level) {
        const Ref ref = m_all[size_t(row)];
        const Software &software = m_sources[size_t(ref.source)].list.software[size_t(ref.software)];
        SearchRank::Hit hit;
        hit.id = row;
        hit.family = ref.family;
        hit.level = level;
        hit.named = !named.isEmpty() && software.name == named;
        hit.unfinished = software.supported == Software::Supported::No;
        hit.familySize = m_familySizes[size_t(ref.family)];
        hit.titleRank = row;
        hit.familyRank = ref.family;
        return hit;
    };
    std::vector<SearchRank::Hit> hits;
    for (size_t i = 0; i < m_all.size(); ++i) {
        const SearchRank::Level level = m_titles.level(int(i) + 1, query, m_search[i]);
        if (level != SearchRank::NoMatch)
            hits.push_back(hitOf(int(i), level));
    }
    m_rows = SearchRank::rankByFamily(std::move(hits), [&](int family, SearchRank::Hit &parent) {
        parent = hitOf(family, SearchRank::NoMatch);
        return true;
    });
}
