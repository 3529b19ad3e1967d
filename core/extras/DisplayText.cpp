#include "core/extras/DisplayText.h"

#include <QHash>

namespace DisplayText {

QString plain(QStringView text, qsizetype maxLine, qsizetype maxLength)
{
    QString shown;
    shown.reserve(std::min(text.size(), maxLength) + 128);
    qsizetype start = 0;
    while (start < text.size()) {
        if (shown.size() >= maxLength) {
            shown += QStringLiteral("\n[The text is cut here: %1 more characters are not shown.]")
                         .arg(text.size() - start);
            break;
        }
        qsizetype end = text.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QStringView line = text.sliced(start, end - start);
        if (line.size() > maxLine) {
            // Never between the two halves of a character outside the BMP.
            qsizetype cut = maxLine;
            if (line[cut - 1].isHighSurrogate())
                --cut;
            shown += line.first(cut);
            shown += QStringLiteral(" [This line is cut here: %1 more characters are not shown.]")
                         .arg(line.size() - cut);
        } else {
            shown += line;
        }
        if (!last)
            shown += u'\n';
        start = end + 1;
    }
    return shown;
}

QString html(QStringView text, qsizetype maxLine, qsizetype maxLength)
{
    return plain(text, maxLine, maxLength).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
}

} // namespace DisplayText

namespace DisplayText {

QString moveList(QStringView text)
{
    static const QHash<QChar, QString> codes = {
        {u'1', QStringLiteral("↙")}, {u'2', QStringLiteral("↓")}, {u'3', QStringLiteral("↘")},
        {u'4', QStringLiteral("←")}, {u'5', QStringLiteral("•")}, {u'6', QStringLiteral("→")},
        {u'7', QStringLiteral("↖")}, {u'8', QStringLiteral("↑")}, {u'9', QStringLiteral("↗")},
        {u'+', QStringLiteral("+")}, {u'.', QStringLiteral("…")}, {u'N', QStringLiteral("(neutral)")},
        {u'S', QStringLiteral("[Start]")}, {u'P', QStringLiteral("[Punch]")}, {u'K', QStringLiteral("[Kick]")},
        {u'(', QStringLiteral("(")}, {u')', QStringLiteral(")")}, {u'^', QStringLiteral("(air)")},
        {u'?', QStringLiteral("(any direction)")}, {u'X', QStringLiteral("[X]")}, {u'x', QStringLiteral("[x]")},
    };
    static const QHash<QString, QString> motions = {
        {QStringLiteral("qcf"), QStringLiteral("↓↘→")},     {QStringLiteral("qcb"), QStringLiteral("↓↙←")},
        {QStringLiteral("hcf"), QStringLiteral("←↙↓↘→")},   {QStringLiteral("hcb"), QStringLiteral("→↘↓↙←")},
        {QStringLiteral("dp"), QStringLiteral("→↓↘")},      {QStringLiteral("rdp"), QStringLiteral("←↓↙")},
        {QStringLiteral("360"), QStringLiteral("(full circle)")}, {QStringLiteral("left"), QStringLiteral("←")},
        {QStringLiteral("right"), QStringLiteral("→")},     {QStringLiteral("up"), QStringLiteral("↑")},
        {QStringLiteral("down"), QStringLiteral("↓")},
    };
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'_' && i + 1 < text.size()) {
            const QChar code = text[i + 1];
            if (codes.contains(code)) {
                shown += codes.value(code);
                ++i;
                continue;
            }
            if (code.isLetter() && code.unicode() < 128) {
                shown += QStringLiteral("[%1]").arg(code.toUpper());
                ++i;
                continue;
            }
        } else if (c == u'@') {
            qsizetype end = i + 1;
            while (end < text.size() && end - i <= 12 && (text[end].isLetterOrNumber() || text[end] == u'-'))
                ++end;
            const QString word = text.sliced(i + 1, end - i - 1).toString();
            if (motions.contains(word.toLower())) {
                shown += motions.value(word.toLower());
                i = end - 1;
                continue;
            }
            if (word.endsWith(QStringLiteral("-button")) && word.size() > 7) {
                shown += QStringLiteral("[%1]").arg(word.first(word.size() - 7));
                i = end - 1;
                continue;
            }
        }
        shown += c;
    }
    return shown;
}

} // namespace DisplayText
