/*
 * Walks the bytes of a history file from one opening bracket to the next and hands out, for each
 * entry, its names and the offsets of its text rather than the text itself. scan() moves one
 * position forward and keeps two flags, whether the history element has begun and whether an entry
 * is open. attribute() picks names out of a start tag, and at() turns an offset into a line number
 * for a problem. Entries go to the callback as they end, so a caller may already have received
 * some when a problem is returned.
 */
#include "core/extras/HistoryScanner.h"

#include "core/extras/TextLines.h"

namespace HistoryScanner {

namespace {

// Counted in bytes before decoding; a value of exactly 4096 is still read.
constexpr qsizetype MaxValue = 4096;

bool space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The value of an attribute of a start tag's inside ("system name=\"x\""), with entities read.
QString attribute(QByteArrayView tag, QByteArrayView name)
{
    qsizetype at = 0;
    while (at < tag.size() && !space(tag[at]))
        ++at; // the element's name
    while (at < tag.size()) {
        while (at < tag.size() && space(tag[at]))
            ++at;
        const qsizetype nameStart = at;
        while (at < tag.size() && tag[at] != '=' && !space(tag[at]))
            ++at;
        const QByteArrayView found = tag.sliced(nameStart, at - nameStart);
        while (at < tag.size() && space(tag[at]))
            ++at;
        // An attribute without an equals sign or quotes ends the search, so those after it are not
        // found either.
        if (at >= tag.size() || tag[at] != '=')
            return {};
        ++at;
        while (at < tag.size() && space(tag[at]))
            ++at;
        if (at >= tag.size() || (tag[at] != '"' && tag[at] != '\''))
            return {};
        // The value ends at the kind of quote it began with, so the other kind may stand inside
        // it.
        const char quote = tag[at++];
        const qsizetype end = tag.indexOf(quote, at);
        if (end < 0)
            return {};
        // No name is kilobytes long: a huge value is not decoded, only skipped.
        if (found == name)
            return end - at > MaxValue ? QString() : TextLines::xmlText(QString::fromUtf8(tag.sliced(at, end - at)));
        at = end + 1;
    }
    return {};
}

QString at(QByteArrayView bytes, qsizetype position, const char *what)
{
    const qsizetype line = QByteArrayView(bytes.data(), std::min(position, bytes.size())).count('\n') + 1;
    return QStringLiteral("line %1: %2").arg(line).arg(QString::fromLatin1(what));
}

} // namespace

QString scan(QByteArrayView bytes, int maxNames, QString *version, const std::function<void(const Entry &)> &entry,
             const std::function<bool()> &stopped)
{
    bool inHistory = false;
    bool inEntry = false;
    Entry current;
    qsizetype pos = 0;
    qsizetype nextLook = 0; // where stopped() is asked next
    while (true) {
        const qsizetype open = bytes.indexOf('<', pos);
        if (open < 0)
            break;
        // Asked at the first tag, then at the first one at least 1 MiB further on. A text is
        // stepped over in one go, so a long one widens the gap.
        if (open >= nextLook && stopped) {
            if (stopped())
                return QString::fromLatin1(StoppedProblem);
            nextLook = open + (qsizetype(1) << 20);
        }
        const QByteArrayView rest = bytes.sliced(open);
        // Tested before the search for a closing bracket below: comments and CDATA may hold
        // brackets and whole tags that must not count.
        if (rest.startsWith("<!--") || rest.startsWith("<![CDATA[")) {
            const bool comment = rest.startsWith("<!--");
            const qsizetype close = bytes.indexOf(comment ? QByteArrayView("-->") : QByteArrayView("]]>"), open);
            if (close < 0)
                return at(bytes, open, comment ? "a comment is not closed" : "a CDATA section is not closed");
            pos = close + 3;
            continue;
        }
        const qsizetype close = bytes.indexOf('>', open);
        if (close < 0)
            return at(bytes, open, "a tag is not closed");
        pos = close + 1;
        if (rest.startsWith("<?") || rest.startsWith("<!"))
            continue; // the prolog, a document type
        QByteArrayView tag = bytes.sliced(open + 1, close - open - 1);
        const bool ending = tag.startsWith('/');
        const bool empty = tag.endsWith('/');
        if (ending)
            tag = tag.sliced(1);
        if (empty)
            tag.chop(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !space(tag[nameEnd]))
            ++nameEnd;
        const QByteArrayView name = tag.first(nameEnd);
        if (!inHistory) {
            if (name != "history" || ending)
                return at(bytes, open, "the file is not a history: <history> does not come first");
            inHistory = true;
            const QString number = attribute(tag, "version").left(40);
            // A date without a version number is dropped; a number without a date stands alone.
            const QString date = attribute(tag, "date").left(20);
            *version = number.isEmpty() || date.isEmpty() ? number : QStringLiteral("%1 (%2)").arg(number, date);
            continue;
        }
        // The only successful end; whatever follows it is not looked at.
        if (ending && name == "history")
            return {};
        if (name == "entry") {
            // Handed over at the end tag, when names and offsets are complete. An entry without a
            // text keeps -1 for both offsets; a self-closed one is not handed over.
            if (ending && inEntry)
                entry(current);
            inEntry = !ending && !empty;
            current = {};
        } else if (!inEntry || ending) {
            continue;
        } else if (name == "system" || name == "item") {
            const QString machine = attribute(tag, "name");
            const QString list = name == "item" ? attribute(tag, "list") : QString();
            // The bound is tested first, so keys never outgrow maxNames, and even a nameless
            // element past it sets cut.
            if (current.keys.size() >= maxNames)
                current.cut = true;
            else if (!machine.isEmpty() && (name == "system" || !list.isEmpty()))
                current.keys << (list.isEmpty() ? machine : list + u'/' + machine);
        } else if (name == "text" && !empty) {
            // The text runs to its end tag; CDATA inside may hold anything.
            qsizetype look = pos;
            while (true) {
                const qsizetype next = bytes.indexOf('<', look);
                if (next < 0)
                    return at(bytes, open, "a <text> is not closed");
                if (bytes.sliced(next).startsWith("<![CDATA[")) {
                    const qsizetype end = bytes.indexOf("]]>", next);
                    if (end < 0)
                        return at(bytes, next, "a CDATA section is not closed");
                    look = end + 3;
                } else if (bytes.sliced(next).startsWith("</text")) {
                    // The offsets span the raw bytes between the tags, entities and CDATA marks
                    // included. A second text in the same entry replaces the first.
                    current.textStart = pos;
                    current.textEnd = next;
                    pos = next;
                    break;
                } else {
                    look = next + 1;
                }
            }
        }
    }
    return at(bytes, bytes.size(), inHistory ? "the file is cut short: </history> is missing" : "no <history> element");
}

} // namespace HistoryScanner
