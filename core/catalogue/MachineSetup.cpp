/*
 * Turns one machine's setup between list XML elements, a compact text record and a MachineSetup.
 * While the XML is read, the collector's start(), element() and finish() write the record line by
 * line, and describeDevices() later adds device descriptions to its option lines. encode() writes
 * the same line format from a MachineSetup, and decode() reads either result back, checking each
 * field with the word and text rules below. Line order carries meaning: options belong to the slot
 * line before them.
 */
#include "core/catalogue/MachineSetup.h"

#include <algorithm>
#include <cstring>

namespace {

// One line a choice, slot or device; fields apart by the unit separator,
// which the list XML cannot hold. The first byte says what the line is.
constexpr char ItemSeparator = '\x1f';
constexpr int MaxLines = 8192;
constexpr int MaxExtensions = 64;
constexpr qsizetype MaxWord = 64;
constexpr qsizetype MaxText = 256;

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

const char *attribute(const char **attributes, const char *key)
{
    // Names and values alternate and a null ends the list, so the step is two. The result is null
    // when the key is absent, which callers have to allow for.
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], key))
            return a[1];
    }
    return nullptr;
}

// A free text for a person: no line or field breaks, not without end.
QByteArray cleanText(const QByteArray &utf8)
{
    // Cut at a whole character, so the record stays valid UTF-8.
    QString text = QString::fromUtf8(utf8).left(MaxText);
    QByteArray bytes = text.toUtf8();
    // left() counted UTF-16 units, but the limit that isText() checks is in bytes. For example,
    // 256 times "é" is 512 bytes, and chopping goes on until 128 of them, 256 bytes, remain.
    while (bytes.size() > MaxText) {
        text.chop(1);
        bytes = text.toUtf8();
    }
    // One byte is swapped for one space, so the length holds. These byte values never occur inside
    // a longer UTF-8 character, so the text stays valid.
    for (char &c : bytes) {
        if (c == '\n' || c == '\r' || c == ItemSeparator || c == '\0')
            c = ' ';
    }
    return bytes;
}

// For the collector, which has C strings from expat. Inside MachineSetup's own methods the static
// member of the same name is found instead.
bool isWord(const char *name)
{
    return MachineSetup::isWord(QByteArrayView(name));
}

// A missing attribute (null) means not the default; a value other than "no" or "0" means it is.
bool isDefault(const char *value)
{
    return value && !is(value, "no") && !is(value, "0");
}

bool isText(QByteArrayView field)
{
    return field.size() <= MaxText && !field.contains('\n') && !field.contains('\r') && !field.contains('\0')
           && !field.contains(ItemSeparator);
}

// Interfaces are a comma list of words; an empty list is fine.
bool isWordList(QByteArrayView field)
{
    // Splitting an empty field would give one empty word, which isWord() refuses.
    if (field.isEmpty())
        return true;
    for (QByteArrayView word : QByteArray::fromRawData(field.data(), field.size()).split(','))
        if (!MachineSetup::isWord(word))
            return false;
    return true;
}

QStringList words(QByteArrayView field)
{
    QStringList list;
    // Without this test an empty field would become a list holding one empty string.
    if (!field.isEmpty()) {
        for (QByteArrayView word : QByteArray::fromRawData(field.data(), field.size()).split(','))
            list << QString::fromLatin1(word);
    }
    return list;
}

} // namespace

bool MachineSetup::isWord(QByteArrayView name)
{
    // The limit is in bytes, which here are characters, since just ASCII passes below. Commas,
    // spaces and the separators fail too, so words can be joined into lists and fields without
    // escaping.
    if (name.isEmpty() || name.size() > MaxWord || name.front() == '-')
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
                           || c == '.' || c == ':' || c == '+' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

QString MachineSetup::Choice::text() const
{
    // A slot option is told apart by its device, a BIOS set or RAM size by its name. When the
    // description says the same as that, it is shown once, without brackets.
    const QString &shortName = device.isEmpty() ? name : device;
    if (description.isEmpty())
        return name;
    return description == shortName ? description : QStringLiteral("%1 (%2)").arg(description, shortName);
}

QList<MachineSetup::Choice> MachineSetup::Slot::byText() const
{
    QList<Choice> sorted = options;
    // Texts that differ only in case are ordered by the exact comparison; equal texts keep the
    // emulator's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Choice &a, const Choice &b) {
        const int order = QString::compare(a.text(), b.text(), Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a.text() < b.text();
    });
    return sorted;
}

// The pointer leads into this slot's own list, so it lasts only until the list changes or goes
// away. Null when no option has the name.
const MachineSetup::Choice *MachineSetup::Slot::option(const QString &optionName) const
{
    for (const Choice &choice : options) {
        if (choice.name == optionName)
            return &choice;
    }
    return nullptr;
}

const MachineSetup::Slot *MachineSetup::slot(const QString &name) const
{
    for (const Slot &s : slotList) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

bool MachineSetup::has(const QList<Choice> &choices, const QString &name)
{
    return std::any_of(choices.cbegin(), choices.cend(), [&](const Choice &c) { return c.name == name; });
}

QList<MachineSetup::Device> MachineSetup::devicesFor(const QString &extension) const
{
    // The collector stores extensions in lower case, so lowering the wanted one is enough to
    // ignore case.
    const QString wanted = extension.toLower();
    QList<Device> found;
    for (const Device &device : devices) {
        if (device.extensions.contains(wanted))
            found << device;
    }
    return found;
}

QStringList MachineSetup::extensions() const
{
    QStringList all;
    for (const Device &device : devices) {
        for (const QString &extension : device.extensions) {
            if (!all.contains(extension))
                all << extension;
        }
    }
    return all;
}

QByteArray MachineSetup::encode() const
{
    QByteArray out;
    // The kind byte stands directly before the first field, with no separator, which is why
    // decode() splits from the second byte. A default option gives "ospecdrum",
    // "spectrum_specdrum", "1" and "SpecDrum", with a unit separator between each.
    const auto line = [&out](char kind, std::initializer_list<QByteArray> fields) {
        out += kind;
        bool first = true;
        for (const QByteArray &field : fields) {
            if (!first)
                out += ItemSeparator;
            out += field;
            first = false;
        }
        out += '\n';
    };
    const auto flag = [](bool set) { return set ? QByteArray("1") : QByteArray("0"); };
    for (const Choice &bios : biosSets)
        line('b', {bios.name.toLatin1(), cleanText(bios.description.toUtf8()), flag(bios.name == defaultBios)});
    for (const Choice &ram : ramSizes)
        line('r', {ram.name.toLatin1(), flag(ram.name == defaultRam)});
    // Each slot line goes directly before its options, because an option line does not name its
    // slot.
    for (const Slot &slot : slotList) {
        line('s', {slot.name.toLatin1()});
        for (const Choice &option : slot.options)
            line('o', {option.name.toLatin1(), option.device.toLatin1(), flag(option.name == slot.defaultOption),
                       cleanText(option.description.toUtf8())});
    }
    for (const Device &device : devices)
        line('d', {device.type.toLatin1(), device.brief.toLatin1(), device.interfaces.join(u',').toLatin1(),
                   device.extensions.join(u',').toLatin1()});
    return out;
}

std::optional<MachineSetup> MachineSetup::decode(QByteArrayView bytes)
{
    MachineSetup setup;
    // An empty record is valid: the machine has nothing to set up.
    if (bytes.isEmpty())
        return setup;
    // Each line ends in a newline, so a record broken off within a line is refused here.
    if (!bytes.endsWith('\n'))
        return std::nullopt;
    // The last newline is left out, or the split would give an empty line at the end, which the
    // loop refuses.
    const QList<QByteArray> lines = QByteArray::fromRawData(bytes.data(), bytes.size() - 1).split('\n');
    for (const QByteArray &raw : lines) {
        if (raw.isEmpty())
            return std::nullopt;
        const QList<QByteArray> f = raw.mid(1).split(ItemSeparator);
        const auto flagOk = [](const QByteArray &v) { return v == "0" || v == "1"; };
        switch (raw.front()) {
        case 'b':
            if (f.size() != 3 || !isWord(f[0]) || !isText(f[1]) || !flagOk(f[2]) || !QByteArrayView(f[1]).isValidUtf8())
                return std::nullopt;
            setup.biosSets.append({QString::fromLatin1(f[0]), QString::fromUtf8(f[1]), {}});
            // If several are marked, the last one wins.
            if (f[2] == "1")
                setup.defaultBios = setup.biosSets.back().name;
            break;
        case 'r':
            if (f.size() != 2 || !isWord(f[0]) || !flagOk(f[1]))
                return std::nullopt;
            setup.ramSizes.append({QString::fromLatin1(f[0]), {}, {}});
            if (f[1] == "1")
                setup.defaultRam = setup.ramSizes.back().name;
            break;
        case 's':
            if (f.size() != 1 || !isWord(f[0]))
                return std::nullopt;
            setup.slotList.append({QString::fromLatin1(f[0]), {}, {}});
            break;
        // An option needs a slot line before it. Its device may be empty, as the collector leaves
        // it when the list gives no usable device name.
        case 'o':
            // Records kept before the devices' descriptions were have three fields.
            if (setup.slotList.isEmpty() || f.size() < 3 || f.size() > 4 || !isWord(f[0])
                || !(f[1].isEmpty() || isWord(f[1])) || !flagOk(f[2])
                || (f.size() == 4 && (!isText(f[3]) || !QByteArrayView(f[3]).isValidUtf8())))
                return std::nullopt;
            // The record has name, device, flag, description, while Choice takes name,
            // description, device; hence the changed order.
            setup.slotList.back().options.append({QString::fromLatin1(f[0]),
                                                  f.size() == 4 ? QString::fromUtf8(f[3]) : QString(),
                                                  QString::fromLatin1(f[1])});
            if (f[2] == "1")
                setup.slotList.back().defaultOption = setup.slotList.back().options.back().name;
            break;
        case 'd':
            if (f.size() != 4 || !isWord(f[0]) || !isWord(f[1]) || !isWordList(f[2]) || !isWordList(f[3]))
                return std::nullopt;
            setup.devices.append({QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), words(f[2]), words(f[3])});
            break;
        // An unknown kind refuses the whole record, so a new kind of line cannot be read by a
        // program that does not know it.
        default:
            return std::nullopt;
        }
    }
    // Only BIOS sets fall back to the first. An unmarked RAM size or slot option leaves its
    // default empty.
    if (setup.defaultBios.isEmpty() && !setup.biosSets.isEmpty())
        setup.defaultBios = setup.biosSets.front().name;
    return setup;
}

void MachineSetupCollector::start()
{
    // The device's fields need no reset here: element() sets them afresh at each device, and they
    // are not read while m_inDevice is false.
    m_record.clear();
    m_inDevice = false;
    m_inSlot = false;
    m_lines = 0;
}

void MachineSetupCollector::addLine(const QByteArray &line)
{
    // Cut at a whole line: a machine with more than this has no use for more.
    if (m_lines >= MaxLines || m_record.size() + line.size() + 1 > SetupStore::MaxRecord)
        return;
    m_record += line;
    m_record += '\n';
    ++m_lines;
}

void MachineSetupCollector::flushDevice()
{
    // A device without a brief name (a fixed cartridge) takes no file.
    if (m_inDevice && !m_brief.isEmpty())
        addLine('d' + m_deviceType + ItemSeparator + m_brief + ItemSeparator + m_interfaces + ItemSeparator
                + m_extensions);
    m_inDevice = false;
}

void MachineSetupCollector::element(int depth, const char *name, const char **attributes)
{
    // An element at depth 3 ends the slot or device before it, whatever its own name is. The
    // finished device must be written first, since a new one overwrites its fields.
    if (depth == 3) {
        flushDevice();
        m_inSlot = false;
        const char *id = attribute(attributes, "name");
        if (is(name, "biosset")) {
            const char *description = attribute(attributes, "description");
            if (id && isWord(id))
                addLine('b' + QByteArray(id) + ItemSeparator + cleanText(QByteArray(description ? description : ""))
                        + ItemSeparator + (isDefault(attribute(attributes, "default")) ? '1' : '0'));
        } else if (is(name, "ramoption")) {
            if (id && isWord(id))
                addLine('r' + QByteArray(id) + ItemSeparator
                        + (isDefault(attribute(attributes, "default")) ? '1' : '0'));
        } else if (is(name, "slot")) {
            // With an unusable name the slot is left out, and its options with it; otherwise they
            // would be read as the previous slot's.
            m_inSlot = id && isWord(id);
            if (m_inSlot)
                addLine('s' + QByteArray(id));
        } else if (is(name, "device")) {
            const char *type = attribute(attributes, "type");
            const char *interfaces = attribute(attributes, "interface");
            m_inDevice = type && isWord(type);
            m_deviceType = m_inDevice ? QByteArray(type) : QByteArray();
            // One bad word drops the whole interface list, but the device itself is kept.
            m_interfaces = interfaces && isWordList(interfaces) ? QByteArray(interfaces) : QByteArray();
            // A brief name left from the previous device would get this one written even if it had
            // none of its own.
            m_brief.clear();
            m_extensions.clear();
            m_extensionCount = 0;
        }
        return;
    }
    if (depth != 4)
        return;
    if (m_inSlot && is(name, "slotoption")) {
        const char *id = attribute(attributes, "name");
        const char *device = attribute(attributes, "devname");
        // Three fields for now; describeDevices() adds the fourth once the descriptions are known.
        if (id && isWord(id))
            addLine('o' + QByteArray(id) + ItemSeparator + (device && isWord(device) ? QByteArray(device) : QByteArray())
                    + ItemSeparator + (isDefault(attribute(attributes, "default")) ? '1' : '0'));
    } else if (m_inDevice && is(name, "instance")) {
        const char *brief = attribute(attributes, "briefname");
        if (brief && isWord(brief))
            m_brief = brief;
    } else if (m_inDevice && is(name, "extension")) {
        const char *extension = attribute(attributes, "name");
        if (extension && isWord(extension) && m_extensionCount < MaxExtensions) {
            if (!m_extensions.isEmpty())
                m_extensions += ',';
            m_extensions += QByteArray(extension).toLower();
            ++m_extensionCount;
        }
    }
}

QByteArray MachineSetupCollector::finish()
{
    // No further element follows the last device to write it, so it is written here. The record is
    // then moved out, and start() must come before the next machine.
    flushDevice();
    return std::move(m_record);
}

void MachineSetupCollector::describeDevices(QByteArray &record, const QHash<QByteArray, QString> &descriptions)
{
    // Option lines can only stand at the beginning or after a newline. A record without one is
    // left as it is.
    if (!record.startsWith('o') && !record.contains("\no"))
        return;
    QByteArray out;
    out.reserve(record.size() + record.size() / 2);
    for (QByteArrayView line : QByteArray::fromRawData(record.constData(), record.size()).split('\n')) {
        if (line.isEmpty())
            continue;
        QByteArray kept = line.toByteArray();
        // Two separators mean three fields, so an option that already has its description is not
        // given another.
        if (line.front() == 'o' && line.count(ItemSeparator) == 2) {
            const qsizetype deviceStart = line.indexOf(ItemSeparator) + 1;
            // The device is what lies between the first and the last separator.
            const QByteArrayView device = line.sliced(deviceStart, line.lastIndexOf(ItemSeparator) - deviceStart);
            const auto found = descriptions.constFind(device.toByteArray());
            if (found != descriptions.cend())
                kept += ItemSeparator + cleanText(found->toUtf8());
        }
        // Descriptions make the record longer, so the limit is checked again; from the first line
        // that does not fit, the rest is dropped.
        if (out.size() + kept.size() + 1 > SetupStore::MaxRecord)
            break;
        out += kept;
        out += '\n';
    }
    record = std::move(out);
}
