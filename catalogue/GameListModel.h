#pragma once

#include <QAbstractTableModel>

// The game list: a view over AppState::GameTable. Row r (from 0) shows entry
// r + 1; rows are only ever appended in table order, never sorted.
class GameListModel final : public QAbstractTableModel
{
public:
    enum class Column { Name, Year, Manufacturer, Roms, Count };
    // The field exactly as stored, trailing spaces included.
    static constexpr int FieldRole = Qt::UserRole;

    explicit GameListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void removeAllRows();
    // Shows table entries 1 to count as rows.
    void appendRows(int count);
    // Shows table entries 1 to count in place of every row, in one go.
    void replaceRows(int count);
    // The ROM check marks of the rows shown have changed.
    void marksChanged();

private:
    int m_rows = 0;
};
