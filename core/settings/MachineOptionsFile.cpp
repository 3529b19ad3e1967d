/*
 * Converts a list of machine, key and value triples to the bytes of a tab-separated text and back,
 * without touching any file. Percent-encoding keeps tabs and line ends out of the value field, so
 * parse can cut first at line feeds and then at tabs. A line that fails a check is left out of the
 * result, and the first failure is passed back through badLine and why. No state is kept between
 * calls.
 */
#include "core/settings/MachineOptionsFile.h"

#include "core/catalogue/MachineTable.h"
#include "core/emulator/LaunchOptions.h"

#include <QStringDecoder>
#include <QUrl>

namespace {

const QByteArray Header = "# Quarnel machine options 1";
const QString RecentKey = QStringLiteral("recent");
const QString StartedKey = QStringLiteral("started");
const QString AllMachines = QStringLiteral("*");

} // namespace

namespace MachineOptionsFile {

QString joinStarted(const QDateTime &when, const QString &file)
{
    return when.toUTC().toString(Qt::ISODateWithMs) + u'\t' + file;
}

// Cuts at the first tab only. The ISO time holds none, so a tab in the file's name survives: a
// time followed by "a<TAB>b" gives the file "a<TAB>b".
std::optional<std::pair<QDateTime, QString>> splitStarted(const QString &value)
{
    const qsizetype tab = value.indexOf(u'\t');
    if (tab < 0)
        return std::nullopt;
    const QDateTime when = QDateTime::fromString(value.left(tab), Qt::ISODateWithMs);
    const QString file = value.mid(tab + 1);
    if (!when.isValid() || file.isEmpty() || file.contains(u'\0'))
        return std::nullopt;
    return std::pair(when.toUTC(), file);
}

QByteArray serialize(const QList<Line> &lines)
{
    QByteArray bytes = Header + "\r\n";
    for (const Line &line : lines)
        bytes += line.machine.toUtf8() + '\t' + line.key.toUtf8() + '\t' + QUrl::toPercentEncoding(line.value) + "\r\n";
    return bytes;
}

QList<Line> parse(const QByteArray &bytes, int *badLine, QString *why)
{
    QList<Line> lines;
    *badLine = 0;
    const auto fail = [&](int number, const QString &what) {
        if (*badLine == 0) {
            *badLine = number;
            *why = what;
        }
    };
    QList<QByteArray> raw = bytes.split('\n');
    // The line end after the last line leaves an empty piece, which is no line. Empty input
    // therefore gives no lines and no bad line.
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray text = raw[i];
        if (text.endsWith('\r'))
            text.chop(1);
        // A first line that is not the header falls through and is tried as a setting, so a file
        // that lost its header still keeps its first entry.
        if (i == 0) {
            if (text != Header)
                fail(1, QStringLiteral("it does not begin with \"%1\"").arg(QString::fromLatin1(Header)));
            else
                continue;
        }
        const QList<QByteArray> fields = text.split('\t');
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The fields are cut before this decoding, so "a%09b" is one value holding a tab and not
        // two fields. The decoder is made anew for each line, so one line's error does not mark
        // the next.
        const QString value = fields.size() == 3 ? utf8.decode(QByteArray::fromPercentEncoding(fields[2])) : QString();
        if (fields.size() != 3 || utf8.hasError()) {
            fail(i + 1, QStringLiteral("it is not a machine, a setting and a value"));
            continue;
        }
        const QString machine = QString::fromLatin1(fields[0]);
        const QString key = QString::fromLatin1(fields[1]);
        if (machine != AllMachines && !MachineTable::isPlainName(machine)) {
            fail(i + 1, QStringLiteral("\"%1\" is not a machine's name").arg(machine));
            continue;
        }
        const bool known = key == RecentKey    ? !value.isEmpty() && !value.contains(u'\0')
                           : key == StartedKey ? splitStarted(value).has_value()
                                               : LaunchOptions::isValid(key, value);
        if (!known) {
            fail(i + 1, QStringLiteral("\"%1\" is not a setting Quarnel knows").arg(key));
            continue;
        }
        lines.append({machine, key, value});
    }
    return lines;
}

} // namespace MachineOptionsFile
