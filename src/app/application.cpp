/*
 * Builds the program's long-lived services, creates the main window on demand and drives start-up.
 * The constructor makes the stores and dialogs first, then the shell, which gets a plain pointer
 * to the dialogs and a callback to window(). Each main window that window() creates borrows the
 * same stores and dialogs and is attached to the shell. Events pass through notify, where
 * guardeddelivery stops exceptions and adds them to m_caught.
 */
#include "app/application.h"

#include "app/appshell.h"
#include "app/bundlehelper.h"
#include "app/menubar.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/mainwindow.h"
#include "runs/runstarter.h"
#include "system/credentialstore.h"
#include "system/preferences.h"
#include "system/tempfiles.h"

#include <QAction>
#include <QDesktopServices>
#include <QScreen>
#include <QtDebug>

#include <exception>

namespace sorrelin {

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(justappname);
    setOrganizationName(justappname);
    setApplicationVersion(Copyright());
    setQuitOnLastWindowClosed(true);
    // What a crashed or killed earlier run left in the temporary folder.
    removestaletempfolders();
    m_preferences = std::make_unique<JsonPreferences>();
    m_credentials = std::make_unique<KeychainCredentialStore>();
    m_dialogs = std::make_unique<QtDialogs>();
    ShellServices shell;
    shell.window = [this] { return window(); };
    shell.dialogs = m_dialogs.get();
    shell.openurl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    shell.versiontext = Copyright();
    m_shell = std::make_unique<AppShell>(std::move(shell));
}

App::~App()
{
    // The shell and the window hold plain pointers to the dialogs and stores, so both go while
    // those members still exist. The window may already have deleted itself on closing; the
    // QPointer is then null and the delete does nothing.
    m_shell.reset();
    delete m_window.data();
}

mainwindow *App::window()
{
    // WA_DeleteOnClose frees a closed window and the QPointer turns null, so the next call builds
    // and attaches a new one.
    if (!m_window) {
        MainWindowServices services;
        services.preferences = m_preferences.get();
        services.credentials = m_credentials.get();
        services.dialogs = m_dialogs.get();
        services.starter = &processall;
        services.getbundleid = &getbundleid;
        services.justappname = justappname;
        services.MajorVersion = MajorVersion;
        services.MinorVersion = MinorVersion;
        services.BugVersion = BugVersion;
        services.makerpage = makerwebpage();
        services.openurl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
        m_window = new mainwindow(std::move(services));
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_dialogs->setParent(m_window);
        m_shell->attach(m_window);
    }
    return m_window;
}

void App::Event_Opening()
{
    mainwindow *w = window();
    // Centred on the main screen.
    if (const QScreen *screen = primaryScreen()) {
        // The size must be settled before centring: a window 400 wide in an available area 1920
        // wide from 0 gets its left edge at 760.
        w->adjustSize();
        QRect frame(QPoint(0, 0), w->size());
        frame.moveCenter(screen->availableGeometry().center());
        w->move(frame.topLeft());
    }
    w->show();
    m_shell->menubar().Checkforupdatesitem->setVisible(true);
    w->loadsettings();
    Checkforupdates(false);
}

void App::Checkforupdates(bool userasked)
{
    m_shell->Checkforupdates(userasked);
}

bool guardeddelivery(const std::function<bool()> &deliver, int &caught)
{
    try {
        return deliver();
    } catch (const std::exception &e) {
        ++caught;
        qWarning("An event handler failed: %s", e.what());
    } catch (...) {
        ++caught;
        qWarning("An event handler failed");
    }
    return false;
}

bool App::notify(QObject *receiver, QEvent *event)
{
    // Last guard: an exception that got past a handler's own catch ends that handler only.
    return guardeddelivery([&] { return QApplication::notify(receiver, event); }, m_caught);
}

} // namespace sorrelin
