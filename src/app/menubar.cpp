/*
 * Builds the File and Help menus once, in the constructor, and finds their items again by object
 * name. Caption and name are set together when an item is made, and item() later searches those
 * names, so a renamed item is no longer found under its old name. attach() only shows the menus in
 * a window's bar; the unique pointers here go on owning them.
 */
#include "app/menubar.h"

#include "version.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace sorrelin {

namespace {

QAction *additem(QMenu *menu, const char *name, const QString &caption)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

QAction *addseparator(QMenu *menu, const char *name)
{
    QAction *separator = menu->addSeparator();
    separator->setObjectName(QLatin1String(name));
    return separator;
}

} // namespace

MenuBar1::MenuBar1(QObject *parent) : QObject(parent)
{
    // Both builders must run here: attach() and item() use the two menus without a null test.
    Untitled0();
    Untitled1();
}

// Defined here because deleting a QMenu through unique_ptr needs the full type, which the header
// only declares.
MenuBar1::~MenuBar1() = default;

void MenuBar1::Untitled0()
{
    m_file = std::make_unique<QMenu>(QStringLiteral("&File"));
    m_file->setObjectName(QStringLiteral("FileMenu"));
    mLoadFiles = additem(m_file.get(), "mLoadFiles", QStringLiteral("Load Files"));
    mLoadFolders = additem(m_file.get(), "mLoadFolders", QStringLiteral("Load Folders"));
    mClearlist = additem(m_file.get(), "mClearlist", QStringLiteral("Clear List"));
    UntitledSeparator = addseparator(m_file.get(), "UntitledSeparator");
    FileQuit = additem(m_file.get(), "FileQuit", QStringLiteral("&Quit"));
    // Spelled out: the standard Quit binding is empty where the desktop defines none.
    FileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // On macOS, Qt moves an item with this role into the application menu.
    FileQuit->setMenuRole(QAction::QuitRole);
}

void MenuBar1::Untitled1()
{
    m_help = std::make_unique<QMenu>(QStringLiteral("Help"));
    m_help->setObjectName(QStringLiteral("HelpMenu"));
    FileAbout = additem(m_help.get(), "FileAbout", QStringLiteral("About ") + QString::fromLatin1(kProductName));
    FileAbout->setMenuRole(QAction::AboutRole);
    HelpQuenfoldHelp =
        additem(m_help.get(), "HelpQuenfoldHelp", QString::fromLatin1(kProductName) + QStringLiteral(" Help"));
    UntitledSeparator0 = addseparator(m_help.get(), "UntitledSeparator0");
    Checkforupdatesitem = additem(m_help.get(), "Checkforupdatesitem", QStringLiteral("Check for Updates"));
}

void MenuBar1::attach(QMainWindow *window) const
{
    QMenuBar *bar = window->menuBar();
    // addMenu does not take ownership, so a window that is destroyed leaves the menu alive.
    bar->addMenu(m_file.get());
    bar->addMenu(m_help.get());
}

QAction *MenuBar1::item(const QString &name) const
{
    for (const QMenu *menu : {m_file.get(), m_help.get()}) {
        // A menu's own name is tried before its items: "filemenu" gives the action that opens the
        // File menu, "filequit" the Quit item.
        if (menu->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return menu->menuAction();
        for (QAction *action : menu->actions())
            if (action->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return action;
    }
    return nullptr;
}

} // namespace sorrelin
