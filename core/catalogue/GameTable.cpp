/*
 * Serves one catalogue interface from two kinds of storage: fixed-width records for the old lists
 * and a MachineTable for today's emulator. Each reading method passes its entry through
 * machineOf(), which checks the range and says which storage to read, so callers need not know the
 * kind of list. The text helpers above the table keep fields without their padding and restore it
 * on request, and TextBlock packs many short texts into one shared allocation.
 */
#include "core/catalogue/GameTable.h"

#include "core/RuntimeError.h"

#include <algorithm>

// The buffer starts uninitialized, so the copy and the fill must between them cover the whole
// width.
QString fixedWidth(QStringView text, int width)
{
    QString field(width, Qt::Uninitialized);
    const qsizetype kept = std::min<qsizetype>(text.size(), width);
    std::copy_n(text.data(), kept, field.data());
    std::fill(field.data() + kept, field.data() + width, QChar(u' '));
    return field;
}

// Each width's blank text is made once and shared from then on. The table has room for widths up
// to 256; the widest field of GameRecord is 120.
const QString &blankField(int width)
{
    static const QString spaces(256, u' ');
    static QString fields[257];
    QString &field = fields[std::clamp(width, 0, 256)];
    if (field.isNull())
        field = spaces.left(width);
    return field;
}

// Cuts before stripping: "ab cd" at width 3 becomes "ab " and then "ab". The other way round the
// space would stay. The result points into the text given.
QStringView unpaddedView(QStringView text, int width)
{
    QStringView kept = text.first(std::min<qsizetype>(text.size(), width));
    while (!kept.isEmpty() && kept.back() == u' ')
        kept.chop(1);
    return kept;
}

QString unpaddedField(QStringView text, int width)
{
    return unpaddedView(text, width).toString();
}

TextBlock::TextBlock(qsizetype capacity) : m_block(std::max<qsizetype>(capacity, 1), Qt::Uninitialized) {}

QString TextBlock::add(QStringView text)
{
    if (text.isEmpty())
        return {};
    // data_ptr() reaches the characters without detaching. QString::data() would copy the whole
    // block as soon as one text shares it.
    QStringPrivate &shared = m_block.data_ptr();
    // The NUL counts too: in a block of 10, "pacman" takes 7, after which "ab" just fits and "abc"
    // does not. A text that does not fit leaves m_used alone, so a shorter one may still go in.
    if (m_used + text.size() + 1 > shared.size)
        return text.toString(); // the block was sized for less: a text of its own
    char16_t *at = shared.data() + m_used;
    std::copy(text.utf16(), text.utf16() + text.size(), at);
    at[text.size()] = u'\0';
    m_used += text.size() + 1;
    // The QStringPrivate built below takes over a reference without counting it, so it is counted
    // by hand. Without this the block would be freed while texts still point into it. The shared
    // count also makes a text that is changed later move to its own copy, leaving its neighbours
    // alone.
    shared.d_ptr()->ref();
    return QString(QStringPrivate(shared.d_ptr(), at, text.size()));
}

// Expects text already cut to the width. A field that fills its width is returned as it is,
// sharing its characters.
QString paddedField(const QString &kept, int width)
{
    if (kept.isEmpty())
        return blankField(width);
    if (kept.size() >= width)
        return kept;
    return fixedWidth(kept, width);
}

GameTable::GameTable() : GameTable(0) {}

// One record more than asked for, as entry 0 exists too; a negative count is taken as 0.
GameTable::GameTable(int count) : m_records(static_cast<size_t>(count < 0 ? 0 : count) + 1) {}

// The single record stays blank and stands in wherever a record is asked for.
GameTable::GameTable(MachineTable machines) : m_records(1), m_machines(std::move(machines)), m_current(true) {}

void GameTable::checkEntry(int entry) const
{
    if (entry < 0 || entry > count())
        throw RuntimeError(RuntimeError::SubscriptOutOfRange);
}

// Refuses today's emulator's table even for a valid entry: the one blank record there is shared by
// all entries, so writing to it would show in each.
GameRecord &GameTable::at(int entry)
{
    checkEntry(entry);
    if (m_current)
        throw RuntimeError(RuntimeError::SubscriptOutOfRange);
    return m_records[static_cast<size_t>(entry)];
}

const GameRecord &GameTable::at(int entry) const
{
    checkEntry(entry);
    if (m_current)
        return m_records.front(); // never assigned: every field blank
    return m_records[static_cast<size_t>(entry)];
}

// Entry 5 of today's emulator is machine 4. The -1 sends the caller to m_records[entry] or to a
// fixed default, and for entry 0 of today's emulator that record is the blank one.
int GameTable::machineOf(int entry) const
{
    checkEntry(entry);
    // Entry 0 is no machine: it reads as blank as an old list's entry 0.
    return m_current && entry > 0 ? entry - 1 : -1;
}

QString GameTable::gameName(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? m_records[size_t(entry)].Name.unpadded() : m_machines.name(m).toString();
}

QString GameTable::title(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? m_records[size_t(entry)].Description.unpadded() : m_machines.description(m).toString();
}

// unpadded() returns a reference to the record's own text, so the view does not point at a
// temporary. Assigning to that record's title ends the view.
QStringView GameTable::titleView(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? QStringView(m_records[size_t(entry)].Description.unpadded()) : m_machines.description(m);
}

QString GameTable::year(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? m_records[size_t(entry)].Year.unpadded() : m_machines.year(m).toString();
}

QString GameTable::maker(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? m_records[size_t(entry)].Manufacturer.unpadded() : m_machines.manufacturer(m).toString();
}

QStringView GameTable::cloneOf(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? QStringView() : m_machines.cloneOf(m);
}

QStringView GameTable::sourceFile(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? QStringView() : m_machines.sourceFile(m);
}

MachineInfo::Status GameTable::status(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? MachineInfo::Status::Unknown : m_machines.status(m);
}

bool GameTable::isBios(int entry) const
{
    const int m = machineOf(entry);
    return m >= 0 && m_machines.isBios(m);
}

bool GameTable::isMechanical(int entry) const
{
    const int m = machineOf(entry);
    return m >= 0 && m_machines.isMechanical(m);
}

bool GameTable::needsFiles(int entry) const
{
    const int m = machineOf(entry);
    return m >= 0 && m_machines.needsFiles(m);
}

// Unlike the other flags this one is true without a machine; otherwise GameFilter's kindOf would
// class every old game as Mechanical.
bool GameTable::hasScreen(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 || m_machines.hasScreen(m);
}

bool GameTable::hasLcdScreen(int entry) const
{
    const int m = machineOf(entry);
    return m >= 0 && m_machines.hasLcdScreen(m);
}

int GameTable::coins(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? 0 : m_machines.coins(m);
}

MachineInfo::RomCheck GameTable::romCheck(int entry) const
{
    const int m = machineOf(entry);
    return m < 0 ? MachineInfo::RomCheck::Unchecked : m_machines.romCheck(m);
}

// Does nothing for an old list's game or entry 0, but an entry out of range still throws.
void GameTable::setRomCheck(int entry, MachineInfo::RomCheck mark)
{
    if (const int m = machineOf(entry); m >= 0)
        m_machines.setRomCheck(m, mark);
}
