#pragma once

#include <QUrl>

#include <functional>

// Opens a web address a person clicked in a text, in their browser. Only
// http and https: a text cannot make a click run or open anything else.
namespace WebLink {

// False (and nothing opened) for any other kind of address.
bool open(const QUrl &url);

// Test seam: the hook receives each address instead of the browser.
void setHook(std::function<void(const QUrl &url)> hook);

} // namespace WebLink
