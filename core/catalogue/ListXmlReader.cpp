#include "core/catalogue/ListXmlReader.h"

#include <expat.h>

#include <climits>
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

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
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

} // namespace

struct ListXmlReader::Parser {
    enum class Field { None, Description, Year, Manufacturer };

    explicit Parser(ListXmlReader *owner) : owner(owner), xml(XML_ParserCreate("UTF-8"))
    {
        XML_SetUserData(xml, this);
        XML_SetElementHandler(xml, &Parser::start, &Parser::end);
        XML_SetCharacterDataHandler(xml, &Parser::characters);
    }
    ~Parser() { XML_ParserFree(xml); }

    static void start(void *self, const XML_Char *name, const XML_Char **attributes)
    {
        static_cast<Parser *>(self)->startElement(name, attributes);
    }
    static void end(void *self, const XML_Char *name)
    {
        static_cast<Parser *>(self)->endElement(name);
    }
    static void characters(void *self, const XML_Char *data, int length)
    {
        auto *parser = static_cast<Parser *>(self);
        if (parser->field == Field::None)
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
                    owner->m_build = text(a[1]);
            }
            return;
        }
        if (depth == 2) {
            inMachine = is(name, "machine") || is(name, "game");
            if (!inMachine)
                return;
            machine = MachineInfo();
            software = SystemSoftware();
            keep = true;
            for (const char **a = attributes; *a; a += 2) {
                const char *key = a[0];
                const char *value = a[1];
                if (is(key, "name"))
                    machine.name = text(value);
                else if (is(key, "cloneof"))
                    machine.cloneOf = text(value);
                else if (is(key, "romof"))
                    machine.romOf = text(value);
                else if (is(key, "sampleof"))
                    machine.sampleOf = text(value);
                else if (is(key, "sourcefile"))
                    machine.sourceFile = text(value);
                else if (is(key, "isbios"))
                    machine.isBios = yes(value);
                else if (is(key, "ismechanical"))
                    machine.isMechanical = yes(value);
                else if ((is(key, "isdevice") && yes(value)) || (is(key, "runnable") && is(value, "no")))
                    keep = false;
            }
            return;
        }
        if (depth == 4 && inMachine && inDevice && is(name, "instance")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "briefname") && !software.media.isEmpty())
                    software.media.back().briefName = text(a[1]);
            }
            return;
        }
        if (depth != 3 || !inMachine)
            return;
        inDevice = false;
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
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "status") && is(a[1], "nodump"))
                    dumped = false;
            }
            machine.needsFiles = machine.needsFiles || dumped;
        } else if (is(name, "driver")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "status"))
                    machine.status = driverStatus(a[1]);
            }
        }
        chars.clear();
    }

    void endElement(const char *name)
    {
        if (depth == 3 && inMachine && field != Field::None) {
            QString value = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size()));
            switch (field) {
            case Field::Description: machine.description = value.left(ListXmlReader::MaxDescription); break;
            case Field::Year: machine.year = value.left(16); break;
            case Field::Manufacturer: machine.manufacturer = value.left(256); break;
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

    // A machine's software lists and media slots, kept beside its record.
    void readSoftwareElement(const char *name, const char **attributes)
    {
        if (is(name, "device")) {
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "interface") && software.media.size() < 64) {
                    software.media.append({QString(), text(a[1]).left(256)});
                    inDevice = true;
                }
            }
            return;
        }
        SoftwareListUse use;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "tag"))
                use.tag = text(a[1]).left(256);
            else if (is(a[0], "name"))
                use.list = text(a[1]);
            else if (is(a[0], "status"))
                use.compatible = is(a[1], "compatible");
            else if (is(a[0], "filter"))
                use.filter = text(a[1]).left(256);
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
        if (machine.name.isEmpty() || machine.name.size() > ListXmlReader::MaxName) {
            ++owner->m_skipped;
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
    std::string chars;
    bool sawRoot = false;
};

ListXmlReader::ListXmlReader() : m_parser(std::make_unique<Parser>(this)) {}

ListXmlReader::~ListXmlReader() = default;

void ListXmlReader::fail(const QString &what)
{
    if (m_error.isEmpty())
        m_error = what;
}

bool ListXmlReader::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return false;
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<qsizetype>(size, INT_MAX / 2));
        if (XML_Parse(m_parser->xml, data, chunk, XML_FALSE) != XML_STATUS_OK) {
            fail(QStringLiteral("the list XML is malformed at line %1: %2")
                     .arg(XML_GetCurrentLineNumber(m_parser->xml))
                     .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser->xml)))));
            return false;
        }
        data += chunk;
        size -= chunk;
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
