#include "core/settings/ViewState.h"

#include "core/files/Platform.h"

namespace ViewState {

QString file()
{
    return Platform::configDir() + QStringLiteral("/view.ini");
}

std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(file(), QSettings::IniFormat);
}

std::unique_ptr<QSettings> openForWriting()
{
    Platform::ensureConfigDir(nullptr);
    return open();
}

} // namespace ViewState
