#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

// history.xml read for where its entries lie, not as a whole XML document:
// a real one is 40 MB, and only the names of each <entry> and where its
// <text> starts and ends are wanted. Tags are found by their brackets;
// comments, CDATA and the prolog are stepped over; a file without a
// <history> element, or cut short of its end, is refused.
namespace HistoryScanner {

struct Entry {
    QStringList keys; // "pacman", and "nes/smb" for software
    bool cut = false; // more names than maxNames: the rest were left out
    qint64 textStart = -1;
    qint64 textEnd = -1;
};

// Calls entry() for each <entry>; returns the problem ("line 3: ...") when
// the bytes are not a history file, else an empty string. The <history>
// element's version and date go into version ("2.50 (2023-01-01)").
// stopped, when given, is asked every MiB or so; once it says yes the scan
// ends with StoppedProblem.
QString scan(QByteArrayView bytes, int maxNames, QString *version, const std::function<void(const Entry &)> &entry,
             const std::function<bool()> &stopped = {});
inline constexpr char StoppedProblem[] = "the reading was stopped";

} // namespace HistoryScanner
