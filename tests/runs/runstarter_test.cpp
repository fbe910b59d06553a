/*
 * Covers the step between the window's options and a running conversion. processall refuses or
 * starts a run, writes tidied texts back into the caller's options, shares the rows between two
 * workers and sets the bar maximums; captureoptions turns popup rows and texts into the values the
 * workers use. Tests that start a run wait for its threads before the fixture goes out of scope.
 */
#include "runs_fixture.h"

#include "options/popuplists.h"
#include "runs/runstarter.h"
#include "support/fixtures.h"

#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;

TEST(RunStarter, RowsAreSplitBetweenTheTwoWorkers)
{
    const struct
    {
        int rows;
        // With an odd number the first worker takes the extra row, so 5 rows give 3 and 2. The 100
        // for a single row is not compared below, as the second bar has no rows to count then.
        qint64 bar1, bar2;
    } cases[] = {{1, 1, 100}, {2, 1, 1}, {5, 3, 2}, {6, 3, 3}};
    for (const auto &c : cases) {
        RunFixture f;
        for (int i = 0; i < c.rows; ++i) {
            const QString name = QStringLiteral("p%1.tif").arg(i);
            ASSERT_TRUE(fx::writeTiff(f.inputPath(name), 1));
            f.add(name);
        }
        // lrowcount is the last row's index: one row runs on the first worker alone.
        ASSERT_EQ(processall(f.controller, f.options, f.list), StartResult::Started);
        EXPECT_EQ(f.controller.display().bar1Maximum, c.bar1) << c.rows;
        if (c.rows > 1) {
            EXPECT_EQ(f.controller.display().bar2Maximum, c.bar2) << c.rows;
        }
        f.controller.waitforworkers();
        // One tick is enough here, since both workers have finished and set their flags.
        ASSERT_TRUE(f.controller.tick());
        for (int i = 0; i < c.rows; ++i)
            EXPECT_EQ(pagecount(f.outPath(QStringLiteral("p%1.PDF").arg(i))), 1) << c.rows << " " << i;
    }
}

TEST(RunStarter, RefusesWhileAThreadOfTheLastRunStillWorks)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    // Launched straight on the controller and held by the condition variable, this thread stands
    // for a worker that is still busy after its run has ended.
    f.controller.launch({[&] {
        std::unique_lock guard(lock);
        wake.wait(guard, [&] { return release; });
    }});
    const OptionSet before = f.options;
    EXPECT_EQ(processall(f.controller, f.options, f.list), StartResult::PreviousRunStillFinishing);
    // A refused start must leave the options as they were, so the write-back may happen only after
    // the thread check.
    EXPECT_EQ(f.options, before);
    {
        std::lock_guard guard(lock);
        release = true;
    }
    wake.notify_all();
    f.controller.waitforworkers();
    EXPECT_EQ(processall(f.controller, f.options, f.list), StartResult::Started);
    EXPECT_TRUE(f.controller.state().isrunning()); // raised before the starter returns
    f.controller.waitforworkers();
}

TEST(RunStarter, BlankMetadataAndTheMergedNameAreWrittenBack)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    f.options.pdfauthor = QStringLiteral("   ");
    f.options.pdftitle = QStringLiteral("  Title  ");
    f.options.singlepdfname = QStringLiteral("Bundle");
    ASSERT_TRUE(f.run());
    // A blank text is stored as a single space, and so is the subject, which this test never sets.
    // The title keeps its outer spaces here and loses them only in the captured copy, where a
    // blank author becomes empty.
    EXPECT_EQ(f.options.pdfauthor, QStringLiteral(" "));
    EXPECT_EQ(f.options.pdfsubject, QStringLiteral(" "));
    EXPECT_EQ(f.options.pdftitle, QStringLiteral("  Title  "));
    EXPECT_EQ(f.options.singlepdfname, QStringLiteral("Bundle.pdf"));

    const RunOptions captured = captureoptions(f.options);
    EXPECT_EQ(captured.ptitle, QStringLiteral("Title"));
    EXPECT_EQ(captured.pauthor, QString());
    EXPECT_EQ(captured.imageformat, OutputFormat::Pdf);
    EXPECT_EQ(captured.mpdfversionnumber, 4);
}

// The popups' selected rows become the run's values; a stored index with no row (-1, or one
// past the last) captures as an empty text did.
TEST(RunStarter, CaptureTurnsThePopupTextsIntoValues)
{
    const std::optional<QSize> asIs;
    // The values follow from the row numbers. Compression row 4 gives level 5; quality row 4 gives
    // 100 - 4 * 5 = 80 and row 19 gives 5; resize row 19 gives 5 percent while row 20 jumps to
    // 110. Rows that do not exist fall back to level 2, quality 0 and 0 percent.
    const struct
    {
        int fileformat, resizeby, level, quality, resizeto, pagesize;
        OutputFormat format;
        ResizeMode mode;
        int capturedLevel, capturedQuality;
        double percent;
        std::optional<QSize> size;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, OutputFormat::Pdf, ResizeMode::None, 1, 100, 100, asIs},
        {1, 1, 4, 4, 20, 6, OutputFormat::Jpg, ResizeMode::PageSize, 5, 80, 110, QSize(595, 842)},
        {2, 2, 8, 19, 19, 1, OutputFormat::Png, ResizeMode::Percentage, 9, 5, 5, QSize(612, 792)},
        {-1, -1, -1, -1, -1, -1, OutputFormat::Other, ResizeMode::None, 2, 0, 0, asIs},
        {3, 3, 9, 20, 60, 8, OutputFormat::Other, ResizeMode::None, 2, 0, 0, asIs},
    };
    for (const auto &c : cases) {
        OptionSet options;
        options.fileformat = c.fileformat;
        options.resizeby = c.resizeby;
        options.pdfcompressionlevel = c.level;
        options.picturequality = c.quality;
        options.resizeto = c.resizeto;
        options.pagesize = c.pagesize;
        const RunOptions captured = captureoptions(options);
        EXPECT_EQ(captured.imageformat, c.format) << c.fileformat;
        EXPECT_EQ(captured.mresizeby, c.mode) << c.resizeby;
        EXPECT_EQ(captured.mpdfcompressionlevel, c.capturedLevel) << c.level;
        EXPECT_EQ(captured.ppquality, c.capturedQuality) << c.quality;
        EXPECT_DOUBLE_EQ(captured.mresizeto, c.percent) << c.resizeto;
        EXPECT_EQ(captured.mpagesize, c.size) << c.pagesize;
    }
}
