/*
 * Draws the version, the option names and the words to show the player out of what an emulator
 * prints. The version from parseVersion goes to speaksCurrentDialect, which decides whether a
 * refresh can go on, and the names from parseOptions are what later switches are checked against.
 * Output bytes are decoded through Platform::decodeText before they are split into lines.
 */
#include "core/emulator/EmulatorDialect.h"

#include "core/files/Platform.h"

#include <QRegularExpression>

namespace EmulatorDialect {

std::optional<Version> parseVersion(QByteArrayView output)
{
    const QString text = Platform::decodeText(output.first(std::min<qsizetype>(output.size(), 4096)));
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // Only the first line with text is judged. "MAME v0.251 (x)" gives 0 and 251; at most four
        // digits a part keep toInt in range, and a fifth makes the match fail.
        static const QRegularExpression pattern(QStringLiteral(R"(^(?:MAME v)?(\d{1,4})\.(\d{1,4})\b)"));
        const QRegularExpressionMatch match = pattern.match(line.toString());
        if (!match.hasMatch())
            return std::nullopt;
        Version version;
        version.major = match.capturedView(1).toInt();
        version.minor = match.capturedView(2).toInt();
        version.text = line.startsWith(u"MAME v") ? line.sliced(6).toString() : line.toString();
        return version;
    }
    return std::nullopt;
}

bool speaksCurrentDialect(const Version &version)
{
    // The minor part is a whole number, not a decimal: 0.251 is newer than 0.84, and 0.9 is older.
    return version.major > 0 || version.minor >= 84;
}

QStringList parseOptions(QByteArrayView usage)
{
    QStringList options;
    const QString text = Platform::decodeText(usage);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (!line.startsWith(u'-'))
            continue;
        // "-rompath  text" yields "rompath"; a dash with no name after it leaves end at 1 and adds
        // nothing.
        qsizetype end = 1;
        while (end < line.size() && (line.at(end).isLetterOrNumber() || line.at(end) == u'_'))
            ++end;
        if (end > 1)
            options.append(line.sliced(1, end - 1).toString());
    }
    return options;
}

QString errorWords(QByteArrayView errorOutput, int maxLines)
{
    const QString text = Platform::decodeText(errorOutput.first(std::min<qsizetype>(errorOutput.size(), 256 * 1024)));
    QStringList first; // the lines that say what went wrong
    QStringList rest;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u"ALSA lib ") || line.contains(u"XDG_RUNTIME_DIR"))
            continue;
        if (line.startsWith(u"Fatal error", Qt::CaseInsensitive) || line.startsWith(u"Error", Qt::CaseInsensitive))
            first.append(line.toString());
        else
            rest.append(line.toString());
    }
    QStringList lines = first + rest;
    const qsizetype all = lines.size();
    // With 15 lines and maxLines 12, the first 12 stay and "(and 3 more lines)" follows as a
    // thirteenth.
    if (all > maxLines) {
        lines = lines.mid(0, maxLines);
        lines.append(QStringLiteral("(and %1 more lines)").arg(all - maxLines));
    }
    return lines.join(u'\n');
}

QString failureText(const QString &failed, const QString &problem, const QString &words, const QString &kept)
{
    QString text = failed + QStringLiteral(": ") + problem + u'.';
    if (!words.isEmpty())
        text += QStringLiteral("\n\nThe emulator said:\n") + words;
    return text + QStringLiteral("\n\n") + kept;
}

} // namespace EmulatorDialect
