#include "core/settings/ViewState.h"

#include "core/files/Platform.h"
#include "core/files/SafeFile.h"

#include <QFile>

#include <sys/stat.h>

namespace ViewState {

QString file()
{
    return Platform::configDir() + QStringLiteral("/view.ini");
}

namespace {

// QSettings opens the file without looking first: a FIFO would hold the
// start-up for ever, a link to a device would be read without end.
bool usable(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) == 0)
        return S_ISREG(info.st_mode) && info.st_size <= SafeFile::SettingsLimit;
    // Nothing there yet, not even a dangling link, which a write would follow.
    return ::lstat(native.constData(), &info) != 0;
}

} // namespace

std::unique_ptr<QSettings> open()
{
    if (!Platform::checkConfigDir(nullptr) || !usable(file()))
        return nullptr;
    return std::make_unique<QSettings>(file(), QSettings::IniFormat);
}

std::unique_ptr<QSettings> openForWriting()
{
    if (!Platform::ensureConfigDir(nullptr) || !usable(file()))
        return nullptr;
    return std::make_unique<QSettings>(file(), QSettings::IniFormat);
}

} // namespace ViewState
