#pragma once

#include <QString>
#include <QList>
#include <QStringView>

#include <utility>

// Text from outside (a history, emulator notes) made safe to lay out: a text
// view lays a line out as one paragraph, and one line of a megabyte takes it
// tens of seconds. Each line is cut past MaxLine characters, and the whole
// past MaxLength, each time saying so in the text itself.
namespace DisplayText {

inline constexpr qsizetype MaxLine = 4000;
inline constexpr qsizetype MaxLength = qsizetype(256) << 10;

// The text as plain text, cut where it is too long.
QString plain(QStringView text, qsizetype maxLine = MaxLine, qsizetype maxLength = MaxLength);
// The same, escaped for a rich-text view: markup in the text shows as text,
// and each line break is a <br>; a line of dashes or equals signs is a rule
// as wide as the view, and a link the texts write in the usual form with a
// web address (<a href="https://...">words</a>) is a link, nothing else.
QString html(QStringView text, qsizetype maxLine = MaxLine, qsizetype maxLength = MaxLength);

// A move list of command.dat with its codes made readable: "_2", "_3",
// "_6" (the directions of a numeric keypad) become arrows, "_A" a button
// "[A]", "^E" "[Light Punch]", "_+" a plus, "@qcf" and the like the motion
// they stand for. A code the format does not know stays as it is.
QString moveList(QStringView text);
// Every code moveList knows, with what it shows for it.
QList<std::pair<QString, QString>> moveCodes();

} // namespace DisplayText
