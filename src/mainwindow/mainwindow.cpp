#include "mainwindow/mainwindow.h"

#include "inputlist/examine.h"
#include "inputlist/statustext.h"
#include "mainwindow/anchors.h"
#include "mainwindow/bookmark.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/guarded.h"
#include "mainwindow/progresswheel.h"
#include "mainwindow/translucency.h"
#include "mainwindow/windowsplitter.h"
#include "preview/pagepreview.h"
#include "preview/previewpane.h"
#include "system/pause.h"
#include "system/startfolder.h"
#include "widgets/tabbar/tabbar.h"
#include "widgets/tabbar/tabbarrenderersafari.h"
#include "widgets/tabbar/tabbarstyle.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

namespace sorrelin {

namespace {

// The translucency asked of the window where a compositor can show it.
constexpr int kWindowTransparency = 2;

const QString kExitQuestion = QStringLiteral("Did You Want to Exit ?");
const QString kExitAfterRun = QStringLiteral("Exiting once the current file is finished ...");

// The run counts in 64 bits but the progress bars take int: -5 becomes 0 and 3000000000 becomes
// 2147483647.
int clampInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

} // namespace

mainwindow::mainwindow(MainWindowServices services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    // The services are kept as plain pointers that the window does not delete, so they must
    // outlive it. starter and getbundleid may be empty and are tested where they are used.
    Q_ASSERT(m_services.dialogs && m_services.preferences && m_services.credentials);
    setWindowTitle(QString::fromLatin1(kProductName));
    CreateControls();
    createtoolbar();
    wirecontrols();
    bindpreview();
    Event_Opening();
}

mainwindow::~mainwindow()
{
    // The run's threads write only the run state, which m_run owns; stop and wait for them
    // before the controls go.
    if (m_run.threadsalive()) {
        m_run.state().requeststop();
        m_run.waitforworkers();
    }
}

QString mainwindow::appname() const
{
    return m_services.justappname + QStringLiteral(" v") + QString::number(m_services.MajorVersion) + u'.' +
           QString::number(m_services.MinorVersion) + u'.' + QString::number(m_services.BugVersion) + u' ';
}

// ---------------------------------------------------------------------------------------
// Wiring

void mainwindow::wirecontrols()
{
    connect(m_anchors, &Anchors::rootLaidOut, this, [this] { Event_Resizing(); });
    Label1->installEventFilter(this);
    connect(statustext, &QTextEdit::textChanged, this, [this] { m_statusInSync = false; });
    connect(Timer1, &QTimer::timeout, this,
            [this] { guarded(m_services.dialogs, "The run display", [&] { Timer1_Action(); }); });

    tabbar_Opening();
    // Ctrl+Tab and Ctrl+Shift+Tab step through the pages wherever the focus is.
    auto *nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(nextPage, &QShortcut::activated, this, [this] { steptab(1); });
    auto *previousPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
    connect(previousPage, &QShortcut::activated, this, [this] { steptab(-1); });

    connect(selectfolderbtn1, &QPushButton::clicked, this,
            [this] { guarded(m_services.dialogs, "Choose Folder", [&] { selectfolderbtn1_Pressed(); }); });
    // The password fields are masked exactly while their "Hide" box is ticked.
    connect(hidepassword, &QCheckBox::toggled, this,
            [this](bool on) { pdfpassword->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); });
    connect(hidepassword1, &QCheckBox::toggled, this,
            [this](bool on) { pdffullpassword->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); });

    wirelist();

    const std::pair<const char *, void (mainwindow::*)()> commands[] = {
        {"loadfiles", &mainwindow::NSToolbarLoadFiles_Action},
        {"loadfolders", &mainwindow::NSToolbarLoadFolders_Action},
        {"start", &mainwindow::NSToolbarStart_Action},
        {"stop", &mainwindow::NSToolbarStop_Action},
        {"clearlist", &mainwindow::NSToolbarClearList_Action},
        {"loadsettings", &mainwindow::NSToolbarLoadSettings_Action},
        {"savesettings", &mainwindow::NSToolbarSaveSettings_Action},
    };
    for (const auto &[id, handler] : commands) {
        if (QAction *action = toolbaritem(QLatin1String(id))) {
            // Copied, not captured: clang before 16 cannot capture a structured binding.
            connect(action, &QAction::triggered, this, [this, label = action->text(), command = handler] {
                guarded(m_services.dialogs, label.toUtf8().constData(), [&] { (this->*command)(); });
            });
        }
    }
}

void mainwindow::tabbar_Opening()
{
    tabbar->RemoveAll();
    tabbar->SetRenderer(std::make_shared<TabBarRendererSafari>(tabbar));
    tabbar->SetStyle(TabBarStyle::Safari());
    // Each tab's tag names its page, so a tab dragged to another place still shows its page.
    tabbar->AppendTab(QStringLiteral("File Listing"), QPixmap(), QVariant(0), false, true);
    tabbar->AppendTab(QStringLiteral("Preferences"), QPixmap(), QVariant(1), false, true);
    // Assigned after both tabs are in, so nothing that happens while they are appended reaches
    // tabbar_DidSelectTab through it.
    tabbar->Events.DidSelectTab = [this](const TabBarItemPtr &tab, qint64 index) {
        bool ok = false;
        const int page = tab ? tab->Tag.toInt(&ok) : -1;
        // Without a tab, or with a tag that is no number, the position in the strip stands in for
        // the page.
        tabbar_DidSelectTab(ok ? page : index);
    };
}

void mainwindow::steptab(int step)
{
    const qint64 count = tabbar->TabCount();
    if (count == 0)
        return;
    const qint64 at = std::max<qint64>(tabbar->SelectedTabIndex(), 0);
    // The remainder keeps its sign in C++, so the count is added before the second one. With two
    // tabs, stepping back from 0 gives -1, then 1, and stepping on from 1 gives 0.
    tabbar->SelectTabAtIndex(((at + step) % count + count) % count);
}

void mainwindow::showpage(int page)
{
    const QList<TabBarItemPtr> &tabs = tabbar->Tabs();
    for (qint64 i = 0; i < tabs.size(); ++i) {
        bool ok = false;
        if (tabs[i] && tabs[i]->Tag.toInt(&ok) == page && ok) {
            tabbar->SelectTabAtIndex(i);
            return;
        }
    }
}

void mainwindow::tabbar_DidSelectTab(qint64 index)
{
    if (index != 0 && index != 1)
        return;
    m_selectedPanel = int(index);
    page1->setVisible(index == 0);
    page2->setVisible(index == 1);
}

QAction *mainwindow::toolbaritem(const QString &id) const
{
    for (QAction *action : MainToolBar->actions())
        if (action->objectName().compare(id, Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

void mainwindow::toggletoolbar(const QString &id, bool enabled)
{
    // Items without an object name are passed over, so an empty id does not switch them all.
    for (QAction *action : MainToolBar->actions())
        if (!action->objectName().isEmpty() && action->objectName().compare(id, Qt::CaseInsensitive) == 0)
            action->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void mainwindow::Event_Opening()
{
    filltranslucent(*this, kWindowTransparency, {m_content, MainToolBar});
    didclick = false;
    Timer1->stop();
    setWindowTitle(appname());
    statustext->clear();
    m_shownStatus.clear();
    toggletoolbar(QStringLiteral("start"), true);
}

void mainwindow::Event_Activated()
{
    toggletoolbar(QStringLiteral("start"), true);
}

void mainwindow::changeEvent(QEvent *event)
{
    // ActivationChange arrives both when the window gains activation and when it loses it; only
    // the gain counts here.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activated();
    QMainWindow::changeEvent(event);
}

bool mainwindow::Event_CancelClosing()
{
    // Already answered: the window closes once the workers are done.
    if (m_exitafterrun)
        return m_run.threadsalive();
    m_toldSettingsFailure.clear(); // the last save before the exit is told whatever came before
    Savesettings();
    if (!m_services.dialogs->askYesNo(kExitQuestion))
        return true;
    // A run still going is asked to stop; the window stays up and painting while its workers
    // finish their file, and the run timer closes it once they have, so no thread outlives it.
    if (m_run.threadsalive()) {
        m_exitafterrun = true;
        m_run.state().requeststop();
        showdisplay();
        Timer1->start();
        return true;
    }
    return false;
}

void mainwindow::closeEvent(QCloseEvent *event)
{
    // Starts as true so that an exception in Event_CancelClosing, which guarded swallows, leaves
    // the window open.
    bool keepOpen = true;
    guarded(m_services.dialogs, "Closing", [&] { keepOpen = Event_CancelClosing(); });
    if (keepOpen) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

bool mainwindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        const QUrl page(m_services.makerpage);
        if (page.isValid() && (page.scheme() == u"https" || page.scheme() == u"http") && m_services.dialogs)
            openordeclare(m_services.openurl, page, *m_services.dialogs, webpagefailure(page));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The busy wheel

void mainwindow::setBusyVisible(bool visible)
{
    ProgressWheel1->setVisible(visible);
    // The work that follows holds the event loop, so the wheel is painted at once.
    if (visible)
        ProgressWheel1->repaint();
}

// ---------------------------------------------------------------------------------------
// Status and counts

void mainwindow::setnoofphotos()
{
    noofphotos->setText(QStringLiteral("No of Documents : ") + QString::number(m_list.count()));
}

void mainwindow::showcount()
{
    setnoofphotos();
    noofphotos->repaint();
}

void mainwindow::prependstatus(const QString &line)
{
    QString text = statustext->toPlainText();
    prependline(text, line);
    // Setting the text clears m_statusInSync through textChanged, so the next showdisplay puts the
    // run's own text back, even if that has not changed.
    statustext->setPlainText(text);
}

void mainwindow::addedline(int added)
{
    // Zero takes the singular too: 0 and 1 give "Image", 2 gives "Images".
    prependstatus(QString::number(added) + (added < 2 ? QStringLiteral(" Image added to the list")
                                                      : QStringLiteral(" Images added to the list")));
}

// ---------------------------------------------------------------------------------------
// Loaders

void mainwindow::loadfiles()
{
    // The choice of page and name is reset before the dialog opens, so cancelling does not bring
    // it back.
    didclick = false;
    thename.clear();
    resetviewpageno();

    const FilesRequest request{
        QStringLiteral("Add Your TIFF, PDF, PNG and JPG to List"),
        QStringLiteral("Add Your TIFF, PDF, PNG and JPG to List"),
        dialogstartfolder(theopenfolder),
        {QStringLiteral("pdf"), QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("png"),
         QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("jpe"), QStringLiteral("jfif")},
    };
    const std::optional<QStringList> chosen = m_services.dialogs->chooseFiles(request);
    // Made only after the dialog has closed, and its destructor runs on the cancelled path as well
    // as after a load.
    const BusyScope busy(*this);
    pauseseconds(0.1);
    if (!chosen)
        return;

    const LoadResult result = loadinputs(Adder::AddFiles, *chosen, m_list, loadprogress());
    // An empty last folder keeps the previous one, so the next dialog still has its starting
    // place.
    if (!result.lastfolder.isEmpty())
        theopenfolder = result.lastfolder;
    addedline(result.added);
}

void mainwindow::loadfolders()
{
    didclick = false;
    thename.clear();
    resetviewpageno();

    const FolderRequest request{
        QStringLiteral(
            "Select the Folder which you want to import the TIFF & PDF Documents and JPG & PNG Images from ..."),
        dialogstartfolder(theopenfolder),
    };
    const std::optional<QString> chosen = m_services.dialogs->chooseFolder(request);
    const BusyScope busy(*this);
    pauseseconds(0.1);
    if (!chosen)
        return;
    // Kept before loading starts, so the folder is remembered even if loadinputs throws.
    theopenfolder = *chosen;

    addedline(loadinputs(Adder::AddFolder, {*chosen}, m_list, loadprogress()).added);
}

// Unlike the two dialog loaders, a drop leaves the preview selection and theopenfolder as they
// are.
void mainwindow::Listbox1_DropObject(const QList<QUrl> &urls)
{
    addedline(loadinputs(Adder::Drop, droppedfiles(urls), m_list, loadprogress()).added);
    setnoofphotos();
}

// ---------------------------------------------------------------------------------------
// Save In

void mainwindow::selectfolderbtn1_Pressed()
{
    const FolderRequest request{QString(), dialogstartfolder(thesavefolder)};
    const std::optional<QString> chosen = m_services.dialogs->chooseFolder(request);
    if (!chosen)
        return;
    const QFileInfo info(*chosen);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    thesavefolder = path;
    savein->setText(path.endsWith(u'/') ? path : path + u'/');

    const QString bundleId = m_services.getbundleid ? m_services.getbundleid() : kNotFound;
    const Status remembered = writebookmark(bookmarkfolder(bundleId), path);
    if (!remembered.ok())
        m_services.dialogs->showMessage(QStringLiteral("The Save In folder could not be remembered: ") +
                                        remembered.error());
}

// ---------------------------------------------------------------------------------------
// Toolbar commands and the run

void mainwindow::NSToolbarLoadFiles_Action()
{
    loadfiles();
    setnoofphotos();
}

void mainwindow::NSToolbarLoadFolders_Action()
{
    loadfolders();
    setnoofphotos();
}

void mainwindow::NSToolbarStart_Action()
{
    if (m_run.state().isrunning() || m_exitafterrun)
        return;
    // The controls are read once: the same options are saved, checked and run.
    OptionSet options = currentoptions();
    Savesettings(options);
    const StartCheck check = checkstart(m_list, options);
    if (!check.ready()) {
        m_services.dialogs->showMessage(check.message);
        focusrefused(check.problem);
        return;
    }
    processall(options);
}

void mainwindow::focusrefused(StartCheck::Problem problem)
{
    QWidget *control = nullptr;
    int page = 0;
    switch (problem) {
    case StartCheck::SaveInMissing:
    case StartCheck::SaveInUnusable:
        control = selectfolderbtn1;
        break;
    case StartCheck::CombinedFilenameMissing:
        control = singlepdfname;
        break;
    case StartCheck::DotsPerInchInvalid:
        control = DotsPerInch;
        page = 1;
        break;
    case StartCheck::Ready:
    case StartCheck::NothingToProcess:
        return;
    }
    showpage(page);
    // Drawn as a keyboard focus, so the user sees where it went.
    setAttribute(Qt::WA_KeyboardFocusChange);
    control->setFocus(Qt::OtherFocusReason);
}

void mainwindow::processall(OptionSet &options)
{
    if (!m_services.starter)
        return;
    const StartResult result = m_services.starter(m_run, options, m_list);
    if (result != StartResult::Started)
        return;
    // The starter's rules on the texts (a blank for empty metadata, ".pdf" on the merged
    // name) show in the fields.
    pdfauthor->setText(options.pdfauthor);
    pdfsubject->setText(options.pdfsubject);
    pdftitle->setText(options.pdftitle);
    singlepdfname->setText(options.singlepdfname);
    showdisplay();
    if (m_run.display().timerEnabled)
        Timer1->start();
}

void mainwindow::NSToolbarStop_Action()
{
    // Only a request: Timer1 goes on ticking and showing progress until the run's display switches
    // its timer off.
    m_run.state().requeststop();
}

void mainwindow::NSToolbarClearList_Action()
{
    m_list.clear();
    ProgressBar1->setValue(0);
    nowrow = -1;
    ProgressBar2->setValue(0);
    statustext->clear();
    didclick = false;
    thename.clear();
    resetviewpageno();
    previewpic->clear();
    if (previewreset)
        previewreset();
    // Comes after the list is emptied, since the label reads the count from m_list.
    setnoofphotos();
}

void mainwindow::NSToolbarLoadSettings_Action()
{
    if (m_run.state().isrunning())
        return;
    loadfromxml();
}

void mainwindow::NSToolbarSaveSettings_Action()
{
    if (m_run.state().isrunning())
        return;
    savetoxml();
}

// The order is tick, draw, decide: the run moves on first, its new state is drawn, and only then
// may the timer stop, so the final state still reaches the widgets.
void mainwindow::Timer1_Action()
{
    if (m_run.display().timerEnabled)
        m_run.tick();
    showdisplay();
    if (m_exitafterrun) {
        if (!m_run.threadsalive()) {
            Timer1->stop();
            // m_exitafterrun is still set, so Event_CancelClosing returns false without asking a
            // second time and the close goes through.
            close();
        }
        return;
    }
    if (!m_run.display().timerEnabled)
        Timer1->stop();
}

void mainwindow::showdisplay()
{
    const RunDisplay &d = m_run.display();
    // A copy, so the exit notice put in front of it does not enter the run's own text or pile up
    // with each tick.
    QString text = d.statustext;
    if (m_exitafterrun)
        prependline(text, kExitAfterRun);
    // The text is set only when it changed (here or by another writer), so the reader's
    // scroll position survives the ticks.
    if (!m_statusInSync || text != m_shownStatus) {
        m_shownStatus = text;
        statustext->setPlainText(text);
        // Has to follow setPlainText, whose textChanged signal has just cleared the flag; set
        // earlier, it would be lost and the text rewritten on the next tick.
        m_statusInSync = true;
    }
    // Each maximum is set before its value because QProgressBar ignores a value outside its range:
    // with an old maximum of 10, a value of 50 would be dropped.
    ProgressBar1->setMaximum(clampInt(d.bar1Maximum));
    ProgressBar1->setValue(clampInt(d.bar1Value));
    ProgressBar2->setMaximum(clampInt(d.bar2Maximum));
    ProgressBar2->setValue(clampInt(d.bar2Value));
    ProgressWheel1->setVisible(d.wheelVisible);
}

} // namespace sorrelin
