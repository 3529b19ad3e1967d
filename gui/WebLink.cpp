/*
 * Hands a valid http or https address with a host to the hook if one is set, else to the desktop;
 * true means handed over, not that a browser opened.
 */
#include "gui/WebLink.h"

#include <QDesktopServices>

namespace {
std::function<void(const QUrl &)> hook;
}

namespace WebLink {

bool open(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) || url.host().isEmpty())
        return false;
    if (hook)
        hook(url);
    else
        QDesktopServices::openUrl(url);
    return true;
}

void setHook(std::function<void(const QUrl &url)> replacement)
{
    hook = std::move(replacement);
}

} // namespace WebLink
