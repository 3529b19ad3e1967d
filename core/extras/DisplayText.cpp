/*
 * Turns long or coded texts into something a view can show. plain() does the cutting, and html()
 * runs on its result: it takes the cut text line by line, makes rules of drawn lines and passes
 * the others to escapedWithLinks(), which lets webLink() pick out the links and escapes the rest.
 * moveList() is separate from these: it goes through a text once, replacing codes mainly from
 * three fixed tables, and moveCodes() lists those same tables. Nothing is kept between calls.
 */
#include "core/extras/DisplayText.h"

#include <span>

namespace DisplayText {

QString plain(QStringView text, qsizetype maxLine, qsizetype maxLength)
{
    QString shown;
    shown.reserve(std::min(text.size(), maxLength) + 128);
    qsizetype start = 0;
    while (start < text.size()) {
        // Checked only where a line starts, so a line begun under the limit is still added, and
        // the result can pass maxLength by up to one cut line and its notes.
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
            // maxLine must be at least 1 here. A line of 4,100 with a maxLine of 4,000 keeps 4,000
            // and reports 100 more; if the 4,000th is the first half of a pair, it keeps 3,999 and
            // reports 101.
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
        // On the last line end is text.size(), so start passes it and the loop ends.
        start = end + 1;
    }
    return shown;
}

namespace {

// A line that only draws a rule ("-----", "=====") across a text.
bool isRule(QStringView line)
{
    if (line.size() < 8)
        return false;
    const QChar mark = line.front();
    if (mark != u'-' && mark != u'=')
        return false;
    for (const QChar c : line) {
        if (c != mark)
            return false;
    }
    return true;
}

// "<a href="https://...">words</a>" as the texts write their links: only a
// web address is made a link, and only this exact form; anything else stays
// text. Returns the length taken, 0 when there is no such link at `at`.
qsizetype webLink(QStringView text, qsizetype at, QString *url, QString *words)
{
    static const QString opening = QStringLiteral("<a href=\"");
    static const QString closing = QStringLiteral("</a>");
    if (!text.sliced(at).startsWith(opening, Qt::CaseInsensitive))
        return 0;
    const qsizetype start = at + opening.size();
    const qsizetype quote = text.indexOf(u'"', start);
    // The tag must close right after the quote: a link with a further attribute stays text.
    if (quote < 0 || quote + 1 >= text.size() || text[quote + 1] != u'>')
        return 0;
    const QStringView address = text.sliced(start, quote - start);
    if (!(address.startsWith(u"https://", Qt::CaseInsensitive) || address.startsWith(u"http://", Qt::CaseInsensitive))
        || address.contains(u'<') || address.contains(u'>') || address.contains(u'\n') || address.contains(u' '))
        return 0;
    const qsizetype end = text.indexOf(closing, quote + 2, Qt::CaseInsensitive);
    if (end < 0)
        return 0;
    // Words that hold another tag, or no words at all, make the whole form stay text.
    const QStringView shown = text.sliced(quote + 2, end - quote - 2);
    if (shown.isEmpty() || shown.contains(u'<') || shown.contains(u'\n'))
        return 0;
    *url = address.toString();
    *words = shown.toString();
    // Counted from at, so the caller can step over the whole link. With at 0, an address of 8
    // characters and a single character as the words, start is 9, quote 17 and end 20, and 24 is
    // returned.
    return end + closing.size() - at;
}

// from marks the first character not yet written. A '<' that opens no link is passed over without
// moving from, so it is escaped later together with the text around it.
QString escapedWithLinks(QStringView line)
{
    QString html;
    qsizetype from = 0;
    for (qsizetype at = line.indexOf(u'<'); at >= 0; at = line.indexOf(u'<', at + 1)) {
        QString url, words;
        const qsizetype taken = webLink(line, at, &url, &words);
        if (taken == 0)
            continue;
        html += line.sliced(from, at - from).toString().toHtmlEscaped();
        // Both values go into one arg() call, which fills the places in a single pass; with two
        // calls, a "%2F" inside the address would be taken for the second place.
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), words.toHtmlEscaped());
        from = at + taken;
        // The loop searches on from at + 1, which is now from itself, so a link that follows
        // directly on this one is found.
        at = from - 1;
    }
    html += line.sliced(from).toString().toHtmlEscaped();
    return html;
}

} // namespace

QString html(QStringView text, qsizetype maxLine, qsizetype maxLength)
{
    // Cut before escaping: the limits then count the text's own characters, and no cut can fall
    // inside an entity or a tag written here.
    const QString shown = plain(text, maxLine, maxLength);
    QString html;
    html.reserve(shown.size() + shown.size() / 8);
    qsizetype start = 0;
    // Equality is included so that an empty text, or the empty line after a final line break,
    // still gets its round; the last round sets start past the size.
    while (start <= shown.size()) {
        qsizetype end = shown.indexOf(u'\n', start);
        const bool last = end < 0;
        if (last)
            end = shown.size();
        const QStringView line = QStringView(shown).sliced(start, end - start);
        if (isRule(line)) {
            // As wide as the pane, never wrapped into two lines of dashes.
            html += QStringLiteral("<hr>");
        } else {
            html += escapedWithLinks(line);
            if (!last)
                html += QStringLiteral("<br>");
        }
        start = end + 1;
    }
    return html;
}

} // namespace DisplayText


namespace DisplayText {

namespace {

// One code: the character after the '_' or '^', and what is shown in place of the two.
struct Code {
    char16_t code;
    const char16_t *shown;
};

// command.dat's codes as its own notes define them. "_x": buttons, the
// keypad's directions, whole motions and marks.
constexpr Code UnderscoreCodes[] = {
    {u'1', u"↙"}, {u'2', u"↓"}, {u'3', u"↘"}, {u'4', u"←"}, {u'5', u"●"}, {u'6', u"→"}, {u'7', u"↖"},
    {u'8', u"↑"}, {u'9', u"↗"}, {u'N', u"(neutral)"}, {u'+', u"+"}, {u'.', u"…"},
    {u'S', u"[Start]"}, {u'P', u"[Punch]"}, {u'K', u"[Kick]"}, {u'G', u"[Guard]"},
    {u'a', u"[1]"}, {u'b', u"[2]"}, {u'c', u"[3]"}, {u'd', u"[4]"}, {u'e', u"[5]"}, {u'f', u"[6]"},
    {u'g', u"[7]"}, {u'h', u"[8]"}, {u'i', u"[9]"}, {u'j', u"[10]"},
    {u'!', u"▶"},
    {u'k', u"→↘↓↙←"}, {u'l', u"←↖↑↗→"}, {u'm', u"←↙↓↘→"}, {u'n', u"→↗↑↖←"},
    {u'o', u"→↘↓"}, {u'p', u"↓↙←"}, {u'q', u"←↖↑"}, {u'r', u"↑↗→"},
    {u's', u"←↙↓"}, {u't', u"↓↘→"}, {u'u', u"→↗↑"}, {u'v', u"↑↖←"},
    {u'w', u"→↘↓↙←↖↑↗"}, {u'x', u"←↖↑↗→↘↓↙"}, {u'y', u"→↗↑↖←↙↓↘"}, {u'z', u"←↙↓↘→↗↑↖"},
    {u'L', u"→→"}, {u'M', u"←←"}, {u'Q', u"(dragon screw →)"}, {u'R', u"(dragon screw ←)"},
    {u'^', u"(AIR)"}, {u'?', u"(any direction)"}, {u'X', u"(TAP)"},
    {u'|', u"(jump)"}, {u'O', u"(hold)"}, {u'-', u"(in the air)"}, {u'=', u"(crouching)"}, {u'~', u"(charge)"},
    {u'`', u"·"}, {u'@', u"◎"}, {u')', u"○"}, {u'(', u"●"}, {u'*', u"☆"}, {u'&', u"★"},
    {u'%', u"△"}, {u'$', u"▲"}, {u'#', u"▣"}, {u']', u"□"}, {u'[', u"■"}, {u'{', u"▽"}, {u'}', u"▼"},
    {u'<', u"◇"}, {u'>', u"◆"},
};

// "^x": the fighting games' six buttons and their pairs, charged directions
// and conditions.
constexpr Code CaretCodes[] = {
    {u's', u"[S]"}, {u'S', u"[Select]"},
    {u'E', u"[Light Punch]"}, {u'F', u"[Medium Punch]"}, {u'G', u"[Strong Punch]"},
    {u'H', u"[Light Kick]"}, {u'I', u"[Medium Kick]"}, {u'J', u"[Strong Kick]"},
    {u'T', u"[3 Kicks]"}, {u'U', u"[3 Punches]"}, {u'V', u"[2 Kicks]"}, {u'W', u"[2 Punches]"},
    {u'!', u"▶▶"},
    {u'1', u"(charge ↙)"}, {u'2', u"(charge ↓)"}, {u'3', u"(charge ↘)"}, {u'4', u"(charge ←)"},
    {u'6', u"(charge →)"}, {u'7', u"(charge ↖)"}, {u'8', u"(charge ↑)"}, {u'9', u"(charge ↗)"},
    {u'M', u"(MAX)"}, {u'-', u"(close)"}, {u'=', u"(away)"}, {u'*', u"(tap repeatedly)"}, {u'?', u"[any button]"},
};

// One '@' code: the word after the sign, matched whole, and what is shown for it.
struct Word {
    const char16_t *word;
    const char16_t *shown;
};

// "@word": the same in words, and the usual motions' short names.
constexpr Word Words[] = {
    {u"-->", u"▶"}, {u"==>", u"▶▶"},
    {u"decrease", u"[−]"}, {u"increase", u"[+]"}, {u"BALL", u"●"}, {u"start", u"[Start]"}, {u"select", u"[Select]"},
    {u"punch", u"[Punch]"}, {u"kick", u"[Kick]"}, {u"guard", u"[Guard]"},
    {u"L-punch", u"[Light Punch]"}, {u"M-punch", u"[Medium Punch]"}, {u"S-punch", u"[Strong Punch]"},
    {u"L-kick", u"[Light Kick]"}, {u"M-kick", u"[Medium Kick]"}, {u"S-kick", u"[Strong Kick]"},
    {u"3-kick", u"[3 Kicks]"}, {u"3-punch", u"[3 Punches]"}, {u"2-kick", u"[2 Kicks]"}, {u"2-punch", u"[2 Punches]"},
    {u"up", u"↑"}, {u"down", u"↓"}, {u"left", u"←"}, {u"right", u"→"},
    {u"lever", u"(stick)"}, {u"nplayer", u"(stick)"},
    {u"hcb", u"→↘↓↙←"}, {u"huf", u"←↖↑↗→"}, {u"hcf", u"←↙↓↘→"}, {u"hub", u"→↗↑↖←"},
    {u"qfd", u"→↘↓"}, {u"qdb", u"↓↙←"}, {u"qbu", u"←↖↑"}, {u"quf", u"↑↗→"},
    {u"qbd", u"←↙↓"}, {u"qdf", u"↓↘→"}, {u"qfu", u"→↗↑"}, {u"qub", u"↑↖←"},
    {u"fdf", u"→↘↓↙←↖↑↗"}, {u"fub", u"←↖↑↗→↘↓↙"}, {u"fuf", u"→↗↑↖←↙↓↘"}, {u"fdb", u"←↙↓↘→↗↑↖"},
    {u"xff", u"→→"}, {u"xbb", u"←←"}, {u"dsf", u"(dragon screw →)"}, {u"dsb", u"(dragon screw ←)"},
    {u"AIR", u"(AIR)"}, {u"DIR", u"(any direction)"}, {u"MAX", u"(MAX)"}, {u"TAP", u"(TAP)"},
    {u"jump", u"(jump)"}, {u"hold", u"(hold)"}, {u"air", u"(in the air)"}, {u"sit", u"(crouching)"},
    {u"close", u"(close)"}, {u"away", u"(away)"}, {u"charge", u"(charge)"}, {u"tap", u"(tap repeatedly)"},
    {u"button", u"[any button]"},
    {u"qcf", u"↓↘→"}, {u"qcb", u"↓↙←"}, {u"dp", u"→↓↘"}, {u"rdp", u"←↓↙"}, {u"360", u"(full circle)"},
};

// Compares exactly, so "_k" (a motion) and "_K" (a button) stay apart; null when the table has no
// such code.
const char16_t *lookUp(std::span<const Code> table, QChar code)
{
    for (const Code &each : table) {
        if (each.code == code.unicode())
            return each.shown;
    }
    return nullptr;
}

} // namespace

// Lists the tables only, each code with its sign in front; the forms moveList() works out by rule,
// such as "_A", have no entry.
QList<std::pair<QString, QString>> moveCodes()
{
    QList<std::pair<QString, QString>> all;
    for (const Code &each : UnderscoreCodes)
        all.append({QStringLiteral("_") + QChar(each.code), QString::fromUtf16(each.shown)});
    for (const Code &each : CaretCodes)
        all.append({QStringLiteral("^") + QChar(each.code), QString::fromUtf16(each.shown)});
    for (const Word &each : Words)
        all.append({QStringLiteral("@") + QString::fromUtf16(each.word), QString::fromUtf16(each.shown)});
    return all;
}

// Each branch that replaces a code moves i to the code's last character, and the loop's own step
// goes past it. What no branch takes is copied one character at a time, so after an unknown code
// the next character is looked at afresh: "^_2" gives "^↓".
QString moveList(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c == u'_' || c == u'^') && i + 1 < text.size()) {
            const QChar code = text[i + 1];
            if (const char16_t *symbol = lookUp(c == u'_' ? std::span<const Code>(UnderscoreCodes) : std::span<const Code>(CaretCodes), code)) {
                shown += QString::fromUtf16(symbol);
                ++i;
                continue;
            }
            // Any other lettered button.
            if (c == u'_' && code.isUpper() && code.unicode() < 128) {
                // Reached only when the table has no entry, so "_S" has already become [Start],
                // while "_A" becomes [A] here.
                shown += QStringLiteral("[%1]").arg(code);
                ++i;
                continue;
            }
        } else if (c == u'@') {
            const QStringView rest = text.sliced(i + 1);
            // The word as written first ("@AIR" and "@air" differ), then in any case.
            const Word *found = nullptr;
            // "@Air" matches neither spelling exactly, so the second pass takes whichever comes
            // first in the table, "(AIR)".
            for (const Qt::CaseSensitivity sensitivity : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
                for (const Word &each : Words) {
                    const QStringView word(each.word);
                    // Whole words only: "@upper" is not "@up" and "per".
                    if (!found && rest.startsWith(word, sensitivity)
                        && (rest.size() == word.size()
                            || !(rest[word.size()].isLetterOrNumber() || rest[word.size()] == u'-')))
                        found = &each;
                }
            }
            if (found) {
                shown += QString::fromUtf16(found->shown);
                // From the '@' this lands on the word's last character: "@qcf" at 0 leaves i at 3.
                i += QStringView(found->word).size();
                continue;
            }
            qsizetype end = i + 1;
            while (end < text.size() && end - i <= 12 && (text[end].isLetterOrNumber() || text[end] == u'-'))
                ++end;
            // The word has at most 12 characters, and "-button" takes 7 of them, so the label has
            // 1 to 5: "@A-button" gives [A], while "@-button" stays as it is.
            const QStringView word = text.sliced(i + 1, end - i - 1);
            if (word.endsWith(u"-button") && word.size() > 7) {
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
