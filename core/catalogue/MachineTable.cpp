/*
 * Checks a stored catalogue's three blocks once and then reads machines straight from them.
 * adopt() does the checking: offsets, texts and records must agree before the table is handed
 * over. After that text() and the other getters follow the stored numbers without checks of their
 * own, so they rely on adopt() and on a machine number within count(). ROM marks are the one thing
 * that changes, and they are kept apart from the stored bytes.
 */
#include "core/catalogue/MachineTable.h"

#include <QtEndian>

#include <limits>

namespace {

// Reads byte order and alignment independently of this computer, as the blocks may begin at any
// address.
quint32 u32At(const uchar *at)
{
    return qFromLittleEndian<quint32>(at);
}

} // namespace

bool MachineTable::isPlainName(QStringView name)
{
    if (name.isEmpty() || name.size() > MaxName)
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

QStringView MachineTable::text(int machine, int field) const
{
    // A text number leads to its offset, and the text ends where the next begins, or at the
    // block's end for the last. With offsets 0, 1 and 6 and 10 characters, text 1 runs from 1 to 6
    // and has 4 characters without its NUL. The view lasts only while a table keeps the bytes
    // alive.
    const quint32 id = u32At(record(machine) + 4 * field);
    const quint32 start = u32At(m_offsets + 4 * qsizetype(id));
    const quint32 end = id + 1 < m_textCount ? u32At(m_offsets + 4 * qsizetype(id) + 4) : m_charCount;
    return QStringView(m_texts + start, qsizetype(end - start - 1));
}

MachineTable::RomCheck MachineTable::romCheck(int machine) const
{
    if (!m_marks.empty())
        return m_marks[size_t(machine)];
    return static_cast<RomCheck>(record(machine)[RomCheckByte]);
}

void MachineTable::setRomCheck(int machine, RomCheck mark)
{
    // The first change copies the marks of all machines, because romCheck() reads only this list
    // once it is filled. The stored bytes stay as they were.
    if (m_marks.empty()) {
        m_marks.resize(size_t(m_count));
        for (int i = 0; i < m_count; ++i)
            m_marks[size_t(i)] = static_cast<RomCheck>(record(i)[RomCheckByte]);
    }
    m_marks[size_t(machine)] = mark;
}

MachineInfo MachineTable::info(int machine) const
{
    MachineInfo m;
    m.name = name(machine).toString();
    m.description = description(machine).toString();
    m.year = year(machine).toString();
    m.manufacturer = manufacturer(machine).toString();
    m.cloneOf = cloneOf(machine).toString();
    m.romOf = romOf(machine).toString();
    m.sourceFile = sourceFile(machine).toString();
    m.sampleOf = sampleOf(machine).toString();
    m.status = status(machine);
    m.romCheck = romCheck(machine);
    m.isBios = isBios(machine);
    m.isMechanical = isMechanical(machine);
    m.needsFiles = needsFiles(machine);
    m.noScreen = !hasScreen(machine);
    m.lcdScreen = hasLcdScreen(machine);
    m.coins = quint8(coins(machine));
    return m;
}

QString MachineTable::adopt(std::shared_ptr<const void> owner, QByteArrayView offsets, QByteArrayView records,
                            QByteArrayView texts, MachineTable *table)
{
    const qsizetype textCount = offsets.size() / 4;
    const qsizetype charCount = texts.size() / 2;
    const qsizetype count = records.size() / RecordBytes;
    // A record has at most eight texts of its own, plus the shared empty one, so one machine
    // allows nine. These limits also keep the narrower counts below from overflowing: 200,000
    // machines allow 1,600,001 texts and 1,640,001,025 characters, which fits 32 bits.
    if (offsets.size() % 4 || texts.size() % 2 || records.size() % RecordBytes || textCount == 0
        || charCount == 0 || count > MaxMachines || textCount > count * TextsPerRecord + 1
        || charCount > textCount * (MaxTextAny + 1))
        return QStringLiteral("its tables have impossible sizes");

    // Built apart, so a failed check leaves the caller's table untouched.
    MachineTable adopted;
    adopted.m_offsets = reinterpret_cast<const uchar *>(offsets.data());
    adopted.m_records = reinterpret_cast<const uchar *>(records.data());
    adopted.m_textCount = quint32(textCount);
    adopted.m_charCount = quint32(charCount);
    adopted.m_count = int(count);
    // The texts are read in place as UTF-16, which needs them in this
    // machine's byte order and on an even address; otherwise they get a copy.
    if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN && quintptr(texts.data()) % alignof(char16_t) == 0) {
        adopted.m_texts = reinterpret_cast<const char16_t *>(texts.data());
        adopted.m_owner = std::move(owner);
    } else {
        // The original bytes are held as well, since offsets and records are still read from them.
        struct Copied {
            std::shared_ptr<const void> bytes;
            std::vector<char16_t> texts;
        };
        auto copied = std::make_shared<Copied>(Copied{std::move(owner), std::vector<char16_t>(size_t(charCount))});
        for (qsizetype i = 0; i < charCount; ++i)
            copied->texts[size_t(i)] = qFromLittleEndian<char16_t>(texts.data() + 2 * i);
        adopted.m_texts = copied->texts.data();
        adopted.m_owner = std::move(copied);
    }

    // Each text runs from its offset to the next one's and ends in a NUL; the
    // first is the empty text that absent fields point at.
    const char16_t *chars = adopted.m_texts;
    if (u32At(adopted.m_offsets) != 0 || chars[0] != u'\0')
        return QStringLiteral("its text table is damaged");
    for (qsizetype id = 0; id < textCount; ++id) {
        const quint32 start = u32At(adopted.m_offsets + 4 * id);
        const quint64 end = id + 1 < textCount ? u32At(adopted.m_offsets + 4 * id + 4) : quint64(charCount);
        // The order matters: the end is known to lie within the block before the character before
        // it is read.
        if (end <= start || end > quint64(charCount) || end - start - 1 > quint64(MaxTextAny)
            || chars[end - 1] != u'\0')
            return QStringLiteral("its text table is damaged");
    }

    for (int i = 0; i < adopted.m_count; ++i) {
        const uchar *r = adopted.record(i);
        for (int field = 0; field < TextsPerRecord; ++field) {
            // Must pass before text() is used on this record, which looks the number up unchecked.
            if (u32At(r + 4 * field) >= textCount)
                return QStringLiteral("game %1 points outside the text table").arg(i + 1);
        }
        // The flags known add up to 31, so a byte of 32 or more is refused. The coin byte is not
        // tested, as each value from 0 to 255 is a valid count.
        if (r[StatusByte] > quint8(Status::Preliminary) || r[RomCheckByte] > quint8(RomCheck::BestAvailable)
            || r[FlagsByte] > (BiosFlag | MechanicalFlag | NeedsFilesFlag | NoScreenFlag | LcdScreenFlag))
            return QStringLiteral("game %1 has a damaged record").arg(i + 1);
        // Starts at 1 because isPlainName() below checks the name's length itself.
        for (int field = 1; field < TextsPerRecord; ++field) {
            if (adopted.text(i, field).size() > MaxText[field])
                return QStringLiteral("game %1 has a damaged record").arg(i + 1);
        }
        // The name goes to the emulator as its argument.
        if (!isPlainName(adopted.name(i)))
            return QStringLiteral("game %1 has no valid name").arg(i + 1);
    }
    *table = std::move(adopted);
    return {};
}
