#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The text of machine-options.txt: a header line, then one line per setting,
// "<machine> TAB <key> TAB <value>" with the value percent-encoded, so that a
// file name of any kind stays on its line.
namespace MachineOptionsFile {

struct Line {
    QString machine; // a machine's name, or "*" for all machines
    QString key;     // a LaunchOptions key, or "recent" for a file started
    QString value;
    bool operator==(const Line &) const = default;
};

QByteArray serialize(const QList<Line> &lines);
// The lines that can be read; badLine is the first one that cannot (0: none)
// and why says what is wrong with it.
QList<Line> parse(const QByteArray &bytes, int *badLine, QString *why);

} // namespace MachineOptionsFile
