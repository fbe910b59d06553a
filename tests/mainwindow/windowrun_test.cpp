#include "windowfixture.h"

#include "mainwindow/progresswheel.h"
#include "runs/runstarter.h"
#include "support/fixtures.h"
#include "support/toolrun.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextEdit>

using namespace sorrelin;
using sorrelin::fixtures::WindowTest;
namespace fx = sorrelin::fixtures;

namespace {

// qpdf's own check of a written file: exit code 0 means no errors or warnings.
bool qpdfcheck(const QString &path, QString *output)
{
    // Both output streams are kept, so a failed check can print whatever qpdf had to say.
    const checks::ToolRun qpdf = checks::runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    *output = QString::fromUtf8(qpdf.out + qpdf.err);
    return qpdf.exitCode == 0;
}

// If qpdf fails or prints no number, toInt gives 0, which no test here expects, so the comparison
// fails instead of passing by accident.
int pagecount(const QString &path)
{
    return checks::runTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path}).out.trimmed().toInt();
}

} // namespace

class RunTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("in"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("out"));
        ASSERT_TRUE(fx::writeTiff(in("three.tif"), 3));
        ASSERT_TRUE(fx::writePdf(in("two.pdf"), {.pages = 2}));
        ASSERT_TRUE(fx::writeTiff(in("one.tif"), 1));
        makewindow(&processall);
        // The answer has to be queued before the action that asks for it. The inputs have 3, 2 and
        // 1 pages, so each output can be told by its count and a merge of all must have 6.
        dialogs.filesAnswers = {QStringList{in("three.tif"), in("two.pdf"), in("one.tif")}};
        window->NSToolbarLoadFiles_Action();
        ASSERT_EQ(window->list().count(), 3);
        dialogs.folderAnswers = {dir.filePath("out")};
        window->selectfolderbtn1_Pressed();
    }

    // Keeps the event loop running while it polls, which Timer1 needs in order to fire and stop.
    // Call it after Start only: with the timer not yet running it would return at once.
    void waitforend()
    {
        // Generous: the run's speed is measured in bench/, here only its end matters.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Timer1->isActive(), 120000);
    }

    QString in(const QString &name) const { return dir.filePath("in/" + name); }
    QString out(const QString &name) const { return dir.filePath("out/" + name); }
};

// The options are read and saved once at a Start, and the run gets the options saved.
TEST_F(RunTest, StartSavesTheOptionsOnce)
{
    window->pdfauthor->setText("Once");
    const int before = countedPreferences->saves;
    window->NSToolbarStart_Action();
    EXPECT_EQ(starterCalls, 1);
    EXPECT_EQ(countedPreferences->saves, before + 1);
    EXPECT_EQ(JsonPreferences(preferences->filePath()).value("pdfauthor").toString(), "Once");
    waitforend();
    EXPECT_EQ(countedPreferences->saves, before + 1);
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("All Done\n"));
}

TEST_F(RunTest, StartRunsToAllDoneAndWritesOnePdfPerInput)
{
    // A double click: the second press finds the run going and does nothing.
    window->NSToolbarStart_Action();
    window->NSToolbarStart_Action();
    EXPECT_EQ(starterCalls, 1);
    EXPECT_TRUE(window->Timer1->isActive());
    waitforend();

    EXPECT_TRUE(window->statustext->toPlainText().startsWith("All Done\n"))
        << window->statustext->toPlainText().toStdString();
    EXPECT_FALSE(window->statustext->toPlainText().contains("These TIFFs could not be processed"));
    EXPECT_FALSE(window->run().state().isrunning());
    EXPECT_EQ(window->ProgressBar1->value(), window->ProgressBar1->maximum());
    EXPECT_EQ(window->ProgressBar2->value(), window->ProgressBar2->maximum());
    EXPECT_TRUE(window->ProgressWheel1->isHidden());
    // The empty metadata fields got their blank.
    EXPECT_EQ(window->pdftitle->text(), " ");

    // The outputs keep the base name of their input and take the extension in capitals. Because
    // they go to a folder of their own, two.PDF can't replace two.pdf even where file names ignore
    // case.
    const struct
    {
        const char *name;
        int pages;
    } outputs[] = {{"three.PDF", 3}, {"two.PDF", 2}, {"one.PDF", 1}};
    for (const auto &o : outputs) {
        QString report;
        EXPECT_TRUE(qpdfcheck(out(o.name), &report)) << o.name << ": " << report.toStdString();
        EXPECT_EQ(pagecount(out(o.name)), o.pages) << o.name;
    }
    // The inputs are untouched and the list is still there for the next run.
    EXPECT_EQ(window->list().count(), 3);
    EXPECT_EQ(pagecount(in("two.pdf")), 2);
}

TEST_F(RunTest, MergeRunWritesTheCombinedFile)
{
    window->mergealltosinglepdf->setChecked(true);
    window->singlepdfname->setText("All Pages");
    window->NSToolbarStart_Action();
    // The extension is added as the run starts, so it can be checked before the wait.
    EXPECT_EQ(window->singlepdfname->text(), "All Pages.pdf");
    EXPECT_TRUE(window->ProgressWheel1->isVisibleTo(window.get()));
    waitforend();
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("All Done\n"));
    EXPECT_TRUE(window->ProgressWheel1->isHidden());
    QString report;
    EXPECT_TRUE(qpdfcheck(out("All Pages.pdf"), &report)) << report.toStdString();
    EXPECT_EQ(pagecount(out("All Pages.pdf")), 6);
}

TEST_F(RunTest, ExitDuringAMergeRunWritesTheCombinedFileThenCloses)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // No name is given for the merged file, so the run falls back to Combined.PDF, which is
    // checked below.
    window->mergealltosinglepdf->setChecked(true);
    window->NSToolbarStart_Action();
    // Exit once the worker is inside its first row: a stop before any row merges nothing.
    QTRY_VERIFY_WITH_TIMEOUT(window->statustext->toPlainText().contains("is being Processed"), 60000);
    // Closing during a run asks a question first, so the yes has to be ready before close(). The
    // window then stays visible until the run has wound down, hence the long wait.
    dialogs.yesNoAnswers = {true};
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), 120000);
    EXPECT_FALSE(window->run().threadsalive());
    // The merge worker finished the file it was writing; its pages are whatever it had.
    QString report;
    EXPECT_TRUE(qpdfcheck(out("Combined.PDF"), &report)) << report.toStdString();
    EXPECT_GE(pagecount(out("Combined.PDF")), 1);
}

TEST_F(RunTest, FailedInputIsListedAtTheEnd)
{
    // The file begins with the mark of a little-endian TIFF but has no image behind it.
    ASSERT_TRUE(fx::writeBytes(in("broken.tif"), "II*\0 this is no TIFF"));
    window->list().appendRow("broken.tif", "1", "1", dir.filePath("in") + "/");
    // The setup filled rows 0 to 2, so the appended row is 3.
    window->list().setTag(3, "tiled~no");
    window->NSToolbarStart_Action();
    waitforend();
    const QString status = window->statustext->toPlainText();
    // A failed input doesn't stop the run: the text still opens with All Done, and the list of
    // failures follows it.
    EXPECT_TRUE(status.startsWith("All Done\nThese TIFFs could not be processed\n\n")) << status.toStdString();
    EXPECT_TRUE(status.contains("broken.tif")) << status.toStdString();
}
