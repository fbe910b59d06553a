#pragma once

#include "inputlist/filelistmodel.h"
#include "inputlist/loadinputs.h"
#include "mainwindow/desktopopen.h"
#include "options/optionset.h"
#include "options/profilecommands.h"
#include "preview/previewselection.h"
#include "runs/runcontroller.h"
#include "runs/runstarter.h"
#include "runs/startcheck.h"
#include "version.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolBar;
class QUrl;

namespace sorrelin {

class Anchors;
class CredentialStore;
class Dialogs;
class FileListView;
class PagePreview;
class PreferencesStore;
class PreviewPane;
class ProgressWheel;
class TabBar;
class WindowSplitter;

// The run starter the window calls (processall of runs/ in the program).
using RunStarter = std::function<StartResult(RunController &, OptionSet &, const FileListModel &)>;

// What the window is given by the program (or a test).
struct MainWindowServices
{
    PreferencesStore *preferences = nullptr;
    CredentialStore *credentials = nullptr;
    Dialogs *dialogs = nullptr;
    RunStarter starter;
    // The bundle identifier that names the Save In bookmark's folder.
    std::function<QString()> getbundleid;
    // Product name and version numbers for the title.
    QString justappname = QString::fromLatin1(kProductName);
    int MajorVersion = kVersionMajor;
    int MinorVersion = kVersionMinor;
    int BugVersion = kVersionBug;
    // The maker's web page, opened by a press on the footer's notice; empty for none.
    QString makerpage;
    // How the desktop opens it.
    UrlOpener openurl;
};

// The program's one document window: the tab strip over the two pages "File Listing" and
// "Preferences", the "Processing Status" group and the bottom status strip, the toolbar with
// its seven commands, the run timer and the window's run, list and preview state. Control
// members carry the names the rest of the program knows them by; the preview selection is the
// window's own.
class mainwindow : public QMainWindow, private BusyWheel, public PreviewSelection
{
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 1050;
    static constexpr int kDesignHeight = 630;

    explicit mainwindow(MainWindowServices services, QWidget *parent = nullptr);
    ~mainwindow() override;

    // Title: the product name, " v", the three version numbers joined by points, one blank.
    QString appname() const;
    // Enables or disables every toolbar item whose identifier is `id` (any letter case).
    void toggletoolbar(const QString &id, bool enabled);
    QAction *toolbaritem(const QString &id) const;

    // Options: the controls' values as an option set, and back.
    OptionSet currentoptions() const;
    void applyoptions(const OptionSet &options);
    // Saves the options (the controls', or `options` read from them); a failed save is told in
    // a message naming the file and why.
    void Savesettings();
    void Savesettings(const OptionSet &options);
    void loadsettings();
    void loadfromxml();
    void savetoxml();

    // The loaders and the run starter.
    void loadfiles();
    void loadfolders();
    // Starts a run with the options read from the controls, which take back the starter's rules.
    void processall(OptionSet &options);

    // Toolbar commands.
    void NSToolbarLoadFiles_Action();
    void NSToolbarLoadFolders_Action();
    void NSToolbarStart_Action();
    void NSToolbarStop_Action();
    void NSToolbarClearList_Action();
    void NSToolbarLoadSettings_Action();
    void NSToolbarSaveSettings_Action();

    // Control handlers.
    void Listbox1_DropObject(const QList<QUrl> &urls);
    // The list's context menu (owned by the caller); "Remove" is enabled while a row is selected.
    QMenu *Listbox1_ConstructContextualMenu();
    void Listbox1_ContextualMenuItemSelected(const QString &itemText);
    void Listbox1_CellFocusLost(int row, int column);
    void Listbox1_SelectionChanged();
    void Listbox1_SortByColumn(int column, Qt::SortOrder order);
    void selectfolderbtn1_Pressed();
    void tabbar_DidSelectTab(qint64 index);
    void Timer1_Action();
    // The window's resize steps: the list at least 550 wide, the splitter right after it and
    // the preview frame up to 16 from the right edge.
    void Event_Resizing();

    // The preview's entry: records the row and calls the preview hook.
    void goshow(qint64 row, int second);
    std::function<void(qint64 row)> previewhook;
    std::function<void()> previewreset;

    void setnoofphotos();

    FileListModel &list() { return m_list; }
    RunController &run() { return m_run; }
    PagePreview &preview() { return *m_preview; }
    Anchors &anchors() { return *m_anchors; }
    QWidget *content() const { return m_content; }
    // The page panel's shown page (0 "File Listing", 1 "Preferences").
    int SelectedPanelIndex() const { return m_selectedPanel; }

    // Folders the dialogs start in; while empty or gone, Documents (or home without it).
    QString theopenfolder;
    QString thesavefolder;

    // Always visible.
    QGroupBox *Rectangle1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *noofphotos = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    ProgressWheel *ProgressWheel1 = nullptr;
    QProgressBar *ProgressBar2 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QTextEdit *statustext = nullptr;
    QTimer *Timer1 = nullptr;
    TabBar *tabbar = nullptr;
    QWidget *tabpanel1 = nullptr;
    QWidget *page1 = nullptr;
    QWidget *page2 = nullptr;

    // "File Listing".
    WindowSplitter *WindowSplitter1 = nullptr;
    QGroupBox *RoundRectangle1 = nullptr;
    PreviewPane *previewpic = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *viewpageno = nullptr;
    QGroupBox *GroupBox4 = nullptr;
    QPushButton *selectfolderbtn1 = nullptr;
    QLabel *Label14 = nullptr;
    QLineEdit *singlepdfname = nullptr;
    QCheckBox *mergealltosinglepdf = nullptr;
    QLabel *Label16 = nullptr;
    QLineEdit *savein = nullptr;
    QCheckBox *onestepcheck = nullptr;
    QLabel *Label17 = nullptr;
    QComboBox *fileformat = nullptr;
    QLabel *Label21 = nullptr;
    FileListView *Listbox1 = nullptr;

    // "Preferences".
    QGroupBox *GroupBox3 = nullptr;
    QComboBox *resizeto = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *Label12 = nullptr;
    QLabel *Label13 = nullptr;
    QComboBox *pagesize = nullptr;
    QLabel *Label8 = nullptr;
    QComboBox *resizeby = nullptr;
    QLabel *Label10 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label6 = nullptr;
    QComboBox *picturequality = nullptr;
    QLineEdit *pdftitle = nullptr;
    QLineEdit *pdfsubject = nullptr;
    QLineEdit *pdfauthor = nullptr;
    QLabel *Label28 = nullptr;
    QComboBox *pdfcompressionlevel = nullptr;
    QLineEdit *DotsPerInch = nullptr;
    QLabel *Label15 = nullptr;
    QGroupBox *GroupBox5 = nullptr;
    QCheckBox *allowcopy = nullptr;
    QCheckBox *allowprint = nullptr;
    QLabel *Label18 = nullptr;
    QLineEdit *pdfpassword = nullptr;
    QLabel *Label19 = nullptr;
    QLineEdit *pdffullpassword = nullptr;
    QCheckBox *hidepassword = nullptr;
    QCheckBox *hidepassword1 = nullptr;
    QLabel *Label26 = nullptr;
    QComboBox *pdfversionnumber = nullptr;

    QToolBar *MainToolBar = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void createpage1();
    void createpage2();
    void createtoolbar();
    // Connects the controls to their handlers, once they are all made.
    void wirecontrols();
    void wirelist();
    void Event_Opening();
    void Event_Activated();
    // True keeps the window open.
    bool Event_CancelClosing();
    void showdisplay();
    // The count label, painted at once: a loader's progress during a long pass.
    void showcount();
    void prependstatus(const QString &line);
    void addedline(int added);
    // The loaders' progress: the count label, the list redraws and the status lines.
    LoadProgress loadprogress();
    void setBusyVisible(bool visible) override;
    void tabbar_Opening();
    // Selects the tab `step` places on, round the strip.
    void steptab(int step);
    // Shows the page panel `page` (0 or 1) through its tab, wherever the tab was dragged.
    void showpage(int page);
    // After a refused Start: the control to mend, on its page, takes the focus.
    void focusrefused(StartCheck::Problem problem);
    // The page popup back to its one entry "1", none selected.
    void resetviewpageno();
    // Fixes nowrow and theid after list row `row` has gone.
    void rowremoved(qint64 row);
    // Takes list row `row` out without the selection change showing another row.
    void removerow(qint64 row);
    void bindpreview();

    MainWindowServices m_services;
    FileListModel m_list;
    RunController m_run;
    // Destroyed before the list and the window's bases: it waits for its renders and lets go
    // of the full-page view first.
    std::unique_ptr<PagePreview> m_preview;
    QWidget *m_content = nullptr;
    Anchors *m_anchors = nullptr;
    int m_selectedPanel = 0;
    int m_sortColumn = -1;
    // Each header keeps its own direction; a click on the sorted header turns it round.
    std::array<Qt::SortOrder, FileListModel::kColumnCount> m_sortOrders{};
    QString m_shownStatus;
    bool m_statusInSync = false;
    bool m_removing = false;
    // "Yes" to the exit question while workers were still going: close once they are done.
    bool m_exitafterrun = false;
    // The failed save of the options the user was last told of, so the starter's second save
    // does not tell it again; empty once a save succeeds.
    QString m_toldSettingsFailure;
};

} // namespace sorrelin
