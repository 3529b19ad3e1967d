#include "core/catalogue/ListXmlReader.h"

#include <expat.h>

#include <QHash>

#include <cmath>
#include <cstring>
#include <string>

namespace {

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

bool yes(const char *value)
{
    return is(value, "yes");
}

QString text(const char *utf8, int maxLength)
{
    return QString::fromUtf8(utf8).left(maxLength);
}

// Another machine's name, or nothing: a longer one names no machine kept.
QString reference(const char *utf8)
{
    const QString name = QString::fromUtf8(utf8);
    return name.size() <= ListXmlReader::MaxName ? name : QString();
}

MachineInfo::Status driverStatus(const char *value)
{
    if (is(value, "good"))
        return MachineInfo::Status::Good;
    if (is(value, "imperfect"))
        return MachineInfo::Status::Imperfect;
    if (is(value, "preliminary"))
        return MachineInfo::Status::Preliminary;
    return MachineInfo::Status::Unknown;
}

// A count the store keeps in one byte; anything but digits counts as none.
quint8 coinCount(const char *value)
{
    int count = 0;
    for (const char *c = value; *c; ++c) {
        if (*c < '0' || *c > '9')
            return 0;
        count = std::min(count * 10 + (*c - '0'), 255);
    }
    return quint8(count);
}

// A clock in Hz as people read it: "3.072 MHz", "96 kHz".
QString clockText(const char *value)
{
    bool ok = false;
    const double hz = QByteArrayView(value).toDouble(&ok);
    if (!ok || hz <= 0 || !std::isfinite(hz))
        return {};
    const auto scaled = [](double v, const char *unit) {
        QString number = QString::number(v, 'f', 3);
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
        return number + QLatin1String(unit);
    };
    if (hz >= 1e6)
        return scaled(hz / 1e6, " MHz");
    if (hz >= 1e3)
        return scaled(hz / 1e3, " kHz");
    return scaled(hz, " Hz");
}

QString controlName(const char *type)
{
    static const QHash<QByteArray, QString> names = {
        {"joy", QStringLiteral("joystick")},          {"doublejoy", QStringLiteral("double joystick")},
        {"triplejoy", QStringLiteral("triple joystick")}, {"stick", QStringLiteral("analogue stick")},
        {"paddle", QStringLiteral("paddle")},         {"pedal", QStringLiteral("pedal")},
        {"lightgun", QStringLiteral("light gun")},    {"positional", QStringLiteral("positional control")},
        {"dial", QStringLiteral("dial")},             {"trackball", QStringLiteral("trackball")},
        {"mouse", QStringLiteral("mouse")},           {"keyboard", QStringLiteral("keyboard")},
        {"keypad", QStringLiteral("keypad")},         {"gambling", QStringLiteral("gambling panel")},
        {"hanafuda", QStringLiteral("hanafuda panel")}, {"mahjong", QStringLiteral("mahjong panel")},
        {"only_buttons", QString()}};
    const auto found = names.constFind(QByteArray(type));
    return found != names.constEnd() ? *found : text(type, 32);
}

// Each item once, with how many times it came: "2 × Zilog Z80, 4 MHz".
QStringList counted(const QStringList &items)
{
    QStringList distinct;
    QList<int> counts;
    for (const QString &item : items) {
        const qsizetype at = distinct.indexOf(item);
        if (at >= 0) {
            ++counts[at];
        } else {
            distinct.append(item);
            counts.append(1);
        }
    }
    for (qsizetype i = 0; i < distinct.size(); ++i) {
        if (counts[i] > 1)
            distinct[i] = QStringLiteral("%1 × %2").arg(counts[i]).arg(distinct[i]);
    }
    return distinct;
}

// A list the details keep, up to a length no real machine reaches.
constexpr qsizetype MaxItems = 64;

} // namespace

struct ListXmlReader::Parser {
    enum class Field { None, Description, Year, Manufacturer };

    explicit Parser(ListXmlReader *owner) : owner(owner), xml(XML_ParserCreate("UTF-8"))
    {
        XML_SetUserData(xml, this);
        XML_SetElementHandler(xml, &Parser::start, &Parser::end);
        XML_SetCharacterDataHandler(xml, &Parser::characters);
    }

    // Where the latest event ended: everything fed after it is held by expat
    // until the entry it belongs to is whole. An entry past the limit stops
    // the reading whether it came whole or in pieces (see feed()).
    bool sawEvent()
    {
        if (!owner->m_error.isEmpty())
            return false;
        const qint64 end = qint64(XML_GetCurrentByteIndex(xml)) + XML_GetCurrentByteCount(xml);
        if (end - lastEvent > ListXmlReader::MaxEntryBytes) {
            owner->failEntryTooLong();
            XML_StopParser(xml, XML_FALSE);
            return false;
        }
        lastEvent = end;
        return true;
    }
    ~Parser() { XML_ParserFree(xml); }

    static void start(void *self, const XML_Char *name, const XML_Char **attributes)
    {
        if (static_cast<Parser *>(self)->sawEvent())
            static_cast<Parser *>(self)->startElement(name, attributes);
    }
    static void end(void *self, const XML_Char *name)
    {
        if (static_cast<Parser *>(self)->sawEvent())
            static_cast<Parser *>(self)->endElement(name);
    }
    static void characters(void *self, const XML_Char *data, int length)
    {
        auto *parser = static_cast<Parser *>(self);
        if (!parser->sawEvent() || parser->field == Field::None)
            return;
        const size_t room = ListXmlReader::MaxDescription * 4 - std::min<size_t>(parser->chars.size(), ListXmlReader::MaxDescription * 4);
        parser->chars.append(data, std::min(room, static_cast<size_t>(length)));
    }

    void startElement(const char *name, const char **attributes)
    {
        ++depth;
        if (depth == 1) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "build"))
                    owner->m_build = text(a[1], 256);
            }
            return;
        }
        if (depth == 2) {
            inMachine = is(name, "machine") || is(name, "game");
            if (!inMachine)
                return;
            machine = MachineInfo();
            software = SystemSoftware();
            details = MachineDetails();
            cpus.clear();
            soundChips.clear();
            buttons = 0;
            keep = true;
            for (const char **a = attributes; *a; a += 2) {
                const char *key = a[0];
                const char *value = a[1];
                if (is(key, "name"))
                    machine.name = QString::fromUtf8(value);
                else if (is(key, "cloneof"))
                    machine.cloneOf = reference(value);
                else if (is(key, "romof"))
                    machine.romOf = reference(value);
                else if (is(key, "sampleof"))
                    machine.sampleOf = reference(value);
                else if (is(key, "sourcefile"))
                    machine.sourceFile = text(value, MachineTable::MaxSourceFile);
                else if (is(key, "isbios"))
                    machine.isBios = yes(value);
                else if (is(key, "ismechanical"))
                    machine.isMechanical = yes(value);
                else if ((is(key, "isdevice") && yes(value)) || (is(key, "runnable") && is(value, "no")))
                    keep = false;
            }
            return;
        }
        if (depth == 4 && inMachine && inInput && is(name, "control")) {
            readControl(attributes);
            return;
        }
        if (depth == 4 && inMachine && inDevice && is(name, "instance")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "briefname") && !software.media.isEmpty())
                    software.media.back().briefName = text(a[1], 256);
            }
            return;
        }
        if (depth != 3 || !inMachine)
            return;
        inDevice = false;
        inInput = false;
        if (is(name, "softwarelist") || is(name, "device")) {
            readSoftwareElement(name, attributes);
            return;
        }
        if (is(name, "description"))
            field = Field::Description;
        else if (is(name, "year"))
            field = Field::Year;
        else if (is(name, "manufacturer"))
            field = Field::Manufacturer;
        else if (is(name, "rom") || is(name, "disk")) {
            // A dump that does not exist is nothing to load.
            bool dumped = true;
            qint64 size = 0;
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "status") && is(a[1], "nodump"))
                    dumped = false;
                else if (is(a[0], "size"))
                    size = std::clamp<qint64>(QByteArrayView(a[1]).toLongLong(), 0, qint64(1) << 40);
            }
            machine.needsFiles = machine.needsFiles || dumped;
            if (dumped && is(name, "rom")) {
                details.romCount = std::min(details.romCount + 1, 1 << 24);
                details.romBytes = std::min(details.romBytes + size, qint64(1) << 50);
            } else if (dumped) {
                details.diskCount = std::min(details.diskCount + 1, 1 << 24);
            }
        } else if (is(name, "sample")) {
            details.sampleCount = std::min(details.sampleCount + 1, 1 << 24);
        } else if (is(name, "input")) {
            inInput = true;
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "coins"))
                    machine.coins = coinCount(a[1]);
                else if (is(a[0], "players"))
                    details.players = coinCount(a[1]);
            }
            details.coins = machine.coins;
        } else if (is(name, "driver")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "status"))
                    machine.status = driverStatus(a[1]);
                else if (is(a[0], "emulation"))
                    details.emulation = text(a[1], 32);
            }
        } else if (is(name, "feature")) {
            readFeature(attributes);
        } else if (is(name, "chip")) {
            readChip(attributes);
        } else if (is(name, "display")) {
            readDisplay(attributes);
        }
        chars.clear();
    }

    void endElement(const char *name)
    {
        if (depth == 3 && inMachine && field != Field::None) {
            QString value = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
            switch (field) {
            case Field::Description: machine.description = value.left(ListXmlReader::MaxDescription); break;
            case Field::Year: machine.year = value.left(MachineTable::MaxYear); break;
            case Field::Manufacturer: machine.manufacturer = value.left(MachineTable::MaxManufacturer); break;
            case Field::None: break;
            }
            field = Field::None;
            chars.clear();
        } else if (depth == 2 && inMachine) {
            (void)name;
            finishMachine();
            inMachine = false;
        }
        --depth;
    }

    // Player one's controls; the others' are almost always the same.
    void readControl(const char **attributes)
    {
        QString type;
        QString ways;
        int controlButtons = 0;
        bool firstPlayer = true;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "type"))
                type = controlName(a[1]);
            else if (is(a[0], "ways"))
                ways = text(a[1], 16);
            else if (is(a[0], "player"))
                firstPlayer = is(a[1], "1");
            else if (is(a[0], "buttons"))
                controlButtons = coinCount(a[1]);
        }
        if (!firstPlayer)
            return;
        buttons = std::max(buttons, controlButtons);
        if (type.isEmpty() || details.controls.size() >= MaxItems)
            return;
        bool numeric = !ways.isEmpty();
        for (QChar c : std::as_const(ways))
            numeric = numeric && c.isDigit();
        if (numeric)
            type += QStringLiteral(" (%1-way)").arg(ways);
        else if (!ways.isEmpty())
            type += QStringLiteral(" (%1)").arg(ways);
        if (!details.controls.contains(type))
            details.controls.append(type);
    }

    void readFeature(const char **attributes)
    {
        QString type;
        QString status;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "type"))
                type = text(a[1], 32);
            else if (is(a[0], "status") || (is(a[0], "overall") && status.isEmpty()))
                status = text(a[1], 32);
        }
        if (status.isEmpty())
            return;
        if (type == u"palette")
            details.colour = status;
        else if (type == u"sound")
            details.sound = status;
        else if (type == u"graphics")
            details.graphics = status;
        else if (type == u"protection")
            details.protection = status;
        else if (details.otherFaults.size() < MaxItems)
            details.otherFaults.append(type + u' ' + status);
    }

    void readChip(const char **attributes)
    {
        QString chip;
        QString clock;
        bool cpu = false;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "name"))
                chip = text(a[1], 128);
            else if (is(a[0], "type"))
                cpu = is(a[1], "cpu");
            else if (is(a[0], "clock"))
                clock = clockText(a[1]);
        }
        QStringList &list = cpu ? cpus : soundChips;
        if (!chip.isEmpty() && list.size() < MaxItems * 4)
            list.append(clock.isEmpty() ? chip : chip + QStringLiteral(", ") + clock);
    }

    void readDisplay(const char **attributes)
    {
        QString type;
        QString width;
        QString height;
        QString refresh;
        QString orientation;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "type"))
                type = text(a[1], 16);
            else if (is(a[0], "width"))
                width = text(a[1], 8);
            else if (is(a[0], "height"))
                height = text(a[1], 8);
            else if (is(a[0], "rotate"))
                orientation = is(a[1], "90") || is(a[1], "270") ? QStringLiteral("vertical") : QStringLiteral("horizontal");
            else if (is(a[0], "refresh")) {
                bool ok = false;
                const double hz = QByteArrayView(a[1]).toDouble(&ok);
                if (ok && hz > 0 && std::isfinite(hz) && hz < 1e6)
                    refresh = QString::number(hz, 'f', 2) + QStringLiteral(" Hz");
            }
        }
        QStringList parts;
        for (const QString &part : {type, orientation})
            if (!part.isEmpty())
                parts << part;
        if (!width.isEmpty() && !height.isEmpty())
            parts << width + QStringLiteral(" × ") + height;
        if (!refresh.isEmpty())
            parts << refresh;
        if (!parts.isEmpty() && details.screens.size() < MaxItems)
            details.screens.append(parts.join(QStringLiteral(", ")));
    }

    // A machine's software lists and media slots, kept beside its record.
    void readSoftwareElement(const char *name, const char **attributes)
    {
        if (is(name, "device")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "interface") && software.media.size() < 64) {
                    software.media.append({QString(), text(a[1], 256)});
                    inDevice = true;
                }
            }
            return;
        }
        SoftwareListUse use;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "tag"))
                use.tag = text(a[1], 256);
            else if (is(a[0], "name"))
                use.list = text(a[1], 256);
            else if (is(a[0], "status"))
                use.compatible = is(a[1], "compatible");
            else if (is(a[0], "filter"))
                use.filter = text(a[1], 256);
        }
        if (!SoftwareNames::isPlain(use.list)) {
            if (software.refusedLists.size() < 5)
                software.refusedLists.append(use.list.left(64));
        } else if (software.lists.size() < 64) {
            software.lists.append(use);
        }
    }

    void finishMachine()
    {
        if (!keep)
            return;
        // The name is given to the emulator as an argument and written to
        // Quarnel's own line-based files: one that could be read as an option
        // or as more than one word is left out.
        if (!MachineTable::isPlainName(machine.name)) {
            ++owner->m_skipped;
            return;
        }
        if (owner->m_machines.size() == size_t(ListXmlReader::MaxMachines)) {
            static_assert(ListXmlReader::MaxMachines == 200000, "the message names the limit");
            owner->fail(QStringLiteral("the emulator listed more than 200,000 machines, the most Quarnel reads"));
            XML_StopParser(xml, XML_FALSE);
            return;
        }
        // A machine without a description still needs a title to be found by.
        if (machine.description.isEmpty())
            machine.description = machine.name;
        if (!software.lists.isEmpty() || !software.refusedLists.isEmpty()) {
            software.machine = machine.name;
            // Slots that take no software, or have no name to pass, are of no use.
            software.media.removeIf([](const MediaSlot &slot) { return !SoftwareNames::isPlain(slot.briefName); });
            owner->m_software.push_back(std::move(software));
        }
        if (buttons > 0 && details.controls.size() < MaxItems)
            details.controls.append(buttons == 1 ? QStringLiteral("1 button") : QStringLiteral("%1 buttons").arg(buttons));
        details.cpus = counted(cpus).mid(0, MaxItems);
        details.soundChips = counted(soundChips).mid(0, MaxItems);
        owner->m_details.push_back(details.encode());
        owner->m_machines.push_back(std::move(machine));
    }

    ListXmlReader *owner;
    XML_Parser xml;
    int depth = 0;
    bool inMachine = false;
    bool keep = false;
    Field field = Field::None;
    MachineInfo machine;
    SystemSoftware software;
    bool inDevice = false;
    bool inInput = false;
    MachineDetails details;
    QStringList cpus;
    QStringList soundChips;
    int buttons = 0;
    std::string chars;
    bool sawRoot = false;
    qint64 fed = 0;       // bytes given to expat so far
    qint64 lastEvent = 0; // where the latest event ended
};

ListXmlReader::ListXmlReader() : m_parser(std::make_unique<Parser>(this)) {}

ListXmlReader::~ListXmlReader() = default;

void ListXmlReader::fail(const QString &what)
{
    if (m_error.isEmpty())
        m_error = what;
}

void ListXmlReader::failEntryTooLong()
{
    fail(QStringLiteral("an entry of the list XML is longer than %1 MiB, the most Quarnel reads").arg(MaxEntryBytes >> 20));
}

bool ListXmlReader::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return false;
    // In pieces, so that an entry without end is caught before expat has
    // held much more of it than the limit.
    constexpr qsizetype Piece = 64 * 1024;
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<qsizetype>(size, Piece));
        m_parser->fed += chunk;
        if (XML_Parse(m_parser->xml, data, chunk, XML_FALSE) != XML_STATUS_OK) {
            fail(QStringLiteral("the list XML is malformed at line %1: %2")
                     .arg(XML_GetCurrentLineNumber(m_parser->xml))
                     .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser->xml)))));
            return false;
        }
        data += chunk;
        size -= chunk;
        if (m_parser->fed - m_parser->lastEvent > MaxEntryBytes) {
            failEntryTooLong();
            return false;
        }
    }
    return true;
}

bool ListXmlReader::finish()
{
    if (!m_error.isEmpty())
        return false;
    if (XML_Parse(m_parser->xml, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(m_parser->xml);
        fail(code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN
                     || code == XML_ERROR_PARTIAL_CHAR
                 ? QStringLiteral("the list XML ends early, at line %1 (it was cut off)")
                       .arg(XML_GetCurrentLineNumber(m_parser->xml))
                 : QStringLiteral("the list XML is malformed at line %1: %2")
                       .arg(XML_GetCurrentLineNumber(m_parser->xml))
                       .arg(QString::fromUtf8(XML_ErrorString(code))));
        return false;
    }
    return true;
}
