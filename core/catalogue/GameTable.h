#pragma once

#include "core/catalogue/MachineTable.h"
#include "core/catalogue/StoredOrder.h"

#include <QString>

#include <vector>

// Fixed-width text: assigning cuts the text to the width; reading always
// yields exactly the width, padded with spaces on the right. Only the text
// before the padding is kept, so 40,000 records hold their words, not
// their spaces.
QString fixedWidth(QStringView text, int width);
// Width spaces, shared by every field that was never assigned.
const QString &blankField(int width);
// The text cut to the width, without the spaces that padding would restore.
QString unpaddedField(QStringView text, int width);
// Text kept by unpaddedField, padded to the width.
QString paddedField(const QString &kept, int width);

// The kept part of a field's text: cut to the width, without the spaces that
// padding would restore.
QStringView unpaddedView(QStringView text, int width);

// The texts of one list kept side by side in one block instead of one
// allocation each: thousands of short fields cost their characters, not as
// many heap blocks. Each text ends in a NUL of its own, as every QString's
// does, and the block lives as long as any text taken from it.
class TextBlock
{
public:
    // Room for this many characters, NULs included; pages never written to
    // are never touched.
    explicit TextBlock(qsizetype capacity);
    QString add(QStringView text);

private:
    QString m_block;
    qsizetype m_used = 0;
};

template <int Width>
class FixedText
{
public:
    static constexpr int width = Width;

    FixedText() = default;
    FixedText &operator=(QStringView text)
    {
        m_kept = unpaddedField(text, Width);
        return *this;
    }
    FixedText &operator=(const QString &text) { return *this = QStringView(text); }
    // The same, with the kept text put into a list's shared block.
    void assign(QStringView text, TextBlock &block) { m_kept = block.add(unpaddedView(text, Width)); }
    QString text() const { return paddedField(m_kept, Width); }
    operator QString() const { return text(); }
    // The field without its padding (what the list shows).
    const QString &unpadded() const { return m_kept; }

private:
    QString m_kept;
};

// A game of the old lists, in their fixed widths.
struct GameRecord {
    FixedText<8> Name;
    FixedText<120> Description;
    FixedText<4> Year;
    FixedText<30> Manufacturer;
};

// The catalogue: entries 1 to count() are the games in list order; entry 0 exists
// but is never used, so a list row number is also the entry's index. The old
// lists fill fixed-width records; today's emulator's catalogue is served from
// its stored machines.
class GameTable
{
public:
    GameTable();
    // Blank records for the old lists.
    explicit GameTable(int count);
    explicit GameTable(MachineTable machines);

    int count() const { return m_current ? m_machines.count() : static_cast<int>(m_records.size()) - 1; }
    // Filled from today's emulator.
    bool isCurrent() const { return m_current; }

    // Everything that takes an entry throws RuntimeError 9 (subscript out of
    // range) outside 0..count().
    void checkEntry(int entry) const;
    // An old list's record. Today's emulator's games have none: their entries
    // read as blank records and cannot be changed.
    GameRecord &at(int entry);
    const GameRecord &at(int entry) const;

    // The name the emulator knows the game by.
    QString gameName(int entry) const;
    // The three list columns without padding.
    QString title(int entry) const;
    QString year(int entry) const;
    QString maker(int entry) const;
    // The title without a copy, valid as long as the table.
    QStringView titleView(int entry) const;

    // Today's emulator's word on the game; an old list's games have no parent,
    // an unknown status, no flags and no mark.
    QStringView cloneOf(int entry) const;
    QStringView sourceFile(int entry) const;
    MachineInfo::Status status(int entry) const;
    bool isBios(int entry) const;
    bool isMechanical(int entry) const;
    bool needsFiles(int entry) const;
    // An old list's games all count as having a screen.
    bool hasScreen(int entry) const;
    // Only LCD or drawn screens: a handheld or an LCD game.
    bool hasLcdScreen(int entry) const;
    // Coin slots; 0 for an old list's games and for machines without any.
    int coins(int entry) const;
    MachineInfo::RomCheck romCheck(int entry) const;
    void setRomCheck(int entry, MachineInfo::RomCheck mark);

    // Today's emulator's entries in title order, as the store kept them
    // (empty when not known): a load need not sort 40,000 titles again.
    const StoredOrder &storedTitleOrder() const { return m_titleOrder; }
    void setStoredTitleOrder(StoredOrder order) { m_titleOrder = std::move(order); }

private:
    // The machine behind an entry, or -1 for an old list's record.
    int machineOf(int entry) const;

    std::vector<GameRecord> m_records;
    MachineTable m_machines;
    StoredOrder m_titleOrder;
    bool m_current = false;
};
