/*
 * Turns the XML of software lists into SoftwareList values without holding a document tree. feed()
 * hands bytes to expat, whose handlers in Parser follow the nesting by depth and append finished
 * entries to the reader's m_lists; finish() must come after the last chunk, as only then is a
 * cut-off document noticed. The first failure stays in m_error and makes later calls return false.
 * readFile() runs that whole sequence over a mapped file and returns the first list found.
 */
#include "core/software/SoftwareListReader.h"

#include "core/files/SafeFile.h"

#include <algorithm>
#include <expat.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

// Expat passes names and values in turn, ended by a null pointer. The returned text belongs to
// expat and lasts only for the handler call, so callers copy it into a QString.
const char *attribute(const char **attributes, const char *key)
{
    for (const char **a = attributes; *a; a += 2) {
        if (is(a[0], key))
            return a[1];
    }
    return nullptr;
}

constexpr int RefusedNamesKept = 5;

} // namespace

// Holds everything that must survive between two chunks, since a chunk may end in the middle of a
// tag or a text. field says which text is being gathered, and listDepth is 0 outside a list.
struct SoftwareListReader::Parser {
    enum class Field { None, Description, Year, Publisher, ListDescription };

    explicit Parser(SoftwareListReader *owner) : owner(owner), xml(XML_ParserCreate("UTF-8"))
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
    static void end(void *self, const XML_Char *)
    {
        static_cast<Parser *>(self)->endElement();
    }
    static void characters(void *self, const XML_Char *data, int length)
    {
        auto *parser = static_cast<Parser *>(self);
        if (parser->field == Field::None)
            return;
        // Expat may deliver one text in several pieces, so they are appended. UTF-8 needs at most
        // 4 bytes a character, so 1024 characters fit in these 4096 bytes; what comes after is
        // dropped.
        const size_t limit = SoftwareListReader::MaxDescription * 4;
        const size_t room = limit - std::min(parser->chars.size(), limit);
        parser->chars.append(data, std::min(room, static_cast<size_t>(length)));
    }

    void startElement(const char *name, const char **attributes)
    {
        // Counted before any early return, because endElement() takes one off for every element,
        // including the ignored ones.
        ++depth;
        if (listDepth == 0) {
            // The list itself: the root of a hash file, or a child of <softwarelists>.
            if (is(name, "softwarelist") && depth <= 2) {
                if (int(owner->m_lists.size()) >= SoftwareListReader::MaxLists) {
                    owner->fail(QStringLiteral("it holds more than %1 lists").arg(SoftwareListReader::MaxLists));
                    // Stopping makes the running XML_Parse return an error; feed() then calls
                    // fail() again, which keeps the message set here.
                    XML_StopParser(xml, XML_FALSE);
                    return;
                }
                // 1 for a hash file, 2 inside <softwarelists>. The levels below are measured from
                // it, so both forms are read by the same code.
                listDepth = depth;
                owner->m_lists.emplace_back();
                const char *listName = attribute(attributes, "name");
                owner->m_lists.back().name = listName ? QString::fromUtf8(listName) : QString();
                const char *description = attribute(attributes, "description");
                if (description)
                    owner->m_lists.back().description = QString::fromUtf8(description).left(MaxDescription);
            }
            return;
        }
        SoftwareList &list = owner->m_lists.back();
        if (depth == listDepth + 1) {
            if (is(name, "description")) {
                field = Field::ListDescription;
                chars.clear();
                return;
            }
            // Set for each direct child of the list, so that a "part" or "description" inside some
            // other element is not taken for a software's.
            inSoftware = is(name, "software");
            if (!inSoftware)
                return;
            software = Software();
            const char *softwareName = attribute(attributes, "name");
            software.name = softwareName ? QString::fromUtf8(softwareName) : QString();
            if (const char *cloneOf = attribute(attributes, "cloneof"))
                software.cloneOf = QString::fromUtf8(cloneOf);
            // A missing or unknown value counts as Yes.
            if (const char *supported = attribute(attributes, "supported"))
                software.supported = is(supported, "no")        ? Software::Supported::No
                                     : is(supported, "partial") ? Software::Supported::Partial
                                                                : Software::Supported::Yes;
            partCount = 0;
            (void)list;
            return;
        }
        // Anything deeper than a software's direct children is passed over.
        if (depth != listDepth + 2 || !inSoftware)
            return;
        if (is(name, "description"))
            field = Field::Description;
        else if (is(name, "year"))
            field = Field::Year;
        else if (is(name, "publisher"))
            field = Field::Publisher;
        else if (is(name, "part")) {
            const char *partName = attribute(attributes, "name");
            const char *interface = attribute(attributes, "interface");
            const QString part = partName ? QString::fromUtf8(partName) : QString();
            const QString slot = interface ? QString::fromUtf8(interface) : QString();
            // A part that could not be named on a command line is never mounted.
            if (partCount < SoftwareListReader::MaxParts && SoftwareNames::isPlain(part)
                && SoftwareNames::isPlain(slot)) {
                if (!software.parts.isEmpty())
                    software.parts += u' ';
                software.parts += part + u'=' + slot;
                ++partCount;
            }
        }
        chars.clear();
    }

    void endElement()
    {
        // An open field is closed first, as end events are told apart by state and depth and not
        // by the element's name.
        if (field != Field::None) {
            QString value = QString::fromUtf8(chars.data(), static_cast<qsizetype>(chars.size())).simplified();
            switch (field) {
            case Field::Description: software.description = value.left(MaxDescription); break;
            case Field::Year: software.year = value.left(16); break;
            case Field::Publisher: software.publisher = value.left(256); break;
            case Field::ListDescription:
                // The list's description attribute wins; the child element only fills a gap.
                if (owner->m_lists.back().description.isEmpty())
                    owner->m_lists.back().description = value.left(MaxDescription);
                break;
            case Field::None: break;
            }
            field = Field::None;
            chars.clear();
        } else if (listDepth > 0 && depth == listDepth + 1 && inSoftware) {
            finishSoftware();
            inSoftware = false;
        } else if (depth == listDepth) {
            // Back to 0, so that the next <softwarelist> beside this one can open.
            listDepth = 0;
        }
        --depth;
    }

    void finishSoftware()
    {
        SoftwareList &list = owner->m_lists.back();
        // A bad parent name refuses the whole entry too, but the name noted is the software's own.
        // With 7 such entries refused is 7 and refusedNames holds 5.
        if (!SoftwareNames::isPlain(software.name) || (!software.cloneOf.isEmpty() && !SoftwareNames::isPlain(software.cloneOf))) {
            if (list.refusedNames.size() < RefusedNamesKept)
                list.refusedNames.append(software.name.left(64));
            ++list.refused;
            return;
        }
        // Past the limit entries are still counted as refused, but their names are not noted.
        if (int(list.software.size()) >= SoftwareListReader::MaxSoftware) {
            ++list.refused;
            return;
        }
        // The name has passed isPlain() and so is not empty, which means a kept entry always has a
        // title.
        if (software.description.isEmpty())
            software.description = software.name;
        // This leaves software moved from; startElement() assigns a fresh one before it is used
        // again.
        list.software.push_back(std::move(software));
    }

    static constexpr int MaxDescription = SoftwareListReader::MaxDescription;

    SoftwareListReader *owner;
    XML_Parser xml;
    int depth = 0;
    int listDepth = 0;
    bool inSoftware = false;
    int partCount = 0;
    Field field = Field::None;
    Software software;
    std::string chars;
};

SoftwareListReader::SoftwareListReader() : m_parser(std::make_unique<Parser>(this)) {}

// Defined here because unique_ptr needs the complete Parser to delete it, and the header only
// declares that type.
SoftwareListReader::~SoftwareListReader() = default;

void SoftwareListReader::fail(const QString &what)
{
    if (m_error.isEmpty())
        m_error = what;
}

bool SoftwareListReader::feed(const char *data, qsizetype size)
{
    if (!m_error.isEmpty())
        return false;
    while (size > 0) {
        // XML_Parse takes its length as an int, so a larger buffer goes in by pieces.
        const int chunk = static_cast<int>(std::min<qsizetype>(size, INT_MAX / 2));
        if (XML_Parse(m_parser->xml, data, chunk, XML_FALSE) != XML_STATUS_OK) {
            fail(QStringLiteral("it is not well-formed XML at line %1: %2")
                     .arg(XML_GetCurrentLineNumber(m_parser->xml))
                     .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser->xml)))));
            return false;
        }
        data += chunk;
        size -= chunk;
    }
    return true;
}

bool SoftwareListReader::finish()
{
    if (!m_error.isEmpty())
        return false;
    // The empty final call tells expat that the input is over; until then an unclosed element is
    // no error.
    if (XML_Parse(m_parser->xml, nullptr, 0, XML_TRUE) != XML_STATUS_OK) {
        const XML_Error code = XML_GetErrorCode(m_parser->xml);
        // Expat reports "no element found" for an empty input and also for one that ends with
        // elements still open, so both read as cut off.
        fail(code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_PARTIAL_CHAR
                 ? QStringLiteral("it ends early, at line %1 (it was cut off)").arg(XML_GetCurrentLineNumber(m_parser->xml))
                 : QStringLiteral("it is not well-formed XML at line %1: %2")
                       .arg(XML_GetCurrentLineNumber(m_parser->xml))
                       .arg(QString::fromUtf8(XML_ErrorString(code))));
        return false;
    }
    return true;
}

SoftwareListReader::FileResult SoftwareListReader::readFile(const QString &path, const std::function<bool()> &stopped)
{
    // bytes below is only a view, so mapped has to live until the parsing is done.
    const SafeFile::Mapped mapped = SafeFile::mapRegular(path, MaxFileBytes);
    if (!mapped.ok())
        return {std::nullopt, mapped.problem};
    const QByteArrayView bytes = mapped.file->bytes();
    SoftwareListReader reader;
    // A MiB at a time: a list may be 120 MB, and quitting must not wait for it.
    constexpr qsizetype Chunk = qsizetype(1) << 20;
    bool read = true;
    // A file of 2.5 MiB is fed as 1, 1 and 0.5 MiB, with stopped asked before each piece.
    for (qsizetype at = 0; read && at < bytes.size(); at += Chunk) {
        if (stopped && stopped())
            return {std::nullopt, QStringLiteral("the reading was stopped")};
        read = reader.feed(bytes.data() + at, std::min(Chunk, bytes.size() - at));
    }
    read = read && reader.finish();
    // Asked before the parse result is looked at: a file that changed meanwhile can cause a
    // misleading XML error, or parse well with wrong content.
    if (mapped.file->damaged())
        return {std::nullopt, SafeFile::changedWhileRead()};
    if (!read)
        return {std::nullopt, reader.error()};
    std::vector<SoftwareList> lists = reader.takeLists();
    if (lists.empty())
        return {std::nullopt, QStringLiteral("it holds no software list")};
    return {std::move(lists.front()), {}};
}
