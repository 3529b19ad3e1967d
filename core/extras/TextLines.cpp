#include "core/extras/TextLines.h"

#include <QHash>

#include <algorithm>

namespace TextLines {

namespace {

// "&amp;" and the like, and numeric references, as the XML reader would.
QString decodeEntities(QStringView text)
{
    static const QHash<QString, QString> named = {{"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}};
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype amp = text.indexOf(u'&', at);
        // A reference is short and holds no '&': looking further for its ';'
        // would make a text of many '&' cost the square of its length.
        qsizetype semi = -1; // from amp
        for (qsizetype i = 1; amp >= 0 && i <= 12 && amp + i < text.size() && text[amp + i] != u'&'; ++i) {
            if (text[amp + i] == u';') {
                semi = i;
                break;
            }
        }
        if (amp < 0 || semi < 0) {
            out += text.sliced(at, (amp < 0 ? text.size() : amp + 1) - at);
            at = amp < 0 ? text.size() : amp + 1;
            continue;
        }
        out += text.sliced(at, amp - at);
        const QStringView name = text.sliced(amp + 1, semi - 1);
        bool ok = false;
        char32_t code = 0;
        if (name.startsWith(u"#x"))
            code = name.sliced(2).toUInt(&ok, 16);
        else if (name.startsWith(u'#'))
            code = name.sliced(1).toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff))
            out += QString::fromUcs4(&code, 1);
        else if (named.contains(name.toString()))
            out += named.value(name.toString());
        else
            out += text.sliced(amp, semi + 1);
        at = amp + semi + 1;
    }
    return out;
}

} // namespace

QString xmlText(QStringView text)
{
    // Tags inside are dropped, CDATA kept as it is, entities read.
    QString plain;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        plain += decodeEntities(text.sliced(at, (open < 0 ? text.size() : open) - at));
        if (open < 0)
            break;
        if (text.sliced(open).startsWith(u"<![CDATA[")) {
            const qsizetype close = text.indexOf(u"]]>", open);
            plain += text.sliced(open + 9, (close < 0 ? text.size() : close) - open - 9);
            at = close < 0 ? text.size() : close + 3;
        } else {
            const qsizetype close = text.indexOf(u'>', open);
            at = close < 0 ? text.size() : close + 1;
        }
    }
    return plain;
}

} // namespace TextLines
