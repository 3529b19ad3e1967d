#include "core/files/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {
QString interpreterOverride;
QStringList emulatorFoldersOverride;
}

QString configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quarnel");
}

namespace {

bool fail(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
    return false;
}

// Makes each missing folder on the way to dir with mode 0700, whatever the
// umask: a folder we create is never open to others. Returns 0 or an errno.
int makePrivatePath(const QByteArray &dir)
{
    struct stat info {};
    if (::stat(dir.constData(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    const qsizetype slash = dir.lastIndexOf('/');
    if (slash > 0) {
        if (const int error = makePrivatePath(dir.left(slash)))
            return error;
    }
    if (::mkdir(dir.constData(), 0700) != 0) {
        const int error = errno;
        return error == EEXIST && ::stat(dir.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? 0 : error;
    }
    return ::chmod(dir.constData(), 0700) == 0 ? 0 : errno;
}

} // namespace

bool ensurePrivateFolder(const QString &folder, bool create, const QString &risk, QString *problem)
{
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray native = QFile::encodeName(dir);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        if (!create)
            return true; // nothing there, nothing read from it
        if (const int error = makePrivatePath(native))
            return fail(problem, QStringLiteral("cannot create the folder %1 (%2)")
                                     .arg(dir, QString::fromLocal8Bit(std::strerror(error))));
        return true;
    }
    if (!S_ISDIR(info.st_mode))
        return fail(problem, QStringLiteral("%1 is not a folder").arg(dir));
    const bool ours = info.st_uid == ::geteuid();
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        if (ours && ::chmod(native.constData(), 0700) == 0)
            return true;
        return fail(problem, QStringLiteral("the folder %1 can be written by other users, who %2, and it is not yours "
                                            "to tighten. Have its owner make it private with \"chmod 700 %3\", or "
                                            "remove it, then try again")
                                 .arg(dir, risk, shellQuote(dir)));
    }
    // Root's folders are as safe as the system itself; another user's are not.
    if (!ours && info.st_uid != 0)
        return fail(problem, QStringLiteral("the folder %1 belongs to another user, who %2. Have its owner remove it, "
                                            "or remove it yourself, then try again")
                                 .arg(dir, risk));
    return true;
}

namespace {

// The batch file in the config folder is run as a program: whoever can write
// the folder can put commands into it.
QString configRisk()
{
    return QStringLiteral("could put commands into Quarnel's batch file");
}

} // namespace

bool ensureConfigDir(QString *problem)
{
    return ensurePrivateFolder(configDir(), true, configRisk(), problem);
}

bool checkConfigDir(QString *problem)
{
    return ensurePrivateFolder(configDir(), false, configRisk(), problem);
}

QString settingsFile()
{
    return configDir() + QStringLiteral("/qnini.txt");
}

QString batchFile()
{
    return configDir() + QStringLiteral("/qnrun.bat");
}

bool fileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && !info.fileName().startsWith(u'.');
}

bool oldListsExist(const QString &emulatorFolder)
{
    return fileExists(emulatorFolder + QStringLiteral("/games.txt"))
           && fileExists(emulatorFolder + QStringLiteral("/gamedet.txt"));
}

QString findEmulator()
{
    const QString name = QStringLiteral("mame");
    if (const QString found = QStandardPaths::findExecutable(name); !found.isEmpty())
        return found;
    const QStringList others =
        emulatorFoldersOverride.isEmpty() ? QStringList{QStringLiteral("/usr/games")} : emulatorFoldersOverride;
    return QStandardPaths::findExecutable(name, others);
}

void setEmulatorFoldersForTesting(const QStringList &folders)
{
    emulatorFoldersOverride = folders;
}

QString programDir()
{
    return QCoreApplication::applicationDirPath();
}

QString interpreter()
{
    return interpreterOverride.isEmpty() ? QStringLiteral("/bin/sh") : interpreterOverride;
}

QStringList interpreterArguments(const QString &batchFile, const QString &errorFile, const QString &statusFile)
{
    // The batch file keeps its CR LF line ends; the shell would take each CR as
    // part of the line's last word, so they are dropped before the lines run.
    // $0 is the batch file and $1 the "/b" that it is handed; $2 and $3 name the
    // files for the error output and the exit status. The paths are arguments,
    // never part of the script text.
    return {QStringLiteral("-c"),
            QStringLiteral("(eval \"$(sed 's/\\r$//' \"$0\")\") 2>\"$2\"; "
                           "echo $? > \"$3.part\" && mv -f \"$3.part\" \"$3\""),
            batchFile,
            QStringLiteral("/b"),
            errorFile,
            statusFile};
}

void setInterpreterForTesting(const QString &program)
{
    interpreterOverride = program;
}

QString shellQuote(const QString &word)
{
    static const QString plain = QStringLiteral("@%+=:,./_-");
    const bool isPlain = std::all_of(word.cbegin(), word.cend(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || plain.contains(c);
    });
    if (isPlain)
        return word;
    QString quoted = word;
    quoted.replace(u'\'', QStringLiteral("'\"'\"'"));
    return u'\'' + quoted + u'\'';
}

QString decodeText(QByteArrayView bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace Platform
