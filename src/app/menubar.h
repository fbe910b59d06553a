#pragma once

#include <QObject>

#include <memory>

class QAction;
class QMainWindow;
class QMenu;

namespace sorrelin {

// The application's one menu bar: the File and Help menus with their items, kept for the
// program's life and shown in the main window's bar. Items carry the names their handlers are
// bound to as object names.
class MenuBar1 : public QObject
{
    Q_OBJECT
public:
    explicit MenuBar1(QObject *parent = nullptr);
    ~MenuBar1() override;

    // Shows both menus in `window`'s menu bar.
    void attach(QMainWindow *window) const;
    // The item called `name`, any letter case; null when there is none.
    QAction *item(const QString &name) const;

    QMenu *FileMenu() const { return m_file.get(); }
    QMenu *HelpMenu() const { return m_help.get(); }

    QAction *mLoadFiles = nullptr;
    QAction *mLoadFolders = nullptr;
    QAction *mClearlist = nullptr;
    QAction *UntitledSeparator = nullptr;
    QAction *FileQuit = nullptr;
    QAction *FileAbout = nullptr;
    QAction *HelpQuenfoldHelp = nullptr;
    QAction *UntitledSeparator0 = nullptr;
    QAction *Checkforupdatesitem = nullptr;

private:
    void Untitled0();
    void Untitled1();

    // The menus belong to no window, so a new main window shows the same ones.
    std::unique_ptr<QMenu> m_file;
    std::unique_ptr<QMenu> m_help;
};

} // namespace sorrelin
