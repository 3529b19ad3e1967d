/*
 * Shows the software of several lists as one table, searched, ranked and sorted. m_index.all holds
 * a source and software number for each entry, and m_rows holds places in it for the rows shown,
 * so a lookup goes from row to m_rows to m_index.all to the source. filter() rebuilds m_rows from
 * the search and ends in sortRows(), which reorders them when a column is chosen. prepare()
 * touches no member of the model; setSources() then takes its result over. Verdicts come later, by
 * list name, and are kept with their source.
 */
#include "gui/games/SoftwareListModel.h"

#include "core/Session.h"
#include "core/audit/AuditReport.h"
#include "core/software/SoftwareHistory.h"
#include "gui/games/VerdictMark.h"

#include <QHash>
#include <QPalette>

#include <algorithm>

SoftwareListModel::SoftwareListModel(Session &session, QObject *parent) : QAbstractTableModel(parent), m_session(session)
{
    // The place in m_marks is the verdict's number, and data() looks the icon up the same way, so
    // the array's size must cover every value of the enum.
    for (size_t i = 0; i < m_marks.size(); ++i)
        m_marks[i] = VerdictMark::icon(SetVerdict::Summary(i));
}

SoftwareListModel::Prepared SoftwareListModel::prepare(std::vector<Source> &&sources)
{
    Prepared prepared;
    prepared.sources = std::move(sources);
    std::vector<const std::vector<Software> *> lists;
    for (const Source &source : prepared.sources) {
        // A pointer into prepared.sources, so the sources are moved there first and must stay put
        // until build() has read them.
        lists.push_back(&source.list.software);
        auto names = std::make_shared<std::vector<QString>>();
        names->reserve(source.list.software.size());
        for (const Software &software : source.list.software)
            names->push_back(software.name);
        prepared.names.push_back(std::move(names));
    }
    prepared.index = SoftwareIndex::build(lists);
    return prepared;
}

void SoftwareListModel::setSources(Prepared &&prepared, const QString &system, const QString &search)
{
    // Sources and index have to change together inside the reset: the index's references are
    // places in m_sources and mean nothing with other sources.
    beginResetModel();
    m_sources = std::move(prepared.sources);
    m_index = std::move(prepared.index);
    m_system = system;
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
    // For a row out of range source is left as it was, so a caller tests the returned pointer
    // before using it. The pointer leads into m_sources and is good only until the next
    // setSources().
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    const Ref ref = m_index.all[size_t(m_rows[size_t(row)])];
    if (source)
        *source = &m_sources[size_t(ref.source)];
    return &m_sources[size_t(ref.source)].list.software[size_t(ref.software)];
}

void SoftwareListModel::favouritesChanged()
{
    // In an empty table the last row would be -1, which makes no valid index. Only the title
    // column draws the star, so only that one is redrawn.
    if (!m_rows.empty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::DisplayRole});
}

void SoftwareListModel::setVerdicts(const QString &list, const SoftwareAudit::Verdicts &verdicts,
                                    std::vector<qint8> byPlace)
{
    bool changed = false;
    for (Source &source : m_sources) {
        // The loop does not stop at the first match: each source with this list's name takes the
        // verdicts.
        if (source.use.list != list)
            continue;
        // Matched to the rows by the worker; one that does not fit is not this list's.
        if (byPlace.size() == source.list.software.size())
            source.verdicts = byPlace;
        else
            source.verdicts.assign(source.list.software.size(), -1);
        // A folder of damaged archives is told of in a few lines, not one each.
        source.auditProblems = verdicts.problems.mid(0, 3);
        // Of 5 problems the first 3 are kept and one more line tells of the other 2.
        if (verdicts.problems.size() > 3)
            source.auditProblems << QStringLiteral("%1 more places of %2 could not be read.")
                                        .arg(verdicts.problems.size() - 3)
                                        .arg(list);
        source.audited = true;
        changed = true;
    }
    if (!changed || m_rows.empty())
        return;
    // New verdicts change the keys only of the ROMs column; sorted by any other, the rows stay
    // where they are and need just a redraw.
    if (m_sortColumn == Roms)
        sort(m_sortColumn, m_sortOrder);
    emit dataChanged(index(0, Roms), index(int(m_rows.size()) - 1, Roms));
}

std::optional<SetVerdict::Summary> SoftwareListModel::verdictOf(const Ref &ref) const
{
    const Source &source = m_sources[size_t(ref.source)];
    // The verdicts may still be empty while a list waits for its check, so the size is tested
    // before the place is read.
    if (size_t(ref.software) >= source.verdicts.size() || source.verdicts[size_t(ref.software)] < 0)
        return std::nullopt;
    return SetVerdict::Summary(source.verdicts[size_t(ref.software)]);
}

int SoftwareListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for the children of a cell, and a table has none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SoftwareListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SoftwareListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum; a new column needs its caption at the same place, as
    // ColumnCount is the only bound checked below.
    static const char *const captions[] = {"Title", "Year", "Publisher", "List", "ROMs"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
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
        case Roms: {
            const std::optional<SetVerdict::Summary> verdict = verdictOf(m_index.all[size_t(m_rows[size_t(index.row())])]);
            // Beside its mark a word; the tip says it all.
            return verdict ? VerdictMark::shortWord(AuditReport::summaryWords(*verdict)) : QString();
        }
        }
        return {};
    case Qt::DecorationRole:
        if (index.column() == Roms) {
            if (const auto verdict = verdictOf(m_index.all[size_t(m_rows[size_t(index.row())])]))
                return m_marks[size_t(*verdict)];
        }
        return {};
    case Qt::ForegroundRole:
        if (unsupported)
            return QPalette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::ToolTipRole:
        // Without a verdict the ROMs column goes on to the general tips below, where the first
        // that fits wins: not supported, then partly supported, then a compatible list.
        if (index.column() == Roms) {
            if (const auto verdict = verdictOf(m_index.all[size_t(m_rows[size_t(index.row())])]))
                return QStringLiteral("ROMs %1: what the emulator's check says of its files in the ROM folders. "
                                      "It can be started whatever this says.")
                    .arg(AuditReport::summaryWords(*verdict));
        }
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
    // Kept so that sort() can run the same search again when the column order is given up.
    m_searchText = text;
    m_rows.clear();
    const SearchRank::Query query = SearchRank::parse(text);
    m_rows.reserve(m_index.all.size());
    if (query.isEmpty()) {
        for (size_t i = 0; i < m_index.all.size(); ++i)
            m_rows.push_back(int(i));
        sortRows();
        return;
    }
    // A software counts as named only when the query has a single item here and its short name
    // equals that item exactly.
    const QString named = query.spaced.size() == 1 ? query.spaced.first() : QString();
    auto hitOf = [&](int row, SearchRank::Level level) {
        const Ref ref = m_index.all[size_t(row)];
        const Software &software = m_sources[size_t(ref.source)].list.software[size_t(ref.software)];
        SearchRank::Hit hit;
        hit.id = row;
        hit.family = ref.family;
        hit.level = level;
        hit.named = !named.isEmpty() && software.name == named;
        hit.unfinished = software.supported == Software::Supported::No;
        hit.offshoot = SoftwareIndex::isOffshoot(software);
        hit.familySize = m_index.familySizes[size_t(ref.family)];
        hit.titleRank = row;
        hit.familyRank = ref.family;
        return hit;
    };
    std::vector<SearchRank::Hit> hits;
    for (size_t i = 0; i < m_index.all.size(); ++i) {
        // The titles count entries from 1 while the search data is indexed from 0, hence the + 1
        // for the one and not the other.
        const SearchRank::Level level = m_index.titles.level(int(i) + 1, query, m_index.search[i]);
        if (level != SearchRank::NoMatch)
            hits.push_back(hitOf(int(i), level));
    }
    // A family's number is the place of its parent in m_index.all, so hitOf(family) can make the
    // parent's hit when the ranking asks for it. NoMatch says that the search did not find it by
    // itself.
    m_rows = SearchRank::rankByFamily(std::move(hits), [&](int family, SearchRank::Hit &parent) {
        parent = hitOf(family, SearchRank::NoMatch);
        return true;
    });
    sortRows();
}

void SoftwareListModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column >= 0 && column < ColumnCount ? column : -1;
    m_sortOrder = order;
    // Has to come before m_rows changes, so that views can note their persistent indexes while the
    // old rows still hold.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const std::vector<int> before = m_rows;
    // sortRows() overwrites the search's order in m_rows, so the way back to it is to filter
    // again.
    if (m_sortColumn < 0)
        filter(m_searchText);
    else
        sortRows();
    // The highlighted software stays highlighted wherever it goes.
    std::vector<int> rowOf(m_index.all.size(), -1);
    // With rows 4, 7, 2 before and 2, 4, 7 now, an index on old row 1 stood for 7; rowOf[7] is 2,
    // so it moves to row 2.
    for (size_t row = 0; row < m_rows.size(); ++row)
        rowOf[size_t(m_rows[row])] = int(row);
    const QModelIndexList old = persistentIndexList();
    QModelIndexList now;
    for (const QModelIndex &index : old) {
        const int row = index.row() < int(before.size()) ? rowOf[size_t(before[size_t(index.row())])] : -1;
        now << (row < 0 ? QModelIndex() : this->index(row, index.column()));
    }
    changePersistentIndexList(old, now);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The search's order within equal keys; a software not checked yet goes last.
void SoftwareListModel::sortRows()
{
    if (m_sortColumn < 0)
        return;
    const auto key = [this](int all) -> QVariant {
        const Ref &ref = m_index.all[size_t(all)];
        const Software &one = m_sources[size_t(ref.source)].list.software[size_t(ref.software)];
        switch (m_sortColumn) {
        // Case is folded so that titles that differ only in capitals count as equal and do not
        // sort apart.
        case Title: return one.description.toCaseFolded();
        case Year: return one.year;
        case Publisher: return one.publisher.toCaseFolded();
        case List: return m_sources[size_t(ref.source)].use.list;
        default: {
            const std::optional<SetVerdict::Summary> verdict = verdictOf(ref);
            return verdict ? VerdictMark::rank(*verdict) : 99;
        }
        }
    };
    // Each key is made once per row, not at each comparison, since folding a title builds a new
    // string.
    std::vector<std::pair<QVariant, int>> keyed;
    keyed.reserve(m_rows.size());
    for (const int all : m_rows)
        keyed.emplace_back(key(all), all);
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Descending turns the comparison round instead of reversing the result, so equal keys keep
    // their order both ways: A 1985, B 1990, C 1990 becomes B, C, A, where a reversal would give
    // C, B, A.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto &a, const auto &b) {
        const QPartialOrdering order = QVariant::compare(a.first, b.first);
        return descending ? order == QPartialOrdering::Greater : order == QPartialOrdering::Less;
    });
    for (size_t i = 0; i < keyed.size(); ++i)
        m_rows[i] = keyed[i].second;
}
