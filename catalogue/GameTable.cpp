#include "catalogue/GameTable.h"

#include "app/Module1.h"

QString fixedWidth(const QString &text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    QString field = text;
    field.resize(width, u' ');
    return field;
}

GameTable::GameTable() : GameTable(0) {}

GameTable::GameTable(int count) : m_records(static_cast<size_t>(count < 0 ? 0 : count) + 1) {}

GameRecord &GameTable::at(int index)
{
    if (index < 0 || index > count())
        throw RuntimeError(RuntimeError::SubscriptOutOfRange);
    return m_records[static_cast<size_t>(index)];
}

const GameRecord &GameTable::at(int index) const
{
    return const_cast<GameTable *>(this)->at(index);
}
