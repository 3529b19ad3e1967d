#include "core/catalogue/ListXmlReader.h"

#include <expat.h>

#include <cstring>
#include <string>

namespace {

bool is(const char *a, const char *b) { return std::strcmp(a, b) == 0; }
bool yes(const char *value) { return is(value, "yes"); }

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
            needs.startMachine(attributes);
            machine = MachineInfo();
            machine.noScreen = true; // until a <display> says otherwise
            software = SystemSoftware();
            details.start();
            setup.start();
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
        if (inMachine && keep)
            setup.element(depth, name, attributes);
        if (depth == 4 && inMachine && inInput && is(name, "control")) {
            details.control(attributes);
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
        needs.element(name, attributes);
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
                details.details().romCount = std::min(details.details().romCount + 1, 1 << 24);
                details.details().romBytes = std::min(details.details().romBytes + size, qint64(1) << 50);
            } else if (dumped) {
                details.details().diskCount = std::min(details.details().diskCount + 1, 1 << 24);
            }
        } else if (is(name, "sample")) {
            details.details().sampleCount = std::min(details.details().sampleCount + 1, 1 << 24);
        } else if (is(name, "input")) {
            inInput = true;
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "coins"))
                    machine.coins = coinCount(a[1]);
                else if (is(a[0], "players"))
                    details.details().players = coinCount(a[1]);
            }
            details.details().coins = machine.coins;
        } else if (is(name, "driver")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "status"))
                    machine.status = driverStatus(a[1]);
                else if (is(a[0], "emulation"))
                    details.details().emulation = text(a[1], 32);
            }
        } else if (is(name, "feature")) {
            details.feature(attributes);
        } else if (is(name, "chip")) {
            details.chip(attributes);
        } else if (is(name, "display")) {
            // Every screen an LCD one: the first sets it, any other can clear it.
            bool lcd = false;
            for (const char **a = attributes; *a; a += 2)
                lcd = is(a[0], "type") ? is(a[1], "lcd") || is(a[1], "svg") : lcd;
            machine.lcdScreen = (machine.noScreen || machine.lcdScreen) && lcd;
            machine.noScreen = false;
            details.display(attributes);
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
            needs.endMachine();
            finishMachine();
            inMachine = false;
        }
        --depth;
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
        if (!keep) {
            // A device may be a slot option of a machine: its description names it there.
            if (!machine.description.isEmpty() && MachineSetup::isWord(machine.name.toLatin1()))
                owner->m_deviceDescriptions.insert(machine.name.toLatin1(), machine.description);
            return;
        }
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
        owner->m_details.push_back(details.finish());
        owner->m_setups.push_back(setup.finish());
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
    MachineDetailsCollector details;
    RomNeedsCollector needs;
    MachineSetupCollector setup;
    std::string chars;
    bool sawRoot = false;
    qint64 fed = 0;       // bytes given to expat so far
    qint64 lastEvent = 0; // where the latest event ended
};

ListXmlReader::ListXmlReader() : m_parser(std::make_unique<Parser>(this)) {}

ListXmlReader::~ListXmlReader() = default;

std::vector<QByteArray> ListXmlReader::takeSetups()
{
    for (QByteArray &record : m_setups)
        MachineSetupCollector::describeDevices(record, m_deviceDescriptions);
    m_deviceDescriptions.clear();
    return std::move(m_setups);
}

RomNeedsCollector &ListXmlReader::romNeeds()
{
    return m_parser->needs;
}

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
