#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace sorrelin {

class Dialogs;

// Opens an address or a file with the desktop's handler (browser, document viewer); false
// when the desktop could start none.
using UrlOpener = std::function<bool(const QUrl &)>;

// Opens `url` through `openurl`; when it cannot (or there is no opener), shows `failure` in a
// message box. True when opened.
bool openordeclare(const UrlOpener &openurl, const QUrl &url, Dialogs &dialogs, const QString &failure);

// The failure texts of the manual and of a web page.
QString manualfailure(const QString &path);
QString webpagefailure(const QUrl &url);

} // namespace sorrelin
