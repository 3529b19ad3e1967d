#include "app/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>

namespace Platform {

namespace {
QString interpreterOverride;
}

QString configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/quarnel");
}

bool ensureConfigDir(QString *problem)
{
    const QString dir = configDir();
    if (QFileInfo(dir).isDir())
        return true;
    const QString parent = QFileInfo(dir).absolutePath();
    if (QDir().mkpath(parent)
        && QDir().mkdir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return true;
    if (problem)
        *problem = QStringLiteral("cannot create the folder %1").arg(dir);
    return false;
}

QString settingsFile()
{
    return configDir() + QStringLiteral("/qnini.txt");
}

QString batchFile()
{
    return configDir() + QStringLiteral("/qnrun.bat");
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
