#include "core/extras/DisplayText.h"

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
