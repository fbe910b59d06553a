/*
 * Drives the menus, Help, the About window and quitting through AppShell, with an actual main
 * window but scripted dialogs and a recorder in place of the desktop's URL handler. A fixture test
 * calls makeshell first, queues the answers its dialogs will need, triggers menu items or sends
 * clicks, then compares what the window, the dialogs and the recorder hold. Bundle lookups are
 * pointed at a temporary folder for each of these tests; the last test uses no fixture and checks
 * the program's own resources.
 */
#include "app/aboutwindow.h"
#include "app/appshell.h"
#include "app/bundlehelper.h"
#include "app/menubar.h"
#include "mainwindow/windowfixture.h"
#include "preview/previewpane.h"
#include "runs/runstarter.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"
#include "system/resources.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

// The shell around a window of the window tests, with the desktop's handler recorded.
class ShellTest : public fx::WindowTest
{
protected:
    // The About window's address and the link tests depend on the SorrelinWebPage entry written
    // here. The manual is left out, so each test decides whether it exists.
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(bundle.isValid());
        setbundlefolder(bundle.path());
        ASSERT_TRUE(fx::writeBytes(bundle.filePath("Info.plist"),
                                   "<key>CFBundleVersion</key>\n<string>4.4.5</string>\n"
                                   "<key>SorrelinWebPage</key>\n<string>https://www.example.org/sorrelin</string>\n"));
    }
    // The shell goes before the base fixture is taken down, because it is attached to that
    // fixture's window. The bundle folder is set through a free function, so the setting would
    // otherwise outlast the temporary folder it names.
    void TearDown() override
    {
        shell.reset();
        WindowTest::TearDown();
        setbundlefolder(QString());
    }

    // The lambdas read window and desktopopens when they are called, so a test may flip
    // desktopopens after this, and a second call in one test hands the new shell the new window.
    void makeshell(RunStarter starter = {})
    {
        makewindow(std::move(starter));
        ShellServices services;
        services.window = [this] { return window.get(); };
        services.dialogs = &dialogs;
        services.openurl = [this](const QUrl &url) {
            opened << url;
            return desktopopens;
        };
        services.versiontext = QStringLiteral("4.4.5");
        shell = std::make_unique<AppShell>(std::move(services));
        shell->attach(window.get());
    }
    QAction *item(const char *name) const { return shell->menubar().item(QLatin1String(name)); }
    // Lets closed windows go.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QTemporaryDir bundle;
    std::unique_ptr<AppShell> shell;
    QList<QUrl> opened;
    bool desktopopens = true; // false: no viewer or browser could be started
};

TEST_F(ShellTest, MenusHoldTheirItemsInOrderWithTheQuitShortcut)
{
    makeshell();
    const QList<QAction *> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "Help");

    // Flattens each action to name=text=shortcut so that order, wording and shortcuts are compared
    // at once: Quit gives FileQuit=&Quit=Ctrl+Q, a separator gives UntitledSeparator=-= with a
    // dash for its text.
    auto items = [](QAction *menu) {
        QStringList names;
        for (QAction *action : menu->menu()->actions())
            names << action->objectName() + u'=' + (action->isSeparator() ? QStringLiteral("-") : action->text()) +
                         u'=' + action->shortcut().toString();
        return names;
    };
    EXPECT_EQ(items(menus[0]),
              QStringList({"mLoadFiles=Load Files=", "mLoadFolders=Load Folders=", "mClearlist=Clear List=",
                           "UntitledSeparator=-=", "FileQuit=&Quit=Ctrl+Q"}));
    EXPECT_EQ(items(menus[1]), QStringList({"FileAbout=About Sorrelin=", "HelpQuenfoldHelp=Sorrelin Help=",
                                            "UntitledSeparator0=-=", "Checkforupdatesitem=Check for Updates="}));
    for (QAction *menu : menus)
        for (QAction *action : menu->menu()->actions())
            EXPECT_TRUE(action->isEnabled() && action->isVisible()) << action->objectName().toStdString();
    EXPECT_EQ(item("fileabout"), shell->menubar().FileAbout);
}

TEST_F(ShellTest, LoadItemsRunTheWindowsLoaders)
{
    makeshell();
    ASSERT_TRUE(fx::writePdf(path("a.pdf"), {.pages = 2}));
    dialogs.filesAnswers = {QStringList{path("a.pdf")}};
    item("mLoadFiles")->trigger();
    // One row per file, not per page: the two-page PDF adds one row, and the three-page TIFF below
    // brings the count to two.
    EXPECT_EQ(window->list().count(), 1);
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder"));
    ASSERT_TRUE(fx::writeTiff(path("folder/b.tif"), 3));
    dialogs.folderAnswers = {path("folder")};
    item("mLoadFolders")->trigger();
    EXPECT_EQ(window->list().count(), 2);
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 2");
    ASSERT_EQ(dialogs.filesRequests.size(), 1u);
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
}

namespace {

// Everything Clear List touches, and what it must leave.
QStringList displaystate(const mainwindow &w)
{
    QStringList pages;
    for (int i = 0; i < w.viewpageno->count(); ++i)
        pages << w.viewpageno->itemText(i);
    // The document count label must stay last: the Clear List test reads it with last(). The cast
    // is there because list() is called on a const window.
    return {QString::number(const_cast<mainwindow &>(w).list().count()),
            QString::number(w.ProgressBar1->value()),
            QString::number(w.ProgressBar2->value()),
            w.statustext->toPlainText(),
            QString::number(w.nowrow),
            QString::number(w.theid),
            QString::number(w.didclick),
            w.thename,
            pages.join(u','),
            QString::number(w.viewpageno->currentIndex()),
            QString::number(w.previewpic->hasPicture()),
            w.noofphotos->text()};
}

} // namespace

TEST_F(ShellTest, MenuClearListLeavesTheToolbarsState)
{
    makeshell();
    // Puts content into what the clear has to reset. It runs before each of the two actions:
    // without the second fill, a menu item that did nothing would match the state the toolbar
    // left.
    auto fill = [this] {
        addrows({"a.pdf", "b.pdf"});
        window->setnoofphotos();
        window->ProgressBar1->setValue(40);
        window->ProgressBar2->setValue(60);
        window->statustext->setPlainText("old lines");
        window->viewpageno->addItems({"2", "3"});
        QImage page(10, 10, QImage::Format_RGB32);
        page.fill(Qt::white);
        window->previewpic->setPicture(page);
        window->nowrow = 1;
        window->theid = 1;
        window->didclick = true;
        window->thename = "/tmp/x.pdf";
    };
    fill();
    window->NSToolbarClearList_Action();
    const QStringList toolbar = displaystate(*window);
    fill();
    item("mClearlist")->trigger();
    EXPECT_EQ(displaystate(*window), toolbar);
    // Equal states alone would not show that the list was emptied.
    EXPECT_EQ(toolbar.last(), "No of Documents : 0");

    // An empty list: every step still runs.
    window->statustext->setPlainText("more");
    // Only the status text differs from the cleared state now, so an action that returned early on
    // an empty list would fail here.
    item("mClearlist")->trigger();
    EXPECT_EQ(displaystate(*window), toolbar);
}

TEST_F(ShellTest, MenuClearListDuringARunLeavesTheRunItsFiles)
{
    // This test needs actual output files, so it hands the window processall as its run starter.
    makeshell(&processall);
    ASSERT_TRUE(QDir(dir.path()).mkpath("in") && QDir(dir.path()).mkpath("out"));
    const QStringList names = {"one.tif", "two.tif", "three.tif", "four.tif"};
    QStringList paths;
    for (const QString &name : names) {
        ASSERT_TRUE(fx::writeTiff(path("in/" + name), 3));
        paths << path("in/" + name);
    }
    dialogs.filesAnswers = {paths};
    item("mLoadFiles")->trigger();
    ASSERT_EQ(window->list().count(), 4);
    dialogs.folderAnswers = {path("out")};
    window->selectfolderbtn1_Pressed();

    // The list is cleared right after the start and is empty before the wait begins. All four
    // outputs must still appear, so the run may not depend on the list's rows once started.
    window->NSToolbarStart_Action();
    item("mClearlist")->trigger();
    EXPECT_EQ(window->list().count(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1->isActive(), 120000);

    EXPECT_TRUE(window->statustext->toPlainText().startsWith("All Done\n"))
        << window->statustext->toPlainText().toStdString();
    for (const QString &name : names)
        EXPECT_TRUE(QFileInfo::exists(path("out/" + QFileInfo(name).completeBaseName() + ".PDF")))
            << name.toStdString();
    EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->maximum());
}

TEST_F(ShellTest, HelpOpensTheManualWhenItIsThere)
{
    makeshell();
    // A missing manual is a quiet success: the action answers true, opens nothing and shows no
    // message.
    EXPECT_TRUE(shell->_HelpQuenfoldHelp_Action());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The manual is looked for at each trigger, so a file written after the shell was made is
    // found.
    ASSERT_TRUE(fx::writeBytes(bundle.filePath("sorrelin.pdf"), "%PDF-1.4\n"));
    item("HelpQuenfoldHelp")->trigger();
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(bundle.filePath("sorrelin.pdf"))});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ShellTest, ADesktopThatCannotOpenTheManualOrTheAddressSaysSo)
{
    makeshell();
    desktopopens = false;
    window->show();
    item("HelpQuenfoldHelp")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "a missing manual stays silent";

    ASSERT_TRUE(fx::writeBytes(bundle.filePath("sorrelin.pdf"), "%PDF-1.4\n"));
    item("HelpQuenfoldHelp")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{"The manual " + bundle.filePath("sorrelin.pdf") +
                                            " could not be opened: no PDF viewer could be started on this desktop"});

    shell->_FileAbout_Action();
    aboutwindow *about = shell->about();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    // The manual's message is dropped so that the next comparison sees only the one about the web
    // page.
    dialogs.messages.clear();
    QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, {138, 262});
    EXPECT_EQ(opened.last(), QUrl("https://www.example.org/sorrelin"));
    EXPECT_EQ(dialogs.messages, QStringList{"The web page https://www.example.org/sorrelin could not be opened: no "
                                            "web browser could be started on this desktop"});
}

TEST_F(ShellTest, AboutIsOneWindowUntilClosed)
{
    makeshell();
    window->show();
    item("FileAbout")->trigger();
    QPointer<aboutwindow> first = shell->about();
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.data()));
    EXPECT_EQ(first->windowTitle(), "About Sorrelin");
    EXPECT_EQ(first->size(), QSize(276, 271));
    EXPECT_EQ(first->minimumSize(), first->maximumSize());
    EXPECT_EQ(first->Label1->text(), "Sorrelin v4.4.5");
    EXPECT_EQ(first->Label2->text(),
              "Copyright \u00a9 2012-" + QString::number(QDate::currentDate().year()) + " Sorrelin Software");
    EXPECT_EQ(first->Label5->text(), "https://www.example.org/sorrelin");

    item("FileAbout")->trigger();
    // Deferred deletions wait for an event loop, and none runs between these lines. This delivers
    // them, so a window wrongly closed by the second trigger would be gone before the checks.
    settle();
    EXPECT_EQ(shell->about(), first.data());
    // about() names one window only, so a second one would show up only in this count.
    int abouts = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        abouts += qobject_cast<aboutwindow *>(w) != nullptr;
    EXPECT_EQ(abouts, 1);

    first->close();
    settle();
    // Closing deletes the window, which empties the QPointer; the next trigger has to make a new
    // one.
    EXPECT_FALSE(first);
    item("FileAbout")->trigger();
    EXPECT_TRUE(shell->about());
    EXPECT_TRUE(shell->about()->isVisible());
}

TEST_F(ShellTest, PressesOnTheBackgroundHideAboutPressesOnItsControlsDoNot)
{
    makeshell();
    window->show();
    shell->_FileAbout_Action();
    aboutwindow *about = shell->about();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
    const QString notice = about->Label2->text();

    // Presses go through the window system, which finds the control under the point.
    const struct
    {
        const char *what;
        QPoint at;
        bool hides;
        bool opens;
    } cases[] = {
        {"the picture", {138, 100}, false, false},
        {"the version label", {10, 215}, false, false},
        {"the notice", {138, 240}, false, false},
        {"the address", {138, 262}, false, true},
        {"the background beside the picture", {10, 100}, true, false},
        {"the background above the picture", {138, 3}, true, false},
    };
    // Every round shows the window again first, since the case before may have hidden it. Hiding
    // does not delete it, so the raw pointer stays good through the loop.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        shell->_FileAbout_Action();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        QTest::mouseClick(about->windowHandle(), Qt::LeftButton, {}, c.at);
        EXPECT_EQ(about->isVisible(), !c.hides);
        EXPECT_EQ(opened, c.opens ? QList<QUrl>{QUrl("https://www.example.org/sorrelin")} : QList<QUrl>());
    }
    // Hidden, then shown again: the same window, its notice not made again.
    shell->_FileAbout_Action();
    EXPECT_EQ(shell->about(), about);
    EXPECT_EQ(about->Label2->text(), notice);
}

TEST_F(ShellTest, QuitAsksTheWindowsQuestionAndTakesTheAboutWindowAlong)
{
    makeshell();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    shell->_FileAbout_Action();
    QPointer<aboutwindow> about = shell->about();

    // Ctrl+Q in the main window.
    window->activateWindow();
    // Ctrl+Q is a shortcut of the window's menu, and Qt matches such shortcuts only in the active
    // window, so the key press waits for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    dialogs.yesNoAnswers = {false};
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(dialogs.questions, QStringList{"Did You Want to Exit ?"});
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(about && about->isVisible());

    // A hidden About window goes too.
    about->hide();
    dialogs.yesNoAnswers = {true};
    item("FileQuit")->trigger();
    settle();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(about);
}

TEST_F(ShellTest, ClosingTheMainWindowClosesTheAboutWindowShownOrHidden)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        makeshell();
        window->show();
        shell->_FileAbout_Action();
        QPointer<aboutwindow> about = shell->about();
        if (hidden)
            about->hide();
        dialogs.yesNoAnswers = {true};
        // close() gives true only when the window accepted the close, which needs the Yes queued
        // above.
        EXPECT_TRUE(window->close());
        settle();
        EXPECT_FALSE(about);
        // Dropped before the next round, where makeshell builds a new window for a new shell.
        shell.reset();
    }
}

TEST(BundleResources, ManualAndPictureAreInTheResourcesFolder)
{
    const QDir resources(resourcesfolder());
    // A picture that fails to load is 0 wide, which the first check catches; the square check
    // alone would pass with 0 equal to 0.
    const QPixmap picture(resources.filePath("sorrelin icon.png"));
    EXPECT_GE(picture.width(), 200);
    EXPECT_EQ(picture.width(), picture.height());

    EXPECT_GE(checks::pageCount(resources.filePath("sorrelin.pdf")), 1);
    EXPECT_EQ(getplistinfo("SorrelinUpdateServer").left(8), "https://");
}
