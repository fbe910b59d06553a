#include "engine/pageplans.h"
#include "inputlist/leadingnumber.h"
#include "runs/optiontext.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace sorrelin;

namespace {

Picture page(int width, int height, double xdpi, double ydpi)
{
    // QImage leaves new pixels uninitialised, so the fill gives the picture defined content; the
    // tests look only at its size and resolution.
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(128);
    return Picture::fromImage(image, xdpi, ydpi);
}

RunOptions mode(const char *resizeby, const char *resizeto = "100", const char *pagesize = "As Is",
                const char *format = "PDF", const char *dpi = "150")
{
    RunOptions o;
    o.mresizeby = resizemode(QString::fromUtf8(resizeby));
    o.mresizeto = leadingnumber(QString::fromUtf8(resizeto));
    o.mpagesize = namedpagesize(QString::fromUtf8(pagesize));
    o.imageformat = outputformat(QString::fromUtf8(format));
    o.mdotsperinch = QString::fromUtf8(dpi);
    o.mresolution = positivewholenumber(o.mdotsperinch);
    return o;
}

} // namespace

TEST(PagePlans, PdfPageTakesThePhysicalSizeAndKeepsTheScansDetail)
{
    // Pixels follow from the points after these are cut off. At 33 percent, 612 gives 201.96, so
    // 201 points, and 201 * 300 / 72 = 837.5 gives 837 pixels; 33 percent of 2550 taken directly
    // would give 841. Each side is capped on its own: A4 is 842 points high and would need 3508
    // pixels, so the height stays at 3300 while the width drops to 2479.
    const struct
    {
        RunOptions options;
        qint64 w, h; // page, points
        int px, py;  // picture, pixels
    } cases[] = {
        {mode("None"), 612, 792, 2550, 3300}, // unscaled: all of the scan stays
        {mode("Percentage", "50"), 306, 396, 1275, 1650},
        {mode("percentage", "33"), 201, 261, 837, 1087},
        {mode("Page Size", "100", "A4"), 595, 842, 2479, 3300}, // never more pixels than the scan has
        {mode("Page Size", "100", "As Is"), 612, 792, 2550, 3300},
        {mode("Percentage", "100"), 612, 792, 2550, 3300},
    };
    const Picture scan = page(2550, 3300, 300, 300);
    for (const auto &c : cases) {
        const auto plan = planpicturepage(scan, c.options);
        ASSERT_TRUE(plan.ok()) << int(c.options.mresizeby);
        EXPECT_EQ(plan.value().widthPoints, c.w) << int(c.options.mresizeby);
        EXPECT_EQ(plan.value().heightPoints, c.h);
        EXPECT_EQ(plan.value().picture.width(), c.px);
        EXPECT_EQ(plan.value().picture.height(), c.py);
        EXPECT_DOUBLE_EQ(plan.value().picture.xdpi(), 300);
    }
}

TEST(PagePlans, EnlargedPagesKeepTheInputsPixels)
{
    // 612 x 792 points at 400 dpi; the page size in points follows the mode, the picture
    // never gets more pixels than the scan has on either side.
    const Picture scan = page(3400, 4400, 400, 400);
    // Legal is 1008 points high, which at 400 dpi asks for 5600 pixels and is held at 4400. A5
    // lies below the scan on both sides, so it loses pixels even here: 419 * 400 / 72 = 2327.8
    // gives 2327.
    const struct
    {
        RunOptions options;
        qint64 w, h;
        int px, py;
    } cases[] = {
        {mode("Percentage", "500"), 3060, 3960, 3400, 4400},
        {mode("Percentage", "150"), 918, 1188, 3400, 4400},
        {mode("Page Size", "100", "Legal"), 612, 1008, 3400, 4400},
        {mode("Page Size", "100", "A5"), 419, 595, 2327, 3305},
    };
    for (const auto &c : cases) {
        const auto plan = planpicturepage(scan, c.options);
        ASSERT_TRUE(plan.ok()) << c.options.mresizeto << " " << plan.error().toStdString();
        EXPECT_EQ(plan.value().widthPoints, c.w) << c.options.mresizeto;
        EXPECT_EQ(plan.value().heightPoints, c.h);
        EXPECT_EQ(plan.value().picture.width(), c.px);
        EXPECT_EQ(plan.value().picture.height(), c.py);
    }
}

TEST(PagePlans, ResolutionCountsPerAxis)
{
    // A fine-mode fax page: 1728 x 2200 pixels at 204 x 196 dpi is A4-ish, not stretched.
    const auto fax = planpicturepage(page(1728, 2200, 204, 196), mode("None"));
    ASSERT_TRUE(fax.ok());
    EXPECT_EQ(fax.value().widthPoints, 609);
    EXPECT_EQ(fax.value().heightPoints, 808);

    const auto png = planpicturepage(page(960, 540, 96, 96), mode("None"));
    EXPECT_EQ(png.value().widthPoints, 720);
    EXPECT_EQ(png.value().heightPoints, 405);

    // Metric files: 3780 pixels per metre is 96.012 dpi, 11811 is 299.9994; each counts as
    // the whole number it stands for.
    const auto metric = planpicturepage(page(960, 2550, 3780 * 0.0254, 11811 * 0.0254), mode("None"));
    EXPECT_EQ(metric.value().widthPoints, 720);
    EXPECT_EQ(metric.value().heightPoints, 612);

    const auto unknown = planpicturepage(page(1000, 800, 72, 72), mode("None"));
    EXPECT_EQ(unknown.value().widthPoints, 1000);

    // Under one dot per inch counts as none: 72 dpi, not a page hundreds of feet wide.
    const auto tiny = planpicturepage(page(1000, 800, 0.5, 0.25), mode("Percentage", "50"));
    ASSERT_TRUE(tiny.ok());
    EXPECT_EQ(tiny.value().widthPoints, 500);
    EXPECT_EQ(tiny.value().heightPoints, 400);
    EXPECT_EQ(tiny.value().picture.width(), 500);
}

TEST(PagePlans, APictureTurnedAQuarterCountsItsSidesAsSeen)
{
    // A fax stored sideways: 2200 x 1728 pixels at 196 x 204 dpi, seen as 1728 x 2200 at 204 x 196.
    const Picture sideways = page(2200, 1728, 196, 204).withOrientation(6);
    const auto pdf = planpicturepage(sideways, mode("None"));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(pdf.value().widthPoints, 609);
    EXPECT_EQ(pdf.value().heightPoints, 808);
    EXPECT_EQ(pdf.value().picture.size(), QSize(2200, 1728)); // still as stored, to be turned by the page

    // Resampled as stored: the seen width comes from the stored height.
    const auto half = planpicturepage(sideways, mode("Percentage", "50"));
    ASSERT_TRUE(half.ok());
    EXPECT_EQ(half.value().widthPoints, 304);
    EXPECT_EQ(half.value().heightPoints, 404);
    EXPECT_EQ(half.value().picture.size(), QSize(1099, 861));
    EXPECT_EQ(half.value().picture.orientation(), 6);

    // Page files hold the pixels upright, sized as seen.
    const auto file = planimagefile(sideways, mode("Percentage", "50", "As Is", "JPG"));
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value().size(), QSize(864, 1100));
    EXPECT_EQ(file.value().orientation(), 1);
    EXPECT_DOUBLE_EQ(file.value().xdpi(), 204);
}

TEST(PagePlans, ImageFilesKeepThePixelSizesOfTheirMode)
{
    const Picture scan = page(2550, 3300, 300, 300);
    // A page size is turned into pixels with the chosen dpi: 595 * 150 / 72 = 1239.6 gives 1239.
    // With "As Is" the scan's pixel counts take the place of points, so 2550 * 150 / 72 = 5312.5
    // gives 5312 and the file grows. Mode None ignores both the percentage and the page size set
    // beside it.
    const struct
    {
        RunOptions options;
        int w, h;
    } cases[] = {
        {mode("Percentage", "50", "As Is", "JPG"), 1275, 1650},
        {mode("Page Size", "100", "A4", "JPG", "150"), 1239, 1754},
        {mode("Page Size", "100", "As Is", "PNG", "150"), 5312, 6875},
        {mode("None", "50", "A4", "JPG"), 2550, 3300},
    };
    for (const auto &c : cases) {
        const auto file = planimagefile(scan, c.options);
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file.value().width(), c.w) << int(c.options.mresizeby);
        EXPECT_EQ(file.value().height(), c.h);
    }
}

TEST(PagePlans, EmptyOrUnusableSizesFailThePage)
{
    const Picture small = page(10, 10, 72, 72);
    EXPECT_FALSE(planpicturepage(small, mode("Percentage", "5")).ok()); // 0 x 0 points
    EXPECT_FALSE(planpicturepage(small, mode("Percentage", "abc")).ok());
    // The dpi text counts only when a page size is turned into pixels; there a value that is no
    // number, zero, negative or empty fails the file.
    for (const char *dpi : {"abc", "0", "-150", ""})
        EXPECT_FALSE(planimagefile(small, mode("Page Size", "100", "A4", "JPG", dpi)).ok()) << dpi;
    EXPECT_FALSE(planimagefile(small, mode("Percentage", "5", "As Is", "PNG")).ok());
    EXPECT_FALSE(planpicturepage(Picture(), mode("None")).ok());
}

TEST(PagePlans, PdfPagesAreRedrawnOnlyWhenAModeAsksForIt)
{
    // No value means the page is kept as it is. That differs from the "As Is" case below, which
    // does return a value, a size of 0 x 0, so callers must tell the two apart.
    EXPECT_FALSE(planpdfpagesize(QSize(612, 792), mode("None")).has_value());
    EXPECT_EQ(planpdfpagesize(QSize(612, 792), mode("Percentage", "50")), QSize(306, 396));
    EXPECT_EQ(planpdfpagesize(QSize(595, 842), mode("Percentage", "5")), QSize(29, 42));
    EXPECT_EQ(planpdfpagesize(QSize(100, 100), mode("Percentage", "410")), QSize(410, 410));
    EXPECT_EQ(planpdfpagesize(QSize(100, 100), mode("Page Size", "100", "a5")), QSize(419, 595));
    EXPECT_EQ(planpdfpagesize(QSize(100, 100), mode("Page Size", "100", "As Is")), QSize(0, 0));

    // The merge worker makes the percentage a factor first.
    EXPECT_EQ(planmergedpdfpagesize(QSize(100, 200), mode("Percentage", "410")), QSize(409, 819));
    EXPECT_EQ(planmergedpdfpagesize(QSize(100, 200), mode("Percentage", "205")), QSize(204, 409));
    EXPECT_EQ(planmergedpdfpagesize(QSize(612, 792), mode("Percentage", "50")), QSize(306, 396));
    EXPECT_EQ(planmergedpdfpagesize(QSize(100, 100), mode("Page Size", "100", "A4")), QSize(595, 842));
    EXPECT_FALSE(planmergedpdfpagesize(QSize(612, 792), mode("None")).has_value());
}

TEST(PagePlans, RenderedPdfPagesForImageOutput)
{
    // Planned from the page's size in points, before it is rendered.
    struct Case
    {
        RunOptions options;
        QSize pixels;
        double dpi;
    };
    // None and Percentage stay at 72 dpi, where one point is one pixel, whatever dpi the options
    // hold. A page size uses the dpi from the options, and "As Is" scales the page's own points:
    // 612 * 150 / 72 = 1275.
    const std::vector<Case> cases{
        {mode("None", "100", "As Is", "PNG"), {612, 792}, 72},
        {mode("Percentage", "50", "As Is", "PNG"), {306, 396}, 72},
        {mode("Percentage", "410", "As Is", "PNG"), {2509, 3247}, 72}, // the product before the division
        {mode("Page Size", "100", "A4", "JPG", "72"), {595, 842}, 72},
        {mode("Page Size", "100", "As Is", "JPG", "150"), {1275, 1650}, 150},
    };
    for (const Case &c : cases) {
        const auto plan = planrenderedfile(QSize(612, 792), c.options);
        ASSERT_TRUE(plan.ok()) << plan.error().toStdString();
        EXPECT_EQ(plan.value().pixels, c.pixels) << int(c.options.mresizeby);
        EXPECT_EQ(plan.value().dpi, c.dpi);
    }
    EXPECT_FALSE(planrenderedfile(QSize(10, 10), mode("Percentage", "5", "As Is", "PNG")).ok()) << "0 x 0 pixels";
    // Five times 14400 is 72000 pixels a side, over five thousand million in all; the plan has to
    // refuse this before memory is asked for.
    EXPECT_FALSE(planrenderedfile(QSize(14400, 14400), mode("Percentage", "500", "As Is", "PNG")).ok())
        << "beyond the pixel limit";
    EXPECT_FALSE(planrenderedfile(QSize(612, 792), mode("Page Size", "100", "A4", "JPG", "abc")).ok());
}
