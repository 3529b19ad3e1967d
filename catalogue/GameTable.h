#pragma once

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
    QString text() const { return paddedField(m_kept, Width); }
    operator QString() const { return text(); }
    // The field without its padding (what the list shows).
    const QString &unpadded() const { return m_kept; }

private:
    QString m_kept;
};

// What today's emulator tells of a machine. Only a catalogue read from the
// emulator's list XML fills it, and then the four fixed fields stay unassigned
// (they cost nothing): the texts here are kept whole and unpadded. The old
// lists leave it empty (name empty, status Unknown).
struct MachineInfo {
    enum class Status : quint8 { Unknown, Good, Imperfect, Preliminary };
    enum class RomCheck : quint8 { Unchecked, Good, Incomplete, Missing };

    QString name; // the machine's full name (up to 16 characters)
    QString description;
    QString year;
    QString manufacturer;
    QString cloneOf;
    QString romOf;
    QString sourceFile;
    QString sampleOf;
    Status status = Status::Unknown;
    RomCheck romCheck = RomCheck::Unchecked;
    bool isBios = false;
    bool isMechanical = false;
    bool needsFiles = false; // has ROMs or disks to load
};

struct GameRecord {
    FixedText<8> Name;
    FixedText<120> Description;
    FixedText<4> Year;
    FixedText<30> Manufacturer;
    MachineInfo Machine;

    // The name the emulator knows the game by: the full machine name when the
    // catalogue has one, else the name field without its padding.
    QString gameName() const;
    // The three list columns without padding, from whichever source filled them.
    QString title() const;
    QString year() const;
    QString maker() const;
};

// The catalogue: entries 1 to count() are the games in list order; entry 0 exists
// but is never used, so a list row number is also the entry's index.
class GameTable
{
public:
    GameTable();
    explicit GameTable(int count);

    int count() const { return static_cast<int>(m_records.size()) - 1; }

    // Both throw RuntimeError 9 (subscript out of range) outside 0..count().
    GameRecord &at(int index);
    const GameRecord &at(int index) const;

private:
    std::vector<GameRecord> m_records;
};
