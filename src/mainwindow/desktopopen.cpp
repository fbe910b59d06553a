#include "mainwindow/desktopopen.h"

#include "mainwindow/dialogs.h"

namespace sorrelin {

bool openordeclare(const UrlOpener &openurl, const QUrl &url, Dialogs &dialogs, const QString &failure)
{
    if (openurl && openurl(url))
        return true;
    dialogs.showMessage(failure);
    return false;
}

// The desktop's opener says only whether it started a program for the address.
QString manualfailure(const QString &path)
{
    return QStringLiteral("The manual %1 could not be opened: no PDF viewer could be started on this desktop")
        .arg(path);
}

QString webpagefailure(const QUrl &url)
{
    return QStringLiteral("The web page %1 could not be opened: no web browser could be started on this desktop")
        .arg(url.toDisplayString());
}

} // namespace sorrelin
