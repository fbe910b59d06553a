#include "app/appshell.h"

#include "app/aboutwindow.h"
#include "app/bundlehelper.h"
#include "app/menubar.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/guarded.h"
#include "mainwindow/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

namespace sorrelin {

AppShell::AppShell(ShellServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_menubar(std::make_unique<MenuBar1>())
{
    // Checked in debug builds only; the code below uses both without a test, whereas openurl may
    // be empty.
    Q_ASSERT(m_services.dialogs && m_services.window);
    m_updates = new UpdateCheck(*m_services.dialogs, m_services.openurl, m_services.transfer, this);
    bind();
}

AppShell::~AppShell()
{
    // An About window opened without a main window has no parent to delete it. One already deleted
    // reads as null here.
    delete m_about.data();
}

aboutwindow *AppShell::about() const
{
    return m_about;
}

void AppShell::bind()
{
    const MenuBar1 &bar = *m_menubar;
    // Naming this as the context ends the connections with the shell. The handler's result is
    // dropped.
    auto on = [this](QAction *item, bool (AppShell::*handler)()) {
        connect(item, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    on(bar.FileAbout, &AppShell::_FileAbout_Action);
    on(bar.HelpQuenfoldHelp, &AppShell::_HelpQuenfoldHelp_Action);
    on(bar.mClearlist, &AppShell::_mClearlist_Action);
    on(bar.mLoadFiles, &AppShell::_mLoadFiles_Action);
    on(bar.mLoadFolders, &AppShell::_mLoadFolders_Action);
    on(bar.Checkforupdatesitem, &AppShell::_Checkforupdatesitem_Action);
    on(bar.FileQuit, &AppShell::FileQuit_Action);
}

void AppShell::attach(mainwindow *window)
{
    // Without this a replaced window that still exists would keep sending its events to the shell.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_menubar->attach(window);
    window->installEventFilter(this);
}

bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    // The main window hidden by the program (its close went through) takes the About window
    // with it; a minimise is the window system's and leaves it.
    if (watched == m_window && event->type() == QEvent::Hide && !event->spontaneous())
        closeabout();
    return QObject::eventFilter(watched, event);
}

void AppShell::closeabout()
{
    // Closing deletes the About window, so a later About command builds a new one.
    if (m_about)
        m_about->close();
}

bool AppShell::guarded(const char *what, const std::function<void()> &body)
{
    return sorrelin::guarded(m_services.dialogs, what, body);
}

bool AppShell::_FileAbout_Action()
{
    return guarded("About Sorrelin", [this] {
        if (!m_about) {
            AboutServices about;
            about.versiontext = m_services.versiontext;
            about.address = makerwebpage();
            // The window has no dialogs of its own: an address it cannot open is told here.
            about.openurl = [this](const QUrl &url) {
                return openordeclare(m_services.openurl, url, *m_services.dialogs, webpagefailure(url));
            };
            m_about = new aboutwindow(std::move(about), m_window);
        }
        m_about->show();
        m_about->raise();
        m_about->activateWindow();
    });
}

QString AppShell::manualpath()
{
    return QDir(bundlefolder()).filePath(QStringLiteral("sorrelin.pdf"));
}

bool AppShell::_HelpQuenfoldHelp_Action()
{
    return guarded("Sorrelin Help", [this] {
        // A missing manual is passed over in silence; one the desktop cannot show is told.
        const QFileInfo manual(manualpath());
        if (manual.isFile())
            openordeclare(m_services.openurl, QUrl::fromLocalFile(manual.absoluteFilePath()), *m_services.dialogs,
                          manualfailure(manual.absoluteFilePath()));
    });
}

bool AppShell::_mClearlist_Action()
{
    // The toolbar's own command: the run keeps its job table, the list is the window's.
    return guarded("Clear List", [this] { m_services.window()->NSToolbarClearList_Action(); });
}

bool AppShell::_mLoadFiles_Action()
{
    return guarded("Load Files", [this] { m_services.window()->loadfiles(); });
}

bool AppShell::_mLoadFolders_Action()
{
    return guarded("Load Folders", [this] { m_services.window()->loadfolders(); });
}

bool AppShell::_Checkforupdatesitem_Action()
{
    Checkforupdates(true);
    return true;
}

void AppShell::Checkforupdates(bool userasked)
{
    m_updates->Checkforupdates(userasked);
}

// Returns true even when the user answers "No". A hidden or deleted main window is passed over
// without asking.
bool AppShell::FileQuit_Action()
{
    // The main window first, through its own closing question; "No" keeps everything open.
    if (m_window && m_window->isVisible() && !m_window->close())
        return true;
    // No explicit quit is needed: App sets quitOnLastWindowClosed, so closing the last visible
    // window ends the event loop.
    closeabout();
    QApplication::closeAllWindows();
    return true;
}

} // namespace sorrelin
