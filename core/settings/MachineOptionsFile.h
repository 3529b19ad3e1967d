#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The text of machine-options.txt: a header line, then one line per setting,
// "<machine> TAB <key> TAB <value>" with the value percent-encoded, so that a
// file name of any kind stays on its line.
namespace MachineOptionsFile {

struct Line {
    QString machine; // a machine's name, or "*" for all machines
    // A LaunchOptions key; "recent" for a file started, or "started" for one
    // with the time it was started ("<ISO time> TAB <file>").
    QString key;
    QString value;
    bool operator==(const Line &) const = default;
};

// A "started" line's value, and back (nothing when it is not one).
QString joinStarted(const QDateTime &when, const QString &file);
std::optional<std::pair<QDateTime, QString>> splitStarted(const QString &value);

QByteArray serialize(const QList<Line> &lines);
// The lines that can be read; badLine is the first one that cannot (0: none)
// and why says what is wrong with it.
QList<Line> parse(const QByteArray &bytes, int *badLine, QString *why);

} // namespace MachineOptionsFile
