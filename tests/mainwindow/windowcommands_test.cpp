/*
 * Calls the window's command methods, its timer method and close() directly, then checks what the
 * user is told, what the run state becomes and what reaches preferences.json. Dialogs are
 * scripted: answers are queued before a call, and questions and messages are read back after it.
 * makewindow can be given the starter behind Start, so a test can stand in for a real run, with a
 * worker thread or with none. Where focus or painting is checked, the window is shown and waited
 * for first.
 */
#include "windowfixture.h"

#include "mainwindow/progresswheel.h"
#include "support/fixtures.h"
#include "support/fullfolder.h"
#include "widgets/tabbar/tabbar.h"

#include <QAction>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

using namespace sorrelin;
using sorrelin::fixtures::WindowTest;
namespace fx = sorrelin::fixtures;

// Start saves the options, then checks the list, then Save In. The first press has both faults, as
// a new window's Save In is empty, and the single message shows that the list is checked first.
TEST_F(WindowTest, StartRefusesAnEmptyListOrAnEmptySaveIn)
{
    makewindow();
    window->show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check further down needs real activation and not just a visible window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    window->pdfauthor->setText("Saved anyway");
    window->NSToolbarStart_Action();
    EXPECT_EQ(dialogs.messages, QStringList({"There is Nothing to Process"}));
    EXPECT_EQ(starterCalls, 0);
    EXPECT_FALSE(window->run().state().isrunning());
    // The options were saved before the refusal.
    EXPECT_EQ(JsonPreferences(path("preferences.json")).value("pdfauthor").toString(), "Saved anyway");

    addrows({"a.pdf"});
    // Only spaces and a tab: Save In counts as empty when nothing but white space is in it.
    window->savein->setText("   \t ");
    window->NSToolbarStart_Action();
    EXPECT_EQ(dialogs.messages.last(), "Please Enter the Save In Folder Details before proceeding");
    EXPECT_EQ(starterCalls, 0);
    EXPECT_EQ(QApplication::focusWidget(), window->selectfolderbtn1);

    // Any other text passes, "[Source Folder]" too.
    window->savein->setText("[Source Folder]");
    window->NSToolbarStart_Action();
    EXPECT_EQ(starterCalls, 1);
    EXPECT_EQ(dialogs.messages.size(), 2);
}

// Each case starts from values that Start accepts, spoils one thing and expects one message, no
// call of the starter, and the focus on the field to mend, whichever page that field stands on.
TEST_F(WindowTest, StartRefusesWhatWouldFailEveryInputAndFocusesTheFieldToMend)
{
    makewindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    addrows({"a.pdf"});
    ASSERT_TRUE(fx::writeBytes(path("file"), "x"));

    const struct
    {
        const char *what;
        std::function<void()> set;
        QString message;
        QWidget *focus;
        int page;
    } cases[] = {
        {"a missing Save In folder", [&] { window->savein->setText(path("missing")); },
         "The Save In folder " + path("missing") + " does not exist", window->selectfolderbtn1, 0},
        {"a Save In that is a file", [&] { window->savein->setText(path("file")); },
         "The Save In folder " + path("file") + " is not a folder", window->selectfolderbtn1, 0},
        {"no resolution for page-sized JPG files",
         [&] {
             // The loop does not reset the "0", so it is still there in the last case. It does no
             // harm then, because with PDF and "None" the resolution is not refused.
             window->fileformat->setCurrentText("JPG");
             window->resizeby->setCurrentText("Page Size");
             window->DotsPerInch->setText("0");
         },
         "The Dots Per Inch \"0\" is not a positive whole number, which JPG and PNG pages sized by \"Page Size\" need",
         window->DotsPerInch, 1},
        {"a merge without a name",
         [&] {
             window->mergealltosinglepdf->setChecked(true);
             window->singlepdfname->setText(" ");
         },
         "Please Enter the Combined Filename before proceeding", window->singlepdfname, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the case before. Otherwise the third case would still have the second one's plain
        // file as its Save In.
        window->savein->setText(dir.path());
        window->fileformat->setCurrentText("PDF");
        window->resizeby->setCurrentText("None");
        window->mergealltosinglepdf->setChecked(false);
        c.set();
        // Start is pressed on the other page than the field's.
        window->tabbar->SelectTabAtIndex(1 - c.page);
        dialogs.messages.clear();
        window->NSToolbarStart_Action();
        EXPECT_EQ(dialogs.messages, QStringList{c.message});
        EXPECT_EQ(starterCalls, 0);
        // The page has to change along with the focus: Qt gives no focus to a widget on a hidden
        // page until it is shown.
        EXPECT_EQ(window->SelectedPanelIndex(), c.page);
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
}

// While the state says running, Start, Load Settings and Save Settings must return before their
// first side effect: no dialog, no message, no saved option.
TEST_F(WindowTest, CommandsThatMustWaitDoNothingDuringARun)
{
    makewindow();
    addrows({"a.pdf"});
    window->savein->setText(dir.path() + "/");
    // Only the state is set to running; no worker is started, so the test itself has to end the
    // run at the bottom.
    window->run().state().beginrun(false);

    window->pdftitle->setText("changed during the run");
    window->NSToolbarStart_Action();
    window->NSToolbarLoadSettings_Action();
    window->NSToolbarSaveSettings_Action();
    EXPECT_EQ(starterCalls, 0);
    EXPECT_TRUE(dialogs.openRequests.empty());
    EXPECT_TRUE(dialogs.saveRequests.empty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // Not even the options were saved.
    EXPECT_TRUE(JsonPreferences(path("preferences.json")).value("pdftitle").isUndefined());

    // Stop only raises the stop request.
    window->NSToolbarStop_Action();
    EXPECT_TRUE(window->run().state().stoprequested());
    window->run().state().endrun();
}

TEST_F(WindowTest, ClearListResetsListPreviewAndProgress)
{
    makewindow();
    addrows({"a.pdf", "b.pdf"});
    window->ProgressBar1->setValue(40);
    window->ProgressBar2->setValue(60);
    window->statustext->setPlainText("old lines");
    // The popup starts with the single entry "1", so it now holds three and has to shrink back to
    // one.
    window->viewpageno->addItems({"2", "3"});
    window->nowrow = 1;
    window->theid = 1;
    window->didclick = true;
    window->thename = "/tmp/x.pdf";

    window->NSToolbarClearList_Action();
    EXPECT_EQ(window->list().count(), 0);
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_EQ(window->ProgressBar2->value(), 0);
    EXPECT_TRUE(window->statustext->toPlainText().isEmpty());
    EXPECT_EQ(window->nowrow, -1);
    EXPECT_EQ(window->theid, 1); // left alone
    EXPECT_FALSE(window->didclick);
    EXPECT_TRUE(window->thename.isEmpty());
    EXPECT_EQ(window->viewpageno->count(), 1);
    EXPECT_EQ(window->viewpageno->itemText(0), "1");
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 0");
}

// close() returns false when the close event is refused. The options are saved before the question
// is asked, so they are kept even when the answer is "No".
TEST_F(WindowTest, ExitQuestionYesClosesNoKeepsOpenBothSaveFirst)
{
    makewindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    window->pdfsubject->setText("kept");
    dialogs.yesNoAnswers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(dialogs.questions, QStringList({"Did You Want to Exit ?"}));
    EXPECT_EQ(JsonPreferences(path("preferences.json")).value("pdfsubject").toString(), "kept");

    dialogs.yesNoAnswers = {true};
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(dialogs.questions.size(), 2);
}

// The steps are: start, answer "No", answer "Yes", keep painting, let the worker finish, see the
// window close. close() must return while the worker is still busy; waiting for the thread there
// would stop the painting.
TEST_F(WindowTest, ExitDuringARunKeepsPaintingAndEndsOnceTheWorkersHave)
{
    // A run whose worker goes on until it is asked to stop, and then still finishes its row,
    // here when the test lets it (or after a few seconds, so a blocked window cannot hang).
    std::atomic<bool> finishRow{false};
    std::atomic<bool> finishedRow{false};
    makewindow([&](RunController &run, OptionSet &, const FileListModel &) {
        run.state().beginrun(false);
        run.display().timerEnabled = true;
        // The worker holds a plain pointer to the state and references to the two flags above, so
        // it must have ended before the window and this test's locals are gone.
        RunState *state = &run.state();
        run.launch({[state, &finishRow, &finishedRow] {
            while (!state->stoprequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!finishRow && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            finishedRow = true;
            state->stopmerge(QStringLiteral("Processing Terminated By User "));
        }});
        return StartResult::Started;
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    addrows({"a.pdf"});
    window->savein->setText(dir.path() + "/");
    window->NSToolbarStart_Action();
    ASSERT_TRUE(window->run().state().isrunning());
    EXPECT_TRUE(window->Timer1->isActive());

    // "No" leaves the run alone.
    dialogs.yesNoAnswers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(window->run().state().stoprequested());
    EXPECT_TRUE(window->run().threadsalive());

    // "Yes" asks the run to stop and returns at once; the window stays up and painting,
    // and says why, while the worker finishes its row.
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    // A text edit draws in its viewport, so the paint events arrive there and not at the widget
    // itself.
    window->statustext->viewport()->installEventFilter(&counter);
    dialogs.yesNoAnswers = {true};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->run().state().stoprequested());
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("Exiting once the current file is finished ..."));
    // Turns the event loop until a paint arrives. The next line then shows that it came while the
    // worker was still busy with its row.
    QTRY_VERIFY(counter.paints > 0);
    EXPECT_FALSE(finishedRow);
    // A tick rewrites the text pane from the run's log, so the notice has to survive it and stay
    // on top.
    window->Timer1_Action();
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("Exiting once the current file is finished ..."));

    // Asking again changes nothing and asks nothing.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(window->isVisible());

    // The window closes once the worker is done, and no thread outlives it.
    finishRow = true;
    // The test does not call close() again: only the event loop runs here, and the window has to
    // notice the ended worker by itself.
    QTRY_VERIFY(!window->isVisible());
    EXPECT_TRUE(finishedRow);
    EXPECT_FALSE(window->run().threadsalive());
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_EQ(dialogs.questions.size(), 2);
}

// No thread runs here. The starter sets the display values and the state by hand, and
// Timer1_Action is called directly, so each tick happens at a known point.
TEST_F(WindowTest, TimerShowsTheRunAndEndsIt)
{
    makewindow([](RunController &run, OptionSet &options, const FileListModel &) {
        // The starter changes the options it was handed, and the window has to write them back to
        // its fields: "Merged" becomes "Merged.pdf".
        options.pdftitle = " ";
        options.singlepdfname += ".pdf";
        run.display().bar1Maximum = 3;
        run.display().bar2Maximum = 0;
        run.display().timerEnabled = true;
        run.state().beginrun(false);
        return StartResult::Started;
    });
    addrows({"a.pdf"});
    window->savein->setText(dir.path() + "/");
    window->singlepdfname->setText("Merged");
    window->NSToolbarStart_Action();
    // The starter's rules show in the fields.
    EXPECT_EQ(window->pdftitle->text(), " ");
    EXPECT_EQ(window->singlepdfname->text(), "Merged.pdf");
    ASSERT_TRUE(window->Timer1->isActive());

    window->run().state().logline("Processing a.pdf");
    window->run().state().addprogress(true);
    window->Timer1_Action();
    EXPECT_EQ(window->statustext->toPlainText(), "Processing a.pdf\n");
    EXPECT_EQ(window->ProgressBar1->maximum(), 3);
    EXPECT_EQ(window->ProgressBar1->value(), 1);

    // A loader's line is replaced by the log at the next tick.
    window->statustext->setPlainText("1 Image added to the list\nProcessing a.pdf\n");
    window->Timer1_Action();
    EXPECT_EQ(window->statustext->toPlainText(), "Processing a.pdf\n");

    // Only the flag is set; the tick that sees it does the rest: it puts "All Done" on top, stops
    // the timer, ends the run and fills the bar from 1 to 3.
    window->run().state().setdone(true);
    window->Timer1_Action();
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("All Done\n"));
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_FALSE(window->run().state().isrunning());
    EXPECT_EQ(window->ProgressBar1->value(), 3);
    EXPECT_TRUE(window->ProgressWheel1->isHidden());
}

TEST_F(WindowTest, SettingsProfilesSaveAndLoadThroughTheDialogs)
{
    makewindow();
    window->pdfauthor->setText("Profile Author");
    window->pdfcompressionlevel->setCurrentIndex(6);
    const QString profile = path("mine.wbx");
    dialogs.saveAnswers = {profile};
    window->NSToolbarSaveSettings_Action();
    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    EXPECT_EQ(dialogs.saveRequests.front().fileType, "wbx");
    EXPECT_EQ(dialogs.messages, QStringList({"Settings File mine.wbx Saved"}));
    EXPECT_TRUE(QFile::exists(profile));

    window->pdfauthor->setText("changed");
    window->pdfcompressionlevel->setCurrentIndex(0);
    window->NSToolbarLoadSettings_Action(); // cancelled: nothing changes
    EXPECT_EQ(window->pdfauthor->text(), "changed");
    EXPECT_TRUE(window->ProgressWheel1->isHidden());

    dialogs.openAnswers = {profile};
    QString authorWhenLoaded;
    bool wheelWhenLoaded = false;
    // The hook runs inside the message call, in the middle of Load Settings. The wheel has to be
    // caught there, as it is hidden again once the command returns.
    dialogs.onMessage = [&](const QString &) {
        authorWhenLoaded = window->pdfauthor->text();
        // isVisibleTo asks whether the wheel would show if the window did; isVisible would be
        // false here because the window is never shown.
        wheelWhenLoaded = window->ProgressWheel1->isVisibleTo(window.get());
    };
    window->NSToolbarLoadSettings_Action();
    dialogs.onMessage = {};
    EXPECT_EQ(authorWhenLoaded, "Profile Author") << "the controls show the profile before it says so";
    EXPECT_TRUE(wheelWhenLoaded);
    EXPECT_EQ(window->pdfauthor->text(), "Profile Author");
    EXPECT_EQ(window->pdfcompressionlevel->currentText(), "7");
    EXPECT_EQ(dialogs.messages.last(), "Settings Loaded");
    EXPECT_TRUE(window->ProgressWheel1->isHidden());

    // A profile that is no XML changes nothing and says so.
    ASSERT_TRUE(sorrelin::fixtures::writeBytes(path("broken.wbx"), "<not xml"));
    window->pdfauthor->setText("kept");
    dialogs.openAnswers = {path("broken.wbx")};
    window->NSToolbarLoadSettings_Action();
    EXPECT_EQ(window->pdfauthor->text(), "kept");
    EXPECT_TRUE(dialogs.messages.last().contains("could not be loaded")) << dialogs.messages.last().toStdString();
}

// Saves both files while there is room and keeps their bytes, then fills the disk and repeats the
// saves. Each failed save is told, and neither file may be cut short or replaced.
TEST_F(WindowTest, AFullDiskIsToldAtEverySaveAndKeepsTheEarlierFiles)
{
    sorrelin::fixtures::FullFolder full;
    ASSERT_TRUE(full.ok()) << full.why().toStdString();
    const QString prefsPath = full.path("preferences.json");
    preferences = std::make_unique<JsonPreferences>(prefsPath);
    makewindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->pdfauthor->setText("earlier");
    window->Savesettings();
    dialogs.saveAnswers = {full.path("mine.wbx")};
    window->NSToolbarSaveSettings_Action();
    const QByteArray earlierPrefs = sorrelin::fixtures::fileBytes(prefsPath);
    const QByteArray earlierProfile = sorrelin::fixtures::fileBytes(full.path("mine.wbx"));
    ASSERT_FALSE(earlierProfile.isEmpty());
    ASSERT_TRUE(full.fill());
    dialogs.messages.clear();

    // The reason is the system's own wording for ENOSPC, so it is fetched here and not written
    // out, which lets it follow the locale.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    const QString told =
        QStringLiteral("The settings could not be saved: %1 cannot be written: %2.").arg(prefsPath, noSpace);
    window->pdfauthor->setText("later");
    // Start saves once: told once.
    addrows({"a.pdf"});
    window->savein->setText(dir.path());
    window->NSToolbarStart_Action();
    EXPECT_EQ(starterCalls, 1);
    EXPECT_EQ(dialogs.messages, QStringList{told});

    dialogs.saveAnswers = {full.path("mine.wbx")};
    window->NSToolbarSaveSettings_Action();
    EXPECT_EQ(dialogs.messages.last(), QStringLiteral("Settings File mine.wbx could not be saved: %1.").arg(noSpace));

    // The exit question comes after the failure is told.
    dialogs.messages.clear();
    dialogs.yesNoAnswers = {false};
    // close() tries to save again, so the same message comes once more before the question. The
    // "No" keeps the window open for the checks below.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(dialogs.messages, QStringList{told});
    EXPECT_EQ(dialogs.questions, QStringList({"Did You Want to Exit ?"}));

    EXPECT_EQ(sorrelin::fixtures::fileBytes(prefsPath), earlierPrefs);
    EXPECT_EQ(sorrelin::fixtures::fileBytes(full.path("mine.wbx")), earlierProfile);
    EXPECT_EQ(sorrelin::fixtures::entries(full.path()), QStringList({"filler", "mine.wbx", "preferences.json"}));
    window.reset(); // before the folder goes
}

TEST_F(WindowTest, ActivationEnablesStartAgain)
{
    makewindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->toggletoolbar("start", false);
    // Sent by hand and handled at once, so the result does not hang on the window manager. The
    // real activation was waited for above, before the item was switched off.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(window.get(), &activation);
    EXPECT_TRUE(window->toolbaritem("start")->isEnabled());
}

// Each suffix is listed as given and in capitals, so "pdf" yields "*.pdf *.PDF" and both show
// where name matching heeds the case. Mixed forms such as "Pdf" are not listed.
TEST(FileDialogs, NameFiltersOfferBothLetterCases)
{
    EXPECT_EQ(namefilter("Documents", {"pdf", "tif", "jpeg"}), "Documents (*.pdf *.PDF *.tif *.TIF *.jpeg *.JPEG)");
    EXPECT_EQ(namefilter("WBX", {"wbx"}), "WBX (*.wbx *.WBX)");
}
