#pragma once

#include "core/audit/ArchiveCache.h"
#include "core/audit/RomAudit.h"
#include "core/audit/RomNeeds.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The audit of one software list's sets. The emulator looks for a
// software's files in <rompath>/<list>/<software> (a folder, .zip or .7z),
// a clone's also in its parent's set; what each software needs is what its
// parts' data and disk areas hold. The verdicts follow the machines' audit.
namespace SoftwareAudit {

struct Needs {
    std::optional<RomNeeds> needs; // a software is a machine here: its files, its parent (cloneof)
    QString problem;
};
// What each software of a hash file needs; only names, sizes, checksums and
// dump status are kept, whatever else the file holds.
Needs readNeeds(QByteArrayView xml);
Needs readNeedsFile(const QString &hashFile);

struct Verdicts {
    QHash<QString, SetVerdict::Summary> bySoftware;
    QStringList problems; // places that could not be read, a sentence each
    bool cancelled = false;
};
// Every software of the list, looked for in each ROM folder's <list> folder.
// cancelled is asked between sets.
Verdicts audit(const RomNeeds &needs, const QString &list, const QStringList &romFolders, ArchiveCache &cache,
               const std::function<bool()> &cancelled = {});

} // namespace SoftwareAudit
