/*
 * Turns audit verdicts into text and tallies, working only from the values passed in and keeping
 * no state between calls. The emulator's listing is built from file lines, a line per set and a
 * closing count. A second, shorter wording of the same verdicts serves the program's own display.
 * Both wordings share one CRC format, so a checksum reads alike in either. An empty string means
 * there is nothing to say, and callers should expect it.
 */
#include "core/audit/AuditReport.h"

#include <QLocale>

namespace AuditReport {

namespace {

// Pads with zeros to eight lower-case digits, so 0x1a2b gives "00001a2b" and leading zeros are not
// lost.
QString hex(quint32 crc)
{
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0'));
}

// Lists only what is known of the file, parted by single spaces, such as "CRC(00001a2b) BAD_DUMP"
// when there is no SHA-1. With nothing known the result is empty.
QString expectedHashes(const FileVerdict &file)
{
    QStringList parts;
    if (file.hasCrc)
        parts << QStringLiteral("CRC(%1)").arg(hex(file.expectedCrc));
    if (!file.expectedSha1.isEmpty())
        parts << QStringLiteral("SHA1(%1)").arg(QString::fromLatin1(file.expectedSha1.toHex()));
    if (file.badDump)
        parts << QStringLiteral("BAD_DUMP");
    return parts.join(u' ');
}

// A disk is told by its SHA-1 alone, any other file by its CRC alone, so the found side can show
// fewer hashes than the expected side.
QString foundHashes(const FileVerdict &file)
{
    return file.isDisk ? QStringLiteral("SHA1(%1)").arg(QString::fromLatin1(file.foundSha1.toHex()))
                       : QStringLiteral("CRC(%1)").arg(hex(file.foundCrc));
}

} // namespace

QString fileLines(const SetVerdict &verdict)
{
    using Status = FileVerdict::Status;
    QString out;
    // Good files add nothing, so a set whose files are all good gives an empty string.
    for (const FileVerdict &file : verdict.files) {
        if (file.status == Status::Good)
            continue;
        // The negative width pads the name on the right to 12 characters: "galaga" gets six spaces
        // before the colon. A longer name is not cut and pushes the rest along.
        out += QStringLiteral("%1: %2").arg(verdict.name, -12).arg(file.name);
        // A size of zero or less is left out rather than shown as "(0 bytes)".
        if (file.expectedSize > 0)
            out += QStringLiteral(" (%1 bytes)").arg(file.expectedSize);
        out += QStringLiteral(" - ");
        // Each branch that adds words also ends the line, since nothing after the switch does.
        switch (file.status) {
        case Status::Good: break;
        case Status::NeedsRedump: out += QStringLiteral("NEEDS REDUMP\n"); break;
        case Status::NoGoodDump: out += QStringLiteral("NO GOOD DUMP KNOWN\n"); break;
        case Status::WrongChecksum:
            out += QStringLiteral("INCORRECT CHECKSUM:\nEXPECTED: %1\n   FOUND: %2\n")
                       .arg(expectedHashes(file), foundHashes(file));
            break;
        case Status::WrongLength: out += QStringLiteral("INCORRECT LENGTH: %1 bytes\n").arg(file.foundSize); break;
        case Status::NotFound:
            out += file.device.isEmpty() ? QStringLiteral("NOT FOUND\n")
                                         : QStringLiteral("NOT FOUND (%1)\n").arg(file.device);
            break;
        case Status::NotFoundNoDump: out += QStringLiteral("NOT FOUND - NO GOOD DUMP KNOWN\n"); break;
        case Status::NotFoundOptional: out += QStringLiteral("NOT FOUND BUT OPTIONAL\n"); break;
        }
    }
    return out;
}

QString romsetLine(const SetVerdict &verdict)
{
    QString words;
    switch (verdict.summary) {
    case SetVerdict::Summary::Good: words = QStringLiteral("is good"); break;
    case SetVerdict::Summary::BestAvailable: words = QStringLiteral("is best available"); break;
    case SetVerdict::Summary::Bad: words = QStringLiteral("is bad"); break;
    case SetVerdict::Summary::NotFound: return {};
    case SetVerdict::Summary::NeedsNothing:
        // The emulator calls a machine without files best available, and
        // says nothing of a device without them.
        if (verdict.isDevice)
            return {};
        words = QStringLiteral("is best available");
        break;
    }
    // The bracketed parent brings its own trailing space, so a set without a parent still has just
    // one space between its name and "is".
    const QString parent = verdict.parent.isEmpty() ? QString() : QStringLiteral("[%1] ").arg(verdict.parent);
    return QStringLiteral("romset %1 %2%3").arg(verdict.name, parent, words);
}

QString closingLine(int found, int ok)
{
    return QStringLiteral("%1 romsets found, %2 were OK.").arg(found).arg(ok);
}

QString fileState(const FileVerdict &file)
{
    using Status = FileVerdict::Status;
    switch (file.status) {
    case Status::Good: return QStringLiteral("good, in %1").arg(file.where);
    case Status::NeedsRedump: return QStringLiteral("the known bad dump, in %1").arg(file.where);
    case Status::NoGoodDump: return QStringLiteral("found, no good dump known, in %1").arg(file.where);
    case Status::WrongChecksum:
        // The strings go into one arg() call, which fills all places at once: a percent sign in
        // the path is not taken for a place marker.
        return file.isDisk ? QStringLiteral("wrong SHA-1: expected %1, found %2, in %3")
                                 .arg(QString::fromLatin1(file.expectedSha1.toHex()),
                                      QString::fromLatin1(file.foundSha1.toHex()), file.where)
                           : QStringLiteral("wrong CRC: expected %1, found %2, in %3")
                                 .arg(hex(file.expectedCrc), hex(file.foundCrc), file.where);
    case Status::WrongLength:
        // The path is filled in last, so a "%1" inside it meets no later arg().
        return QStringLiteral("wrong size: expected %1 bytes, found %2, in %3")
            .arg(file.expectedSize)
            .arg(file.foundSize)
            .arg(file.where);
    case Status::NotFound:
        // Size and CRC are given together or not at all; hasCrc decides for both.
        return file.hasCrc ? QStringLiteral("missing (%1 bytes, CRC %2)").arg(file.expectedSize).arg(hex(file.expectedCrc))
                           : QStringLiteral("missing");
    case Status::NotFoundNoDump: return QStringLiteral("missing, no good dump known");
    case Status::NotFoundOptional: return QStringLiteral("missing, optional");
    }
    return {};
}

QString summaryWords(SetVerdict::Summary summary)
{
    switch (summary) {
    case SetVerdict::Summary::Good: return QStringLiteral("good");
    case SetVerdict::Summary::BestAvailable: return QStringLiteral("best available");
    case SetVerdict::Summary::Bad: return QStringLiteral("bad");
    case SetVerdict::Summary::NotFound: return QStringLiteral("not found");
    case SetVerdict::Summary::NeedsNothing: return QStringLiteral("needs nothing");
    }
    return {};
}

// One call raises one counter, so the five add up to the number of verdicts given.
void Counts::add(SetVerdict::Summary summary)
{
    switch (summary) {
    case SetVerdict::Summary::Good: ++good; break;
    case SetVerdict::Summary::BestAvailable: ++bestAvailable; break;
    case SetVerdict::Summary::Bad: ++bad; break;
    case SetVerdict::Summary::NotFound: ++notFound; break;
    case SetVerdict::Summary::NeedsNothing: ++needsNothing; break;
    }
}

QString summaryLine(const Counts &counts, double seconds)
{
    // A fixed locale groups digits with commas whatever the user's settings: 12345 becomes
    // "12,345". The seconds go through QString::number, which ignores locales, so 1.94 becomes
    // "1.9".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("%1 good, %2 best available, %3 bad, %4 not found, %5 needs nothing, %6 s")
        .arg(english.toString(counts.good), english.toString(counts.bestAvailable), english.toString(counts.bad),
             english.toString(counts.notFound), english.toString(counts.needsNothing),
             QString::number(seconds, 'f', 1));
}

} // namespace AuditReport
