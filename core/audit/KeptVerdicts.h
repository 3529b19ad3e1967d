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
// fingerprint of all they were made from: the list's needs, and the ROM and
// sample folders as listed (each entry's name, kind, size, times and inode,
// and the same one level into every folder in them). An audit whose
// fingerprint is the same takes the kept verdicts instead of auditing again:
// it then only looks at the folders.
namespace KeptVerdicts {

struct Sources {
    // Written by the refresh that wrote the list, and only then: the stored
    // list itself is written again whenever the emulator's check marks it.
    QString needsFile;
    QStringList romFolders;
    QStringList sampleFolders;
};
// Nothing when the needs cannot be looked at: the audit then runs in full.
std::optional<QByteArray> fingerprint(const Sources &sources);
// The same of the needs and the folders' names, without looking into the
// folders: cheap enough for a start-up, which shows the last verdicts of
// the same setup at once while an audit looks again.
std::optional<QByteArray> setupPrint(const Sources &sources);

// Which print the kept verdicts are taken by.
enum class Match { Fingerprint, SetupPrint };

// Beside the archive results file.
QString pathBeside(const QString &archiveCacheFile);
// Atomic, mode 0600; the reason on failure.
QString save(const QString &path, const QByteArray &fingerprint, const QByteArray &setupPrint,
             const std::vector<SetVerdict> &verdicts);
// The kept verdicts when they were made from the same (their print is this
// one); nothing otherwise, nor when any is of a set known() does not know, or
// of one named twice: those verdicts are no audit of this list, however their
// print reads.
using Known = std::function<bool(const QString &set)>;
std::optional<std::vector<SetVerdict>> load(const QString &path, const QByteArray &print,
                                            Match match = Match::Fingerprint, const Known &known = {});

// The file's bytes, both ways (tests and fuzzing).
QByteArray serialize(const QByteArray &fingerprint, const QByteArray &setupPrint,
                     const std::vector<SetVerdict> &verdicts);
std::optional<std::vector<SetVerdict>> parse(QByteArrayView bytes, const QByteArray &print,
                                             Match match = Match::Fingerprint, const Known &known = {});

} // namespace KeptVerdicts
