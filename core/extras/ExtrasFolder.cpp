/*
 * Keeps one setting, a folder path, as the first line of a small text file: write() ends it with
 * CR LF, and read() takes the text up to the first line feed and drops the CR again.
 */
#include "core/extras/ExtrasFolder.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QFileInfo>

namespace ExtrasFolder {

namespace {
constexpr qint64 Limit = 64 * 1024;
}

QString file()
{
    return Platform::configDir() + QStringLiteral("/extras.txt");
}

Read read()
{
    Read result;
    const QFileInfo info(file());
    // exists() follows links, so a broken link looks missing; asking isSymLink() too sends it on
    // to the read instead of letting it pass for unset.
    if (!info.exists() && !info.isSymLink())
        return result;
    const SafeFile::Read bytes = SafeFile::readRegular(file(), Limit);
    if (!bytes.ok()) {
        result.problem = bytes.problem;
        return result;
    }
    const qsizetype end = bytes.bytes.indexOf('\n');
    QByteArray line = end < 0 ? bytes.bytes : bytes.bytes.left(end);
    if (line.endsWith('\r'))
        line.chop(1);
    result.folder = Platform::decodeText(line);
    return result;
}

QString write(const QString &folder)
{
    QString problem;
    if (!Platform::ensureConfigDir(&problem))
        return problem;
    // A line end in the folder would split it; such a folder cannot be kept.
    if (folder.contains(u'\n') || folder.contains(u'\r'))
        return QStringLiteral("the folder name holds a line break");
    return SafeFile::replace(file(), folder.toUtf8() + "\r\n");
}

} // namespace ExtrasFolder
