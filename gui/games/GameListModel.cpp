/*
 * Shows the session's games as table rows, with row 0 standing for entry 1. The model keeps no
 * game data, just the number of rows and the mark icons; data() asks the session each time. A
 * changed catalogue resets all rows, while new ROM checks or a finished audit repaint just the
 * ROMs column. Its words and its mark both come from verdictOf(), so they can't disagree about a
 * machine.
 */
#include "gui/games/GameListModel.h"

#include "core/Session.h"
#include "core/audit/AuditReport.h"
#include "core/audit/ShownVerdict.h"
#include "gui/games/VerdictMark.h"

#include <QHash>

#include <algorithm>

GameListModel::GameListModel(const Session &session, QObject *parent)
    : QAbstractTableModel(parent), m_session(session)
{
    connect(&session, &Session::catalogueChanged, this, [this] { replaceRows(m_session.gameCount()); });
    connect(&session, &Session::romChecksChanged, this, &GameListModel::marksChanged);
    connect(&session, &Session::romAuditEnded, this, &GameListModel::marksChanged);
}

// A cell has no children, so a valid parent has no rows; Qt asks this of table models too.
int GameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GameListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(Column::Count);
}

QVariant GameListModel::data(const QModelIndex &index, int role) const
{
    const int entry = index.row() + 1;
    // Checked against the table's own count, as m_rows changes only in replaceRows() and may
    // differ from it until then.
    if (!index.isValid() || entry > m_session.games().count())
        return {};
    const GameTable &table = m_session.games();
    const auto column = static_cast<Column>(index.column());
    // A table that isn't current gets no marks; the request then falls to the next test and
    // returns nothing.
    if (role == Qt::DecorationRole && column == Column::Roms && table.isCurrent())
        return verdictMark(verdictOf(entry));
    if (role != Qt::DisplayRole && role != FieldRole && role != Qt::ToolTipRole)
        return {};

    // For a table that isn't current FieldRole gives the record's own text and nothing for ROMs.
    // For a current one it goes on to the switch below and gets the same titles, years and makers
    // as the display.
    if (role == FieldRole && !table.isCurrent()) {
        const GameRecord &record = table.at(entry);
        switch (column) {
        case Column::Name: return record.Description.text();
        case Column::Year: return record.Year.text();
        case Column::Manufacturer: return record.Manufacturer.text();
        case Column::Roms:
        case Column::Category:
        case Column::Count: return {};
        }
    }
    // Shown without padding: the view would otherwise elide every title.
    switch (column) {
    case Column::Name: return table.title(entry);
    case Column::Year: return table.year(entry);
    case Column::Manufacturer: return table.maker(entry);
    case Column::Roms: {
        // No verdict leaves the words empty rather than naming some default state.
        const auto verdict = verdictOf(entry);
        const QString words = verdict ? AuditReport::summaryWords(*verdict) : QString();
        // Beside its mark the column says it in a word; the tip says it all.
        return role == Qt::DisplayRole ? VerdictMark::shortWord(words) : words;
    }
    case Column::Category:
    case Column::Count: break;
    }
    return {};
}

QVariant GameListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (static_cast<Column>(section)) {
    case Column::Name: return QStringLiteral("Name");
    case Column::Year: return QStringLiteral("Year");
    case Column::Manufacturer: return QStringLiteral("Manufactur");
    case Column::Roms: return QStringLiteral("ROMs");
    case Column::Category: return QStringLiteral("Category");
    case Column::Count: break;
    }
    return {};
}

void GameListModel::replaceRows(int count)
{
    // One reset: the proxy and the view build their row maps once, from the
    // whole list, instead of taking the rows in as an insertion.
    beginResetModel();
    // A negative count is taken as an empty list.
    m_rows = std::max(count, 0);
    endResetModel();
}

void GameListModel::marksChanged()
{
    // Without rows the last index would be row -1, which is invalid in dataChanged.
    if (m_rows == 0)
        return;
    const int column = static_cast<int>(Column::Roms);
    // Covers every row, as the signals don't say which machines changed, but names only this
    // column and the two roles drawn in it.
    emit dataChanged(index(0, column), index(m_rows - 1, column), {Qt::DisplayRole, Qt::DecorationRole});
}

std::optional<SetVerdict::Summary> GameListModel::verdictOf(int entry) const
{
    // Quarnel's own audit once it has one, else the emulator's check, in the same words and marks.
    const auto shown = ShownVerdict::of(m_session.romAudit(), m_session.games(), entry, m_session.gameIndex().name(entry));
    return shown ? std::optional(shown->summary) : std::nullopt;
}

QVariant GameListModel::verdictMark(std::optional<SetVerdict::Summary> verdict) const
{
    if (!verdict)
        return {};
    // The verdict's numeric value is the position in m_marks, so each value of the enum needs a
    // place there.
    QIcon &mark = m_marks[static_cast<size_t>(*verdict)];
    // A null icon means not made yet. The reference writes the new icon into the cache, so each
    // verdict's icon is made once and then shared by all its rows.
    if (mark.isNull())
        mark = VerdictMark::icon(*verdict);
    return mark;
}
