// PDF inputs to JPG and PNG page files: pages drawn by the renderer process at the size of
// their file, and pages the renderer cannot draw within its bounds.
#include "runs_fixture.h"

#include "options/popuplists.h"
#include "support/countedrenderer.h"
#include "support/fixtures.h"
#include "system/resources.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>

#include <gtest/gtest.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;

namespace {

// Counts pixels darker than 100 of 255, so the light grey edges of smoothed text don't count but
// its strokes do.
int darkpixels(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    int dark = 0;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            dark += grey.constScanLine(y)[x] < 100;
    return dark;
}

} // namespace

TEST(RenderedPages, PdfPagesBecomePageFilesOfThePlannedSizeAndResolution)
{
    // Without a page size a point becomes a pixel: 612 x 792, halved to 306 x 396 or doubled to
    // 1224 x 1584, and the 150 dpi have no effect. On A5 they do: 419 x 595 points at 150 dpi are
    // 872.9 x 1239.6 pixels, cut to 872 x 1239.
    struct Case
    {
        const char *resizeby, *resizeto, *pagesize, *dpi;
        QSize pixels;
        int dpiInFile;
    };
    const std::vector<Case> cases{
        {"None", "100", "As Is", "150", {612, 792}, 72},
        {"Percentage", "50", "As Is", "150", {306, 396}, 72},
        {"Percentage", "200", "As Is", "150", {1224, 1584}, 72},
        {"Page Size", "100", "A5", "150", {872, 1239}, 150},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.resizeby) + " " + c.resizeto);
        RunFixture f;
        ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{1}));
        f.add(QStringLiteral("doc.pdf"));
        f.options.fileformat = row(fileformatRows(), "PNG");
        f.options.resizeby = row(resizebyRows(), c.resizeby);
        f.options.resizeto = row(resizetoRows(), c.resizeto);
        f.options.pagesize = row(pagesizeRows(), c.pagesize);
        f.options.dotsperinch = QString::fromUtf8(c.dpi);
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());
        // A document of one page gets no page number, so the file is "doc/doc.PNG" and not
        // "doc/doc 1.PNG".
        const QImage page(f.outPath("doc/doc.PNG"));
        ASSERT_EQ(page.size(), c.pixels);
        // PNG keeps whole pixels per metre, so the value has to be rounded back: 72 dpi is stored
        // as 2835, which gives 72.009.
        EXPECT_EQ(std::lround(page.dotsPerMeterX() * 0.0254), c.dpiInFile);
        EXPECT_GT(darkpixels(page), 20) << "the page's text shows";
        // The pixels poppler's own tool draws at that size: drawn there, not scaled to it.
        int code = -1;
        // Both sides are forced to the expected size, so the reference can be compared pixel by
        // pixel. The code starts at -1, so a tool that never sets it counts as failed.
        tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-scale-to-x"),
              QString::number(c.pixels.width()), QStringLiteral("-scale-to-y"), QString::number(c.pixels.height()),
              f.inputPath("doc.pdf"), f.dir.filePath("reference")},
             &code);
        ASSERT_EQ(code, 0);
        const QImage reference(f.dir.filePath("reference.png"));
        // The two files may load in different pixel formats, so both are brought to RGB888 before
        // the exact comparison.
        EXPECT_TRUE(page.convertToFormat(QImage::Format_RGB888) == reference.convertToFormat(QImage::Format_RGB888));
    }
}

TEST(RenderedPages, APageTheRendererCannotDrawWithinItsBoundsFailsAndTheRunGoesOn)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeJpegImagePdf(f.inputPath("hostile.pdf"), "/JBIG2Decode", 1));
    ASSERT_TRUE(fx::writePdf(f.inputPath("fine.pdf"), fx::PdfOptions{2}));
    f.add(QStringLiteral("hostile.pdf"));
    f.add(QStringLiteral("fine.pdf"));
    f.options.fileformat = row(fileformatRows(), "JPG");
    ASSERT_TRUE(f.run());
    // The whole list is compared, so this also says that fine.pdf is not in it.
    EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath("hostile.pdf"));
    EXPECT_FALSE(QFile::exists(f.outPath("hostile/hostile.JPG")));
    // With two pages the files are numbered from 1, after a space.
    EXPECT_EQ(QImage(f.outPath("fine/fine 1.JPG")).size(), QSize(612, 792));
    EXPECT_EQ(QImage(f.outPath("fine/fine 2.JPG")).size(), QSize(612, 792));
}

// Each of the two workers draws its rows' pages in one renderer process for the whole run; the
// first worker's failing row costs its next row nothing but a fresh renderer.
TEST(RenderedPages, EachWorkerDrawsAllItsRowsInOneRenderer)
{
    // Set up before the run, as it has to be in place when the first renderer starts.
    const fx::CountedRenderer counted;
    ASSERT_TRUE(counted.ready());
    RunFixture f;
    // Added as the first row, so that the worker which meets the failure still has one.pdf to draw
    // afterwards.
    ASSERT_TRUE(fx::writeJpegImagePdf(f.inputPath("hostile.pdf"), "/JBIG2Decode", 1));
    for (const char *name : {"one.pdf", "two.pdf", "three.pdf"})
        ASSERT_TRUE(fx::writePdf(f.inputPath(name), fx::PdfOptions{2}));
    // The first worker takes the first two rows, the second the other two.
    for (const char *name : {"hostile.pdf", "one.pdf", "two.pdf", "three.pdf"})
        f.add(QString::fromLatin1(name));
    f.options.fileformat = row(fileformatRows(), "JPG");
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath("hostile.pdf"));
    for (const char *name : {"one", "two", "three"}) {
        SCOPED_TRACE(name);
        for (int page : {1, 2})
            EXPECT_EQ(QImage(f.outPath(QStringLiteral("%1/%1 %2.JPG").arg(QLatin1String(name)).arg(page))).size(),
                      QSize(612, 792));
    }
    // One renderer for each row would count 4 here, and one for each page more still.
    EXPECT_EQ(counted.starts(), 3) << "one a worker, and a fresh one after the failed row";
}

TEST(RenderedPages, AMissingRendererFailsThePdfRowsOnly)
{
    // An empty resources folder is how the renderer goes missing.
    QTemporaryDir empty;
    setresourcesfolder(empty.path());
    RunFixture f;
    ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{2}));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 1));
    f.add(QStringLiteral("doc.pdf"));
    f.add(QStringLiteral("scan.tif"));
    f.options.fileformat = row(fileformatRows(), "PNG");
    const bool ended = f.run();
    // Put back before the assertion, since the setting outlives this test.
    setresourcesfolder(QString());
    ASSERT_TRUE(ended);
    EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath("doc.pdf"));
    EXPECT_FALSE(QFile::exists(f.outPath("doc/doc 1.PNG")));
    // The TIFF needs no renderer, so its row succeeds beside the failed one.
    EXPECT_TRUE(QFile::exists(f.outPath("scan/scan.PNG")));
}

TEST(RenderedPages, AFileOfNoPixelsFailsThePageAfterItWasRead)
{
    RunFixture f;
    // Two pages of 10 x 10 points: the second is there to show that the row doesn't go on to it.
    ASSERT_TRUE(fx::writePdf(f.inputPath("tiny.pdf"), fx::PdfOptions{2, 10, 10}));
    f.add(QStringLiteral("tiny.pdf"));
    f.options.fileformat = row(fileformatRows(), "PNG");
    f.options.resizeby = row(resizebyRows(), "Percentage");
    // 5 % of 10 is half a pixel, which leaves a side of 0.
    f.options.resizeto = row(resizetoRows(), "5"); // 10 points at 5 %: no pixel
    ASSERT_TRUE(f.run());
    const auto state = f.controller.state().snapshot();
    EXPECT_EQ(state.errorlist.trimmed(), f.inputPath("tiny.pdf"));
    // The message for page 1 shows that the page was begun, so the failure comes from its size and
    // not from opening the file.
    EXPECT_TRUE(state.texttoadd.contains(QStringLiteral("tiny.pdf Page 1 is being Processed")))
        << state.texttoadd.toStdString();
    EXPECT_FALSE(state.texttoadd.contains(QStringLiteral("tiny.pdf Page 2"))) << "the row ends at its failed page";
    EXPECT_FALSE(QFile::exists(f.outPath("tiny/tiny 1.PNG")));
}
