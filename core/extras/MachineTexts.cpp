#include "core/extras/MachineTexts.h"

#include <QSet>
#include <QStringList>

#include <expat.h>

#include <cstring>
#include <functional>

namespace {

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

// A machine name as the emulator gives them; anything else names nothing.
bool plainName(QStringView name)
{
    if (name.isEmpty() || name.size() > 32)
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    }
    return true;
}

// The lines of a text file, CR LF or LF, without their ends.
template <typename Visit>
void forEachLine(QByteArrayView bytes, Visit visit)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!visit(line))
            return;
        start = end + 1;
    }
}

struct HistoryParser {
    XML_Parser xml;
    int depth = 0;
    bool inText = false;
    bool cut = false; // the entry named more machines than are kept
    QStringList systems;
    QByteArray text;
    std::function<void(const QStringList &, QByteArray, bool)> add;
};

} // namespace

std::optional<MachineTexts> MachineTexts::fromHistoryXml(QByteArrayView bytes, QString *problem)
{
    MachineTexts texts;
    HistoryParser parser{XML_ParserCreate("UTF-8"), 0, false, false, {}, {},
                         [&texts](const QStringList &names, QByteArray text, bool cut) {
                             texts.m_entriesCut += cut ? 1 : 0;
                             texts.add(names, std::move(text));
                         }};
    XML_SetUserData(parser.xml, &parser);
    XML_SetElementHandler(
        parser.xml,
        [](void *data, const XML_Char *name, const XML_Char **attributes) {
            auto *p = static_cast<HistoryParser *>(data);
            ++p->depth;
            if (is(name, "entry")) {
                p->systems.clear();
                p->text.clear();
                p->cut = false;
            } else if (is(name, "system")) {
                for (const char **a = attributes; *a; a += 2) {
                    if (!is(a[0], "name"))
                        continue;
                    if (p->systems.size() < MachineTexts::MaxNamesPerEntry)
                        p->systems << QString::fromUtf8(a[1]);
                    else
                        p->cut = true;
                }
            } else if (is(name, "text")) {
                p->inText = true;
            }
        },
        [](void *data, const XML_Char *name) {
            auto *p = static_cast<HistoryParser *>(data);
            --p->depth;
            if (is(name, "text"))
                p->inText = false;
            else if (is(name, "entry"))
                p->add(p->systems, std::move(p->text), p->cut);
        });
    XML_SetCharacterDataHandler(parser.xml, [](void *data, const XML_Char *chars, int length) {
        auto *p = static_cast<HistoryParser *>(data);
        if (p->inText && p->text.size() < MachineTexts::MaxText)
            p->text.append(chars, std::min<qsizetype>(length, MachineTexts::MaxText - p->text.size()));
    });
    // Fed in pieces: the parser's length is an int.
    constexpr qsizetype Piece = 1 << 20;
    bool ok = true;
    for (qsizetype at = 0; ok && at < bytes.size(); at += Piece) {
        const qsizetype size = std::min(Piece, bytes.size() - at);
        ok = XML_Parse(parser.xml, bytes.data() + at, int(size), 0) == XML_STATUS_OK;
    }
    if (ok)
        ok = XML_Parse(parser.xml, nullptr, 0, 1) == XML_STATUS_OK;
    if (!ok) {
        *problem = QStringLiteral("line %1: %2")
                       .arg(XML_GetCurrentLineNumber(parser.xml))
                       .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser.xml))));
        XML_ParserFree(parser.xml);
        return std::nullopt;
    }
    XML_ParserFree(parser.xml);
    return texts;
}

MachineTexts MachineTexts::fromDat(QByteArrayView bytes, QByteArrayView section)
{
    MachineTexts texts;
    QStringList names;
    QByteArray text;
    enum class State { Outside, Named, InText } state = State::Outside;
    forEachLine(bytes, [&](QByteArrayView line) {
        if (line.startsWith("$info=")) {
            // Read name by name, up to the bound: a line may name millions.
            names.clear();
            const QByteArrayView list = line.sliced(6);
            qsizetype at = 0;
            while (at < list.size()) {
                qsizetype comma = list.indexOf(',', at);
                if (comma < 0)
                    comma = list.size();
                const QByteArrayView name = list.sliced(at, comma - at).trimmed();
                at = comma + 1;
                if (name.isEmpty())
                    continue;
                if (names.size() == MaxNamesPerEntry) {
                    ++texts.m_entriesCut;
                    break;
                }
                names << QString::fromUtf8(name);
            }
            text.clear();
            state = State::Named;
        } else if (state == State::Named && line.trimmed() == section) {
            state = State::InText;
        } else if (state == State::InText && line.trimmed() == "$end") {
            texts.add(names, text.trimmed());
            state = State::Outside;
        } else if (state == State::InText && text.size() < MaxText) {
            text.append(line.first(std::min<qsizetype>(line.size(), MaxText - text.size()))).append('\n');
        }
        return texts.m_entriesLeftOut == 0 && !texts.m_namesLeftOut;
    });
    return texts;
}

void MachineTexts::add(const QStringList &names, QByteArray text)
{
    if (text.trimmed().isEmpty())
        return;
    if (m_texts.size() >= size_t(MaxEntries)) {
        ++m_entriesLeftOut;
        return;
    }
    bool named = false;
    for (const QString &name : names) {
        if (!plainName(name))
            continue;
        if (m_byName.size() >= MaxNames && !m_byName.contains(name)) {
            m_namesLeftOut = true;
            break;
        }
        m_byName.insert(name, int(m_texts.size()));
        named = true;
    }
    if (named)
        m_texts.push_back(std::move(text));
}

QString MachineTexts::text(const QString &machine) const
{
    const auto it = m_byName.constFind(machine);
    return it == m_byName.cend() ? QString() : QString::fromUtf8(m_texts[size_t(*it)]);
}

QString MachineTexts::leftOut() const
{
    QStringList parts;
    if (m_entriesLeftOut > 0)
        parts << QStringLiteral("the entries past the first %1 were left out").arg(MaxEntries);
    if (m_namesLeftOut)
        parts << QStringLiteral("the machines past the first %1 were left out").arg(MaxNames);
    if (m_entriesCut > 0)
        parts << QStringLiteral("%1 entries named more than %2 machines, and only the first %2 were kept")
                     .arg(m_entriesCut)
                     .arg(MaxNamesPerEntry);
    return parts.join(QStringLiteral("; "));
}

namespace Categories {

Read parse(QByteArrayView bytes)
{
    Read read;
    QSet<QString> categories;
    bool inCategories = false;
    forEachLine(bytes, [&](QByteArrayView line) {
        const QByteArrayView trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';'))
            return true;
        if (trimmed.startsWith('[')) {
            inCategories = trimmed == "[Category]";
            return true;
        }
        if (!inCategories)
            return true;
        const qsizetype equals = trimmed.indexOf('=');
        const QString name = equals > 0 ? QString::fromUtf8(trimmed.first(equals)).trimmed() : QString();
        const QString category = equals > 0 ? QString::fromUtf8(trimmed.sliced(equals + 1)).trimmed() : QString();
        if (!plainName(name) || category.isEmpty() || category.size() > 200) {
            ++read.junkLines;
            return true;
        }
        if (read.byName.size() >= MachineTexts::MaxEntries) {
            ++read.leftOut;
            return false; // the rest is not read
        }
        if (!categories.contains(category) && categories.size() >= MaxCategories) {
            ++read.leftOut;
            return true;
        }
        categories.insert(category);
        read.byName.insert(name, category);
        return true;
    });
    return read;
}

} // namespace Categories
