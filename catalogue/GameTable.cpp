/*
 * Holds the game list in memory and cuts or pads the texts of its fixed-width fields. Fields are
 * kept without trailing spaces, which are put back when the full width is read. A record answers
 * from its machine data when that has a name, else from the fixed fields, so callers need not know
 * which source filled it.
 */
#include "catalogue/GameTable.h"

#include "app/RuntimeError.h"

#include <algorithm>

QString fixedWidth(QStringView text, int width)
{
    QString field(width, Qt::Uninitialized);
    const qsizetype kept = std::min<qsizetype>(text.size(), width);
    std::copy_n(text.data(), kept, field.data());
    std::fill(field.data() + kept, field.data() + width, QChar(u' '));
    return field;
}

const QString &blankField(int width)
{
    static const QString spaces(256, u' ');
    static QString fields[257];
    QString &field = fields[std::clamp(width, 0, 256)];
    if (field.isNull())
        field = spaces.left(width);
    return field;
}

QString unpaddedField(QStringView text, int width)
{
    // Cutting comes first: "AB  CD" at width 4 becomes "AB  " and then "AB". Trimming first would
    // leave the spaces in.
    QStringView kept = text.first(std::min<qsizetype>(text.size(), width));
    while (!kept.isEmpty() && kept.back() == u' ')
        kept.chop(1);
    return kept.toString();
}

QString paddedField(const QString &kept, int width)
{
    if (kept.isEmpty())
        return blankField(width);
    if (kept.size() >= width)
        return kept;
    return fixedWidth(kept, width);
}

GameTable::GameTable() : GameTable(0) {}

// One more than count, for the unused entry 0; a negative count gives an empty table.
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

QString GameRecord::gameName() const
{
    return Machine.name.isEmpty() ? Name.unpadded() : Machine.name;
}

QString GameRecord::title() const
{
    return Machine.name.isEmpty() ? Description.unpadded() : Machine.description;
}

QString GameRecord::year() const
{
    return Machine.name.isEmpty() ? Year.unpadded() : Machine.year;
}

QString GameRecord::maker() const
{
    return Machine.name.isEmpty() ? Manufacturer.unpadded() : Machine.manufacturer;
}
