#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// What the extras folder's text readers share: lines and names.
namespace TextLines {

// A machine, software, list or driver source name as the emulator gives
// them ("pacman", "pacman.cpp"); anything else names nothing.
inline bool plainName(QStringView name)
{
    if (name.isEmpty() || name.size() > 64 || name.front() == u'.')
        return false;
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'.')
            return false;
    }
    return true;
}

// Nothing but white space.
inline bool blank(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (!QChar::isSpace(uchar(c)))
            return false;
    }
    return true;
}

// The lines of a text file, CR LF or LF, without their ends; visit(line,
// offset of the line, offset of the next) returns false to stop.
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
        if (!visit(line, start, std::min(end + 1, bytes.size())))
            return;
        start = end + 1;
    }
}

// The raw text of an XML element as its reader gives it: tags inside are
// dropped, CDATA is kept as it is, and entities are read.
QString xmlText(QStringView raw);

} // namespace TextLines
