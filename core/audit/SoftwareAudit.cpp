#include "core/audit/SoftwareAudit.h"

#include "core/files/SafeFile.h"
#include "core/software/SoftwareListReader.h"

#include <QFileInfo>
#include <QSet>

#include <expat.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

bool is(const char *a, const char *b)
{
    return std::strcmp(a, b) == 0;
}

// Hands the ROM needs collector each <software> as a machine whose parent is
// its cloneof, and each named <rom> of a data area and <disk> of a disk area.
// Unnamed <rom>s (continued or reloaded parts of a file) are no files of their own.
struct NeedsParser {
    RomNeedsCollector collector;
    int depth = 0;
    int softwareDepth = 0;
    int areaDepth = 0;

    void start(const char *name, const char **attributes)
    {
        ++depth;
        if (softwareDepth == 0) {
            if (!is(name, "software"))
                return;
            softwareDepth = depth;
            const char *softwareName = "", *cloneOf = "";
            for (const char **a = attributes; *a; a += 2) {
                if (is(a[0], "name"))
                    softwareName = a[1];
                else if (is(a[0], "cloneof"))
                    cloneOf = a[1];
            }
            // One the list leaves out (its name is not a plain one) has no verdict;
            // its files are passed over, since the collector takes none outside a machine.
            if (!SoftwareNames::isPlain(QString::fromUtf8(softwareName))
                || (*cloneOf && !SoftwareNames::isPlain(QString::fromUtf8(cloneOf))))
                return;
            const char *machine[] = {"name", softwareName, "cloneof", cloneOf, "romof", cloneOf, nullptr};
            collector.startMachine(machine);
            return;
        }
        if (areaDepth == 0) {
            if (is(name, "dataarea") || is(name, "diskarea"))
                areaDepth = depth;
            return;
        }
        if (depth != areaDepth + 1 || !(is(name, "rom") || is(name, "disk")))
            return;
        for (const char **a = attributes; *a; a += 2) {
            if (is(a[0], "name") && *a[1]) {
                collector.element(name, attributes);
                return;
            }
        }
    }

    void end()
    {
        if (depth == areaDepth)
            areaDepth = 0;
        if (depth == softwareDepth) {
            collector.endMachine();
            softwareDepth = 0;
        }
        --depth;
    }
};

} // namespace

namespace SoftwareAudit {

Needs readNeeds(QByteArrayView xml)
{
    NeedsParser parser;
    XML_Parser expat = XML_ParserCreate("UTF-8");
    XML_SetUserData(expat, &parser);
    XML_SetElementHandler(
        expat,
        [](void *self, const XML_Char *name, const XML_Char **attributes) {
            static_cast<NeedsParser *>(self)->start(name, attributes);
        },
        [](void *self, const XML_Char *) { static_cast<NeedsParser *>(self)->end(); });
    Needs result;
    const char *data = xml.data();
    qsizetype left = xml.size();
    bool ok = true;
    do {
        const int chunk = int(std::min<qsizetype>(left, INT_MAX / 2));
        ok = XML_Parse(expat, data, chunk, chunk == left) == XML_STATUS_OK;
        data += chunk;
        left -= chunk;
    } while (ok && left > 0);
    if (!ok)
        result.problem = QStringLiteral("it is not well-formed XML at line %1: %2")
                             .arg(XML_GetCurrentLineNumber(expat))
                             .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(expat))));
    XML_ParserFree(expat);
    if (!ok)
        return result;
    result.needs = RomNeeds::decode(parser.collector.take(), RomNeedsCollector::HeaderRoom, &result.problem);
    return result;
}

Needs readNeedsFile(const QString &hashFile)
{
    const SafeFile::Mapped mapped = SafeFile::mapRegular(hashFile, SoftwareListReader::MaxFileBytes);
    if (!mapped.ok())
        return {std::nullopt, mapped.problem};
    Needs needs = readNeeds(mapped.file->bytes());
    if (mapped.file->damaged())
        return {std::nullopt, SafeFile::changedWhileRead()};
    return needs;
}

Verdicts audit(const RomNeeds &needs, const QString &list, const QStringList &romFolders, ArchiveCache &cache,
               const std::function<bool()> &cancelled)
{
    Verdicts verdicts;
    QStringList listFolders;
    // A ROM folder without this list's folder simply holds none of its sets.
    for (const QString &folder : romFolders) {
        if (QFileInfo(folder + u'/' + list).isDir())
            listFolders << folder + u'/' + list;
    }
    SetShelf shelf(listFolders, cache);
    verdicts.problems = shelf.problems();
    QSet<QString> told(verdicts.problems.cbegin(), verdicts.problems.cend());
    RomAudit rules(needs, shelf);
    verdicts.bySoftware.reserve(needs.count());
    for (int index = 0; index < needs.count(); ++index) {
        const MachineNeeds &software = needs.outline(index);
        if (cancelled && cancelled()) {
            verdicts.cancelled = true;
            return verdicts;
        }
        // A name given twice is the first one's, as in the emulator.
        if (needs.indexOf(software.name) != index)
            continue;
        SetVerdict verdict = rules.audit(software);
        verdicts.bySoftware.insert(software.name, verdict.summary);
        for (const QString &problem : std::as_const(verdict.problems)) {
            if (!told.contains(problem)) {
                told.insert(problem);
                verdicts.problems << problem;
            }
        }
    }
    return verdicts;
}

} // namespace SoftwareAudit
