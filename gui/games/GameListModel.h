#pragma once

#include "core/audit/RomAudit.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <optional>

class Session;

// The game list: a view over the session's games. Row r (from 0) shows entry
// r + 1, in list order; the proxy sorts and filters. It follows the session:
// another list in hand resets it, new ROM check marks redraw their column.
// The ROMs column shows the verdict with a coloured mark: the last audit's,
// or the emulator's own check's for a machine the audit has not judged.
// The Category column's texts come from the proxy, which keeps them per
// catalogue and extras folder.
class GameListModel final : public QAbstractTableModel
{
public:
    enum class Column { Name, Year, Manufacturer, Roms, Category, Count };
    // The field exactly as stored, trailing spaces included.
    static constexpr int FieldRole = Qt::UserRole;

    explicit GameListModel(const Session &session, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Shows entries 1 to count in place of every row, in one go.
    void replaceRows(int count);
    // The ROM check marks of the rows shown have changed.
    void marksChanged();
    std::optional<SetVerdict::Summary> verdictOf(int entry) const;
    QVariant verdictMark(std::optional<SetVerdict::Summary> verdict) const;

    const Session &m_session;
    int m_rows = 0;
    mutable QIcon m_marks[5]; // one per verdict, made at its first showing
};
