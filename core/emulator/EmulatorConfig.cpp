/*
 * Reads the emulator's -showconfig answer into path settings and turns those into folders and file
 * names. fromShowConfig picks each setting out with value and expands the home folder before it
 * checks the length. A path setting stays one ';'-separated string until folders splits it, and
 * foldersInForce does so only when no box is set. Folders are worked out as text alone, so one
 * that is returned may not exist.
 */
#include "core/emulator/EmulatorConfig.h"

#include <QDir>

namespace EmulatorConfig {

QString value(QByteArrayView showConfig, QByteArrayView key)
{
    // "rompath                   $HOME/mame/roms;/usr/share/games/mame/roms"
    for (QByteArrayView line : QByteArray::fromRawData(showConfig.data(), showConfig.size()).split('\n')) {
        line = line.trimmed();
        // The key must end at a blank, so "rompath" does not match a longer name that starts with
        // it. A setting without a value is trimmed to the bare key and skipped; that size test
        // must come before line[key.size()] is read.
        if (!line.startsWith(key) || line.size() == key.size() || (line[key.size()] != ' ' && line[key.size()] != '\t'))
            continue;
        return QString::fromUtf8(line.sliced(key.size()).trimmed());
    }
    return {};
}

namespace {

QString expandOne(QString folder)
{
    const QString home = QDir::homePath();
    // "$HOME/mame" gives the home folder plus "/mame"; "$HOMEX" and "~user/roms" match no whole
    // prefix and stay as they are.
    for (const QString &prefix : {QStringLiteral("${HOME}"), QStringLiteral("$HOME"), QStringLiteral("~")}) {
        if (folder == prefix || folder.startsWith(prefix + u'/'))
            return home + folder.mid(prefix.size());
    }
    return folder;
}

QString unquoted(QString folder)
{
    folder = folder.trimmed();
    // The size test keeps a lone quote, which both starts and ends the text, from counting as a
    // pair.
    if (folder.size() >= 2 && folder.startsWith(u'"') && folder.endsWith(u'"'))
        folder = folder.mid(1, folder.size() - 2);
    return folder;
}

} // namespace

QString expandHome(const QString &path)
{
    QStringList parts = path.split(u';');
    for (QString &part : parts)
        part = expandOne(unquoted(part));
    return parts.join(u';');
}

Paths fromShowConfig(QByteArrayView showConfig, QStringList *refused)
{
    Paths paths;
    paths.romPath = expandHome(value(showConfig, "rompath"));
    paths.samplePath = expandHome(value(showConfig, "samplepath"));
    paths.snapshotDirectory = expandHome(value(showConfig, "snapshot_directory"));
    paths.snapName = value(showConfig, "snapname");
    const std::pair<const char *, QString *> settings[] = {{"rompath", &paths.romPath},
                                                           {"samplepath", &paths.samplePath},
                                                           {"snapshot_directory", &paths.snapshotDirectory},
                                                           {"snapname", &paths.snapName}};
    // Measured after expansion, as the home folder can lengthen a setting; exactly 16384
    // characters still pass. The pointers reach into paths, so clear() empties the returned field.
    for (const auto &[key, setting] : settings) {
        if (setting->size() <= MaxPathLength)
            continue;
        if (refused) {
            refused->append(QStringLiteral("The emulator's %1 setting is %2 characters long, more than the %3 "
                                           "Quarnel can keep, so its folders are not used. Choose the folders in "
                                           "the Directories window, or shorten the setting in the emulator's "
                                           "mame.ini.")
                                .arg(QLatin1String(key))
                                .arg(setting->size())
                                .arg(MaxPathLength));
        }
        setting->clear();
    }
    return paths;
}

QStringList folders(const QString &path, const QString &emulatorFolder)
{
    QStringList found;
    for (const QString &part : path.split(u';', Qt::SkipEmptyParts)) {
        QString folder = expandOne(unquoted(part));
        if (folder.isEmpty())
            continue;
        // With the emulator in /opt/mame, "../roms" becomes /opt/roms.
        if (QDir::isRelativePath(folder))
            folder = QDir::cleanPath(emulatorFolder + u'/' + folder);
        found.append(folder);
    }
    return found;
}

QStringList foldersInForce(const QString &box, const QString &path, const QString &emulatorFolder)
{
    // The box is one folder, taken as it stands: not split at ';' and with no ~ expanded.
    return !box.isEmpty() ? QStringList{box} : folders(path, emulatorFolder);
}

QString snapshotFile(const QString &snapName, const QString &machine)
{
    // The emulator's own default, and what it falls back to when unset.
    QString pattern = snapName.trimmed().isEmpty() ? QStringLiteral("%g/%i") : snapName.trimmed();
    if (pattern.contains(u"%g") == false)
        return {};
    pattern.replace(QStringLiteral("%g"), machine);
    pattern.replace(QStringLiteral("%i"), QStringLiteral("0000"));
    // Anything else the pattern holds (%d_..., a time) cannot be known ahead.
    if (pattern.contains(u'%') || QDir::isAbsolutePath(pattern))
        return {};
    // "%g/%i" for pacman passes as "pacman/0000"; "../%g" or a trailing '/' gives an empty result.
    for (const QString &part : pattern.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return {};
    }
    return pattern + QStringLiteral(".png");
}

} // namespace EmulatorConfig
