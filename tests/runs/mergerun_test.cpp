#include "runs_fixture.h"

#include "engine/mergeworker.h"
#include "inputlist/jobtable.h"
#include "options/popuplists.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"
#include "system/pause.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <vector>

#include <gtest/gtest.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;

namespace {

// Call this before the run. The name is passed on as given, with no ending added and no check
// made, because completing and refusing names is part of what the tests look at.
void merged(RunFixture &f, const QString &name)
{
    f.options.mergealltosinglepdf = true;
    f.options.singlepdfname = name;
}

} // namespace

TEST(MergeRun, EverySelectedPageGoesIntoOneFile)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 3, fx::TiffPage{2550, 3300, 1, 1}));
    ASSERT_TRUE(fx::writePdf(f.inputPath("report.pdf"), fx::PdfOptions{4}));
    f.add(QStringLiteral("scan.tif"));
    f.add(QStringLiteral("report.pdf"));
    // Rows count from 0, so this is report.pdf: pages 2 and 3 of its 4 join the 3 scan pages,
    // which makes the 5 expected below.
    f.list.setCell(1, FileListModel::RangeColumn, QStringLiteral("2-3"));
    merged(f, QStringLiteral("All pages"));
    f.options.pdftitle = QStringLiteral("Everything");
    f.options.pdfauthor = QStringLiteral("A. Author");
    f.options.pdfversionnumber = 9; // "PDF/X-4"
    ASSERT_TRUE(f.run());

    const QString status = f.controller.display().statustext;
    EXPECT_TRUE(status.startsWith(QStringLiteral("All Done\n"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("All pages.pdf is being Saved"))) << status.toStdString();
    // The name was given without an ending; the run writes the completed one back into the
    // options.
    EXPECT_EQ(f.options.singlepdfname, QStringLiteral("All pages.pdf"));
    const QString out = f.outPath("All pages.pdf");
    EXPECT_EQ(pagecount(out), 5);
    // qpdf exits with 0 only when it has neither errors nor warnings to report.
    int code = 0;
    tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}, &code);
    EXPECT_EQ(code, 0);
    // The 300-dpi scan pages keep their physical size, as on the split road.
    const auto info = checks::pdfInfo(out, true);
    // 2550 / 300 x 72 = 612 points, and 3300 / 300 x 72 = 792.
    EXPECT_EQ(checks::pageSize(info, 1), QSizeF(612, 792));
    for (const auto &[key, value] : {std::pair{"Title", "Everything"},
                                     {"Author", "A. Author"},
                                     {"Creator", "Sorrelin"},
                                     {"Producer", "Sorrelin"},
                                     {"PDF version", "1.6"}})
        EXPECT_EQ(info.value(QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
    const QString text = tool(QStringLiteral("pdftotext"), {out, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2")) && text.contains(QStringLiteral("Page 3")));
    EXPECT_FALSE(text.contains(QStringLiteral("Page 4")));
}

TEST(MergeRun, TheMergedNameIsABareFileName)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    merged(f, QStringLiteral("../../escaped.pdf"));
    ASSERT_TRUE(f.run());
    EXPECT_EQ(pagecount(f.outPath("escaped.pdf")), 1);
    EXPECT_TRUE(f.controller.display().statustext.startsWith(QStringLiteral("All Done\nescaped.pdf is being Saved\n")))
        << f.controller.display().statustext.toStdString();
    // This looks in the folder above the run's own: the ../ parts of the name must be dropped, not
    // followed.
    EXPECT_FALSE(QFile::exists(f.dir.path() + QStringLiteral("/../escaped.pdf")));

    // A name that is no file name at all is refused with a line, and nothing is written.
    RunFixture g;
    ASSERT_TRUE(fx::writeTiff(g.inputPath("a.tif"), 1));
    g.add(QStringLiteral("a.tif"));
    // The worker is called without a controller here, so the test itself starts the state, builds
    // the job table from the rows and fills in the output folder and name.
    RunState state;
    state.beginrun(false);
    MergeWorkerArgs args{&state, populatelist(g.list), RunOptions()};
    args.options.tfilename = g.outPath();
    // The last part of this path is "..", which names a folder, so dropping the folder part leaves
    // no usable file name.
    args.options.newfilename = QStringLiteral("sub/..");
    processmergeall(args);
    const auto s = state.snapshot();
    EXPECT_TRUE(s.texttoadd.contains(QStringLiteral("is not a file name"))) << s.texttoadd.toStdString();
    EXPECT_TRUE(s.boliao);
    EXPECT_TRUE(QDir(g.outPath()).isEmpty());
}

TEST(MergeRun, NeverMergesOntoAnInput)
{
    RunFixture f;
    ASSERT_TRUE(fx::writePdf(f.inputPath("Combined.PDF"), fx::PdfOptions{2}));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    f.add(QStringLiteral("Combined.PDF"));
    f.add(QStringLiteral("a.tif"));
    // Saving next to the sources makes the output path the same as that of the first input. Had
    // the merge gone ahead, the file would hold 3 pages rather than its own 2.
    f.options.savein = QStringLiteral("[Source Folder]");
    merged(f, QStringLiteral("Combined.PDF"));
    ASSERT_TRUE(f.run());
    EXPECT_EQ(pagecount(f.inputPath("Combined.PDF")), 2);
    EXPECT_TRUE(f.controller.display().statustext.contains(QStringLiteral("is one of the files to merge")));
}

TEST(MergeRun, AFailedRowIsReportedAndTheOthersAreMerged)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    ASSERT_TRUE(fx::writeBytes(f.inputPath("bad.png"), "\x89PNG\r\n\x1a\n broken"));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("c.tif"), 2));
    for (const char *name : {"a.tif", "bad.png", "c.tif"})
        f.add(QString::fromUtf8(name));
    merged(f, QStringLiteral("m.pdf"));
    ASSERT_TRUE(f.run());
    // The whole list is compared, so a good row reported by mistake fails too. Entries end with a
    // newline, hence trimmed().
    EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath("bad.png"));
    EXPECT_EQ(pagecount(f.outPath("m.pdf")), 3);
}

TEST(MergeRun, ARunThatMergesNoPageLeavesTheEarlierFileAsItWas)
{
    // Every input fails: the earlier merged file keeps its pages, and none is made anew.
    for (const bool earlier : {true, false}) {
        RunFixture f;
        ASSERT_TRUE(fx::writeBytes(f.inputPath("bad.png"), "\x89PNG\r\n\x1a\n broken"));
        ASSERT_TRUE(fx::writeBytes(f.inputPath("bad.pdf"), "%PDF-1.4 broken"));
        f.add(QStringLiteral("bad.png"));
        f.add(QStringLiteral("bad.pdf"));
        if (earlier) {
            ASSERT_TRUE(fx::writePdf(f.outPath("Combined.PDF"), fx::PdfOptions{3}));
        }
        merged(f, QStringLiteral("Combined.PDF"));
        ASSERT_TRUE(f.run());
        const RunState::Snapshot s = f.controller.state().snapshot();
        EXPECT_TRUE(s.errorlist.contains(f.inputPath("bad.png")) && s.errorlist.contains(f.inputPath("bad.pdf")));
        if (earlier) {
            EXPECT_EQ(pagecount(f.outPath("Combined.PDF")), 3);
            // New lines go in front of the text, so startsWith looks at the line added last.
            EXPECT_TRUE(s.texttoadd.startsWith(QStringLiteral("No page was merged: Combined.PDF was left as it was\n")))
                << s.texttoadd.toStdString();
        } else {
            EXPECT_FALSE(QFileInfo::exists(f.outPath("Combined.PDF")));
            EXPECT_TRUE(s.texttoadd.startsWith(QStringLiteral("No page was merged: Combined.PDF was not written\n")))
                << s.texttoadd.toStdString();
        }
        // Hidden files are counted too, so a stray temporary file in the output folder fails the
        // test.
        EXPECT_EQ(QDir(f.outPath()).entryList(QDir::Files | QDir::Hidden).size(), earlier ? 1 : 0);
    }
}

TEST(MergeRun, AStopStillLeavesAFinishedMergedFile)
{
    RunFixture f;
    for (const char *name : {"a.tif", "b.tif", "c.tif"}) {
        ASSERT_TRUE(fx::writeTiff(f.inputPath(QString::fromUtf8(name)), 2));
        f.add(QString::fromUtf8(name));
    }
    merged(f, QStringLiteral("m.pdf"));
    // The stop comes at the write step's hand-over after the first row.
    RunController *controller = &f.controller;
    // The first "written" step comes after the 2 pages of a.tif, so b.tif and c.tif are not merged
    // and the file ends with 2 of the 6 pages.
    sethandoverhook([controller](std::string_view step) {
        if (step == "written")
            controller->state().requeststop();
    });
    const bool ended = f.run();
    // The hook is taken out before the ASSERT, which returns from the test on failure. It is set
    // through a free function, not through f, and holds a pointer to f's controller that must not
    // be used once f is gone.
    sethandoverhook(nullptr);
    ASSERT_TRUE(ended);
    const QString status = f.controller.display().statustext;
    EXPECT_TRUE(status.contains(QStringLiteral("Processing Terminated By User "))) << status.toStdString();
    EXPECT_EQ(pagecount(f.outPath("m.pdf")), 2);
    int code = 0;
    tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), f.outPath("m.pdf")}, &code);
    EXPECT_EQ(code, 0);
}

TEST(MergeRun, StatusLinesComeInTheOrderOfTheRows)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{2}));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("gone.tif"), 1));
    for (const char *name : {"a.tif", "doc.pdf", "gone.tif"})
        f.add(QString::fromUtf8(name));
    QFile::remove(f.inputPath("gone.tif"));
    merged(f, QStringLiteral("m.pdf"));
    const auto trace = f.tracedrun();
    ASSERT_TRUE(trace.ended);
    // A write step after each written row, then the tail; the workers never sleep.
    EXPECT_EQ(trace.steps, (std::vector<std::string>{"written", "recompressed", "patched", "written", "recompressed",
                                                     "patched", "finishing", "recompressed", "patched"}));
    EXPECT_TRUE(trace.pauses.empty());
    // A page of a PDF input is logged after it joined the file; an image page before it is read.
    // The missing last row leaves no " is being Saved" line, and goes into the error list.
    EXPECT_EQ(f.controller.state().snapshot().texttoadd.toStdString(),
              "gone.tif is missing\ndoc.pdf Page 2 is being Processed\ndoc.pdf Page 1 is being Processed\n"
              "doc.pdf is being Processed\na.tif Page 1 is being Processed\na.tif is being Processed\n");
    EXPECT_EQ(f.controller.state().snapshot().errorlist, f.inputPath("gone.tif") + u'\n');
    EXPECT_EQ(f.controller.state().snapshot().nowvalue, 2);
    EXPECT_EQ(pagecount(f.outPath("m.pdf")), 3);
}

TEST(MergeRun, PercentageOfPdfPagesIsAFactorFirst)
{
    // 410 x 0.01 falls just short of 4.1, so the merged page is 409 x 819 where the split
    // road, which divides by 100 last, gives 410 x 820. A turned page scales as it is shown.
    RunFixture f;
    ASSERT_TRUE(fx::writePdf(f.inputPath("small.pdf"), fx::PdfOptions{1, 100, 200}));
    ASSERT_TRUE(fx::writePdf(f.dir.filePath("upright.pdf"), fx::PdfOptions{1}));
    int code = 0;
    // qpdf turns a page by setting its /Rotate entry and leaves the page box as it was, so the run
    // has to account for the turn when it scales.
    tool(QStringLiteral("qpdf"),
         {QStringLiteral("--rotate=+90"), f.dir.filePath("upright.pdf"), f.inputPath("turned.pdf")}, &code);
    ASSERT_EQ(code, 0);
    f.add(QStringLiteral("small.pdf"));
    f.add(QStringLiteral("turned.pdf"));
    // The choices are looked up by their text, so the test does not depend on their order in the
    // lists.
    f.options.resizeby = int(resizebyRows().indexOf(QStringLiteral("Percentage")));
    f.options.resizeto = int(resizetoRows().indexOf(QStringLiteral("410")));
    merged(f, QStringLiteral("m.pdf"));
    ASSERT_TRUE(f.run());
    const auto info = checks::pdfInfo(f.outPath("m.pdf"), true);
    EXPECT_EQ(checks::pageSize(info, 1), QSizeF(409, 819));
    // 792 x 4.1 = 3247.2 and 612 x 4.1 = 2509.2, cut to whole points, with the longer side across
    // because the page is shown turned.
    EXPECT_EQ(checks::pageSize(info, 2), QSizeF(3247, 2509));
}
