#pragma once

#include "app/updatecheck.h"
#include "mainwindow/desktopopen.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace sorrelin {

class Dialogs;
class MenuBar1;
class aboutwindow;
class mainwindow;

// What the shell is given by the application (or a test).
struct ShellServices
{
    // The main window, created when there is none.
    std::function<mainwindow *()> window;
    Dialogs *dialogs = nullptr;
    // Opens an address or a file with the desktop's handler (browser, document viewer).
    UrlOpener openurl;
    QString versiontext; // the long version text, "4.4.5"
    UpdateTransfer transfer;
};

// The application's menu bar with its handlers, the About window and the update check.
class AppShell : public QObject
{
    Q_OBJECT
public:
    explicit AppShell(ShellServices services, QObject *parent = nullptr);
    ~AppShell() override;

    MenuBar1 &menubar() const { return *m_menubar; }
    UpdateCheck &updates() const { return *m_updates; }
    // The About window while one exists.
    aboutwindow *about() const;

    // Shows the menu bar in `window` and closes the About window when `window` closes.
    void attach(mainwindow *window);

    // Menu handlers; true when the command ran.
    bool _FileAbout_Action();
    bool _HelpQuenfoldHelp_Action();
    bool _mClearlist_Action();
    bool _mLoadFiles_Action();
    bool _mLoadFolders_Action();
    bool _Checkforupdatesitem_Action();
    bool FileQuit_Action();

    void Checkforupdates(bool userasked);

    // The user manual in the resources folder.
    static QString manualpath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bind();
    void closeabout();
    // Runs a handler so that a failure is shown instead of leaving the event handler.
    bool guarded(const char *what, const std::function<void()> &body);

    ShellServices m_services;
    std::unique_ptr<MenuBar1> m_menubar;
    UpdateCheck *m_updates = nullptr;
    QPointer<aboutwindow> m_about;
    QPointer<mainwindow> m_window;
};

} // namespace sorrelin
