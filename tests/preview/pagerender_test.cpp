/*
 * Checks how large a PDF page is drawn and what renderpdfpage returns for good pages, missing
 * pages, unreadable files and cancelled work. Each page of the test documents has its own shade of
 * grey, so a pixel shows which page was drawn. Page indexes start at 0 while the shades are
 * numbered from 1.
 */
#include "preview/pagerender.h"

#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/previewfixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

class PageRenderTest : public fx::FolderTest
{
};

int greyat(const QImage &image, int x, int y)
{
    return qGray(image.pixel(x, y));
}

} // namespace

TEST(RenderedSizeTest, TheSmallestOfResolutionFitAndPixelCap)
{
    struct Case
    {
        QSizeF points;
        RenderLimits limits;
        QSize expected;
    };
    // Width decides the fit of 595 by 842 into 274 by 397: 842 * 274 / 595 is 387.7, cut to 387.
    // The 252 by 144 page already fits and is not enlarged. A0 at 288 dpi would be 9536 by 13480,
    // about 128 million pixels, and is scaled down to just under 100 million. A page without width
    // gives a default QSize.
    const Case cases[] = {
        {{612, 792}, {72, {}, kFullPagePixelCap}, {612, 792}},
        {{595, 842}, {144, {}, kFullPagePixelCap}, {1190, 1684}},
        // Fitted into a pane: never more than the pane, never more than the resolution allows.
        {{595, 842}, {72, {274, 397}, kFullPagePixelCap}, {274, 387}},
        {{252, 144}, {72, {274, 397}, kFullPagePixelCap}, {252, 144}},
        // An A0 page at 288 dpi is held to the pixel cap.
        {{2384, 3370}, {288, {}, kFullPagePixelCap}, {8410, 11889}},
        {{0, 792}, {72, {}, kFullPagePixelCap}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(renderedsize(c.points, c.limits), c.expected) << c.points.width() << "x" << c.points.height();
    const QSize a0 = renderedsize({2384, 3370}, {288, {}, kFullPagePixelCap});
    EXPECT_LE(qint64(a0.width()) * a0.height(), kFullPagePixelCap);
}

TEST_F(PageRenderTest, RendersTheChosenPageThroughItsMediaBox)
{
    // The crop box is a small square in the lower left; the media box is the whole page.
    ASSERT_TRUE(fx::writeShadedPdf(path("cropped.pdf"), {3, 300, 200, QRect(0, 0, 100, 100)}));
    const PageRender r = renderpdfpage(path("cropped.pdf"), 2, {72, {}, kFullPagePixelCap});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.image.size(), QSize(300, 200));
    // Far outside the crop box the page's own grey still shows.
    EXPECT_NEAR(greyat(r.image, 280, 10), fx::pageshade(3), 2);
    // Image rows run downwards, so this point near the bottom left lies inside the crop box, and
    // the one before it outside.
    EXPECT_NEAR(greyat(r.image, 10, 190), fx::pageshade(3), 2);

    // At 144 dpi the page would be 600 by 400; the 150 by 150 pane brings it down to 150 by 100.
    const PageRender first = renderpdfpage(path("cropped.pdf"), 0, {144, {150, 150}, kFullPagePixelCap});
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.image.size(), QSize(150, 100));
    EXPECT_NEAR(greyat(first.image, 75, 50), fx::pageshade(1), 2);
}

TEST_F(PageRenderTest, MissingPagesAndUnreadableFilesFailApart)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("two.pdf"), {2}));
    ASSERT_TRUE(fx::writeBytes(path("junk.pdf"), "%PDF-1.4 this is not a PDF"));
    EXPECT_EQ(renderpdfpage(path("two.pdf"), 2, {}).outcome, PageRender::Outcome::NoSuchPage);
    EXPECT_EQ(renderpdfpage(path("two.pdf"), -1, {}).outcome, PageRender::Outcome::NoSuchPage);
    EXPECT_EQ(renderpdfpage(path("junk.pdf"), 0, {}).outcome, PageRender::Outcome::Failed);
    EXPECT_EQ(renderpdfpage(path("gone.pdf"), 0, {}).outcome, PageRender::Outcome::Failed);

    // Set before the call, so even a page that exists ends as Failed.
    std::atomic<bool> cancelled{true};
    EXPECT_EQ(renderpdfpage(path("two.pdf"), 0, {}, &cancelled).outcome, PageRender::Outcome::Failed);
}

TEST_F(PageRenderTest, ANewerChoiceEndsTheRendererProcessAtOnce)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("a0.pdf"), {1, 2384, 3370}));
    const RenderLimits full{288, {}, kFullPagePixelCap};
    QElapsedTimer clock;
    clock.start();
    // This full run is the yardstick for the cancelled one.
    ASSERT_TRUE(renderpdfpage(path("a0.pdf"), 0, full).ok());
    const qint64 whole = clock.elapsed();

    std::atomic<bool> cancel{false};
    std::thread chooser([&cancel] {
        // Cancelling comes after 50 ms and must finish within half the full time, so the test
        // relies on a full render taking well over 100 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });
    clock.restart();
    const PageRender superseded = renderpdfpage(path("a0.pdf"), 0, full, &cancel);
    const qint64 cut = clock.elapsed();
    // Joined before any check, since the thread refers to the local flag and destroying an
    // unjoined thread ends the program.
    chooser.join();
    EXPECT_EQ(superseded.outcome, PageRender::Outcome::Failed);
    EXPECT_LT(cut, whole / 2) << "the whole page took " << whole << " ms";
}
