/*
 * Builds an index from names to the byte ranges of their texts in a history.xml or a "$"-sectioned
 * file, and turns such a range back into readable text. Either parser gathers an entry's names and
 * range and hands both to add(), which files them; find() then goes from a name through its ids to
 * the ranges. An id is a position in m_spots, so m_spots and m_byName must stay in step. The texts
 * themselves are not held, so text() needs the file's bytes again. serialize() and deserialize()
 * mirror each other field by field.
 */
#include "core/extras/MachineTexts.h"

#include "core/extras/HistoryScanner.h"
#include "core/extras/TextLines.h"
#include "core/files/Platform.h"

#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>

namespace {

using TextLines::blank;
using TextLines::plainName;

} // namespace

// The id is the section's position in m_sections, given out at first sight, so that list must not
// be reordered once a spot carries an id.
quint8 MachineTexts::sectionId(QByteArrayView section)
{
    const qsizetype found = m_sections.indexOf(section.toByteArray());
    if (found >= 0)
        return quint8(found);
    if (m_sections.size() >= MaxSections)
        return quint8(MaxSections); // names no section kept: found by nobody
    m_sections << section.toByteArray();
    return quint8(m_sections.size() - 1);
}

std::optional<MachineTexts> MachineTexts::fromHistoryXml(QByteArrayView bytes, QString *problem,
                                                        const std::function<bool()> &stopped)
{
    MachineTexts texts;
    texts.m_format = Format::Xml;
    // The spots of history.xml all carry section 0, which this one name stands for: holds("text")
    // can then answer, while find() ignores the section.
    texts.m_sections << QByteArray("text");
    const QString why = HistoryScanner::scan(bytes, MaxNamesPerEntry, &texts.m_version,
                                             [&texts, bytes](const HistoryScanner::Entry &entry) {
                                                 // Counted for an entry without a text too, which
                                                 // add() never sees.
                                                 texts.m_entriesCut += entry.cut ? 1 : 0;
                                                 if (entry.textStart >= 0)
                                                     texts.add(entry.keys, {entry.textStart, entry.textEnd - entry.textStart, 0}, bytes);
                                             },
                                             stopped);
    if (!why.isEmpty()) {
        *problem = why;
        return std::nullopt;
    }
    return texts;
}

// A state machine fed line by line: name lines lead to Naming, a section line to InText, and
// "$end" files the text and leads to Named, where another section or a new set of names may
// follow. "$info=pacman,", "$bio", some text and "$end" add one spot under "pacman".
MachineTexts MachineTexts::fromDat(QByteArrayView bytes, const std::function<bool()> &stopped)
{
    qsizetype nextLook = 0; // where stopped() is asked next
    MachineTexts texts;
    texts.m_format = Format::Dat;
    QStringList keys;
    enum class State { Outside, Naming, Named, InText } state = State::Outside;
    Spot spot;
    bool cut = false;
    int header = 0; // lines looked at for the version, before the first entry
    TextLines::forEachLine(bytes, [&](QByteArrayView line, qsizetype offset, qsizetype next) {
        // Asked at the first line, then at the first line at least 1 MiB further on, not at every
        // line.
        if (offset >= nextLook && stopped) {
            if (stopped())
                return false;
            nextLook = offset + (qsizetype(1) << 20);
        }
        // A byte-order mark would hide a "$" or "#" at the very start of the file.
        if (offset == 0 && line.startsWith("\xEF\xBB\xBF"))
            line = line.sliced(3);
        const QByteArrayView trimmed = line.trimmed();
        if (!trimmed.startsWith('$')) {
            // header goes up for each line tried, "#" or not, so the search gives up after 100
            // lines.
            if (state == State::Outside && texts.m_version.isEmpty() && header++ < 100 && trimmed.startsWith('#')) {
                const QString version = Platform::decodeText(trimmed).remove(u'#').trimmed();
                if (std::any_of(version.cbegin(), version.cend(), [](QChar c) { return c.isDigit(); }))
                    texts.m_version = version.left(80);
            }
            return true;
        }
        const qsizetype equals = trimmed.indexOf('=');
        // The word ends at "=" or at the line's end: "$nes=smb," gives "nes" and "$end" gives
        // "end". "$=x" gives an empty word, which does not count as plain.
        const QByteArrayView word = trimmed.sliced(1, (equals < 0 ? trimmed.size() : equals) - 1);
        const bool plainWord = !word.isEmpty() && std::all_of(word.begin(), word.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        if (state == State::InText && word == "end" && equals < 0) {
            // The text runs from the byte after the section line up to the "$end" line: with next
            // at 25 and "$end" at 60, offset is 25 and length 35. Only "$end" files a text.
            spot.length = offset - spot.offset;
            texts.m_entriesCut += cut ? 1 : 0;
            texts.add(keys, spot, bytes);
            state = State::Named; // another section may follow for the same names
        } else if (equals > 0 && plainWord) {
            // A name line: consecutive ones add up ("$nes=smb," then "$famicom=smb,").
            if (state != State::Naming) {
                // The first name line after anything else starts a new set, so that the names of
                // the entry before are not carried over.
                keys.clear();
                cut = false;
            }
            state = State::Naming;
            const QString list = word == "info" ? QString() : QString::fromLatin1(word);
            // Read name by name, up to the bound: a line may name millions.
            const QByteArrayView names = trimmed.sliced(equals + 1);
            qsizetype at = 0;
            while (at < names.size()) {
                qsizetype comma = names.indexOf(',', at);
                if (comma < 0)
                    comma = names.size();
                const QByteArrayView name = names.sliced(at, comma - at).trimmed();
                at = comma + 1;
                if (name.isEmpty())
                    continue;
                // keys spans consecutive name lines, so the bound holds for the whole set and not
                // for one line.
                if (keys.size() >= MaxNamesPerEntry) {
                    cut = true;
                    break;
                }
                const QString decoded = QString::fromUtf8(name);
                keys << (list.isEmpty() ? decoded : softwareKey(list, decoded));
            }
        } else if (equals < 0 && plainWord && word != "end" && (state == State::Naming || state == State::Named)) {
            // The section keeps its "$", and find() must be asked for it in that form. Inside a
            // text this branch is not taken, so a "$word" line there stays part of the text.
            spot = {next, 0, texts.sectionId(trimmed)};
            state = State::InText;
        }
        // A bound hit in add() ends the walk, so for a dat file m_entriesLeftOut is a sign that
        // entries are missing, not a tally of them.
        return texts.m_entriesLeftOut == 0 && !texts.m_namesLeftOut;
    });
    return texts;
}

// Files one spot under each of its usable names. The id is the place the spot is about to take, so
// the spot must be pushed exactly when some name has taken the id.
void MachineTexts::add(const QStringList &keys, Spot spot, QByteArrayView file)
{
    // A blank text is no entry. Only the part that decode() would show is looked at, which bounds
    // the test as well.
    if (spot.offset < 0 || spot.length <= 0 || spot.offset + spot.length > file.size()
        || blank(file.sliced(spot.offset, std::min<qint64>(spot.length, MaxText))))
        return;
    if (m_spots.size() >= size_t(MaxEntries)) {
        ++m_entriesLeftOut;
        return;
    }
    const qint32 id = qint32(m_spots.size());
    bool named = false;
    for (const QString &key : keys) {
        // For "nes/smb" both halves are tested. Without a slash the index is -1, so the slice from
        // 0 is the whole name.
        const qsizetype slash = key.indexOf(u'/');
        if (!plainName(QStringView(key).sliced(slash + 1)) || (slash >= 0 && !plainName(QStringView(key).first(slash))))
            continue;
        auto found = m_byName.find(key);
        if (found == m_byName.end()) {
            // A full table still takes further entries for names it knows. The first new name ends
            // the list, and the names before it keep the spot.
            if (m_byName.size() >= MaxNames) {
                m_namesLeftOut = true;
                break;
            }
            found = m_byName.insert(key, {});
        }
        // Ids only grow, so a name repeated within one entry shows up as the last id and is not
        // listed twice.
        if (found->isEmpty() || found->constLast() != id)
            found->append(id);
        named = true;
    }
    if (named)
        m_spots.push_back(spot);
}

QList<MachineTexts::Spot> MachineTexts::find(const QString &key, QByteArrayView section) const
{
    QList<Spot> spots;
    const qsizetype wanted = m_format == Format::Xml || section.isEmpty() ? -1 : m_sections.indexOf(section.toByteArray());
    // Below, -1 means any section, so a section this file never had must return here or it would
    // match every entry.
    if (wanted < 0 && m_format == Format::Dat && !section.isEmpty())
        return spots;
    for (const qint32 id : m_byName.value(key)) {
        const Spot &spot = m_spots[size_t(id)];
        if (wanted < 0 || spot.section == wanted)
            spots << spot;
    }
    return spots;
}

QString MachineTexts::decode(QByteArrayView bytes) const
{
    // Cut in bytes before decoding, so that an overlong entry costs no more than MaxText.
    bytes = bytes.first(std::min<qsizetype>(bytes.size(), MaxText));
    QString text = Platform::decodeText(bytes);
    if (m_format == Format::Xml)
        text = TextLines::xmlText(text);
    text.remove(u'\r');
    return text.trimmed();
}

// The file must be the one the index was made from, as the spot's offset is applied to it as it
// stands.
QString MachineTexts::text(QByteArrayView file, const QString &key, QByteArrayView section) const
{
    const QList<Spot> spots = find(key, section);
    if (spots.isEmpty())
        return {};
    const Spot &spot = spots.constFirst();
    return decode(file.sliced(spot.offset, std::min<qint64>(spot.length, file.size() - spot.offset)));
}

QString MachineTexts::leftOut() const
{
    QStringList parts;
    if (m_entriesLeftOut > 0)
        parts << QStringLiteral("the entries past the first %1 were left out").arg(MaxEntries);
    if (m_namesLeftOut)
        parts << QStringLiteral("the names past the first %1 were left out").arg(MaxNames);
    // The last argument fills both places marked %2.
    if (m_entriesCut > 0)
        parts << QStringLiteral("%1 entries named more than %2 machines, and only the first %2 were kept")
                     .arg(m_entriesCut)
                     .arg(MaxNamesPerEntry);
    return parts.join(QStringLiteral("; "));
}

namespace {

constexpr char IndexMagic[4] = {'Q', 'N', 'T', 'X'};
constexpr quint32 IndexVersion = 1;

// Text as serialize() wrote it, a leading byte-order mark included: fromUtf8
// would drop one, and the index read back would differ from the one kept.
QString keptText(QByteArrayView utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder(utf8);
}

// Reads what serialize() wrote, never past the end, and never trusting a
// count further than the bytes left can hold.
struct IndexReader {
    QByteArrayView bytes;
    qsizetype at = 0;
    template <typename T>
    bool number(T *value)
    {
        if (bytes.size() - at < qsizetype(sizeof(T)))
            return false;
        *value = qFromLittleEndian<T>(bytes.data() + at);
        at += sizeof(T);
        return true;
    }
    // The second argument is the fewest bytes one item can take. With 40 bytes left and 17 per
    // item, a count of 2 passes and 3 is refused, before anything is allocated for it.
    bool count(quint32 *value, qsizetype each) { return number(value) && qsizetype(*value) <= (bytes.size() - at) / each; }
    bool raw(QByteArray *value)
    {
        quint32 size = 0;
        if (!count(&size, 1))
            return false;
        *value = bytes.sliced(at, size).toByteArray();
        at += size;
        return true;
    }
};

} // namespace

QByteArray MachineTexts::serialize() const
{
    QByteArray out;
    // The argument's type sets the width written, in little-endian order on any host. Changing a
    // field's type or place changes the layout, so deserialize() must follow and IndexVersion must
    // go up for old bytes to be refused.
    auto number = [&out](auto value) {
        const auto le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), sizeof le);
    };
    auto raw = [&](const QByteArray &bytes) {
        number(quint32(bytes.size()));
        out += bytes;
    };
    out.append(IndexMagic, 4);
    number(IndexVersion);
    number(quint8(m_format));
    raw(m_version.toUtf8());
    number(quint32(m_sections.size()));
    for (const QByteArray &section : m_sections)
        raw(section);
    number(quint32(m_spots.size()));
    for (const Spot &spot : m_spots) {
        number(spot.offset);
        number(spot.length);
        number(spot.section);
    }
    number(quint32(m_byName.size()));
    // QHash keeps no fixed order, so equal indexes may give different bytes.
    for (auto it = m_byName.cbegin(); it != m_byName.cend(); ++it) {
        raw(it.key().toUtf8());
        number(quint32(it->size()));
        for (const qint32 id : *it)
            number(id);
    }
    number(m_entriesLeftOut);
    number(m_entriesCut);
    number(quint8(m_namesLeftOut));
    return out;
}

// Each count is held against the bytes left, and those of sections, spots and names also against
// the class's bounds, before it sizes anything.
std::optional<MachineTexts> MachineTexts::deserialize(QByteArrayView bytes)
{
    MachineTexts texts;
    IndexReader in{bytes};
    quint32 version = 0, sections = 0, spots = 0, names = 0;
    quint8 format = 0, namesLeftOut = 0;
    QByteArray text;
    if (!bytes.startsWith(QByteArrayView(IndexMagic, 4)))
        return std::nullopt;
    in.at = 4;
    if (!in.number(&version) || version != IndexVersion || !in.number(&format) || format > quint8(Format::Dat)
        || !in.raw(&text) || !in.count(&sections, 4) || sections > quint32(MaxSections))
        return std::nullopt;
    texts.m_format = Format(format);
    texts.m_version = keptText(text);
    for (quint32 i = 0; i < sections; ++i) {
        if (!in.raw(&text))
            return std::nullopt;
        texts.m_sections << text;
    }
    // A spot takes 17 bytes: offset and length with 8 each, and one for the section.
    if (!in.count(&spots, 17) || spots > quint32(MaxEntries))
        return std::nullopt;
    texts.m_spots.resize(spots);
    for (Spot &spot : texts.m_spots) {
        if (!in.number(&spot.offset) || !in.number(&spot.length) || !in.number(&spot.section) || spot.offset < 0
            || spot.length < 0)
            return std::nullopt;
    }
    // A name takes at least 8 bytes: its length and its number of ids, 4 each.
    if (!in.count(&names, 8) || names > quint32(MaxNames))
        return std::nullopt;
    texts.m_byName.reserve(names);
    for (quint32 i = 0; i < names; ++i) {
        quint32 ids = 0;
        if (!in.raw(&text) || !in.count(&ids, 4))
            return std::nullopt;
        QList<qint32> &list = texts.m_byName[keptText(text)];
        for (quint32 j = 0; j < ids; ++j) {
            qint32 id = 0;
            // find() uses these ids to index m_spots without a check, so one out of range is
            // refused here.
            if (!in.number(&id) || id < 0 || quint32(id) >= spots)
                return std::nullopt;
            list << id;
        }
    }
    // Bytes left over mean that this is not one whole index.
    if (!in.number(&texts.m_entriesLeftOut) || !in.number(&texts.m_entriesCut) || !in.number(&namesLeftOut)
        || in.at != bytes.size())
        return std::nullopt;
    texts.m_namesLeftOut = namesLeftOut != 0;
    return texts;
}
