#pragma once

#include "core/audit/RomAudit.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// The verdicts of the last audit of every set, kept in the cache folder with a
// fingerprint of all they were made from: the stored list and its needs, and
// the ROM and sample folders as listed (each entry's name, kind, size, times
// and inode, and the same one level into every folder in them). An audit
// whose fingerprint is the same takes the kept verdicts instead of auditing
// again: it then only looks at the folders.
namespace KeptVerdicts {

struct Sources {
    QString catalogueFile;
    QString needsFile;
    QStringList romFolders;
    QStringList sampleFolders;
};
// Nothing when the list or its needs cannot be looked at: the audit then runs in full.
std::optional<QByteArray> fingerprint(const Sources &sources);

// Beside the archive results file.
QString pathBeside(const QString &archiveCacheFile);
// Atomic, mode 0600; the reason on failure.
QString save(const QString &path, const QByteArray &fingerprint, const std::vector<SetVerdict> &verdicts);
// The kept verdicts when they were made from the same; nothing otherwise,
// nor when any is of a set known() does not know, or of one named twice:
// those verdicts are no audit of this list, however their fingerprint reads.
using Known = std::function<bool(const QString &set)>;
std::optional<std::vector<SetVerdict>> load(const QString &path, const QByteArray &fingerprint, const Known &known);

// The file's bytes, both ways (tests and fuzzing).
QByteArray serialize(const QByteArray &fingerprint, const std::vector<SetVerdict> &verdicts);
std::optional<std::vector<SetVerdict>> parse(QByteArrayView bytes, const QByteArray &fingerprint,
                                             const Known &known = {});

} // namespace KeptVerdicts
