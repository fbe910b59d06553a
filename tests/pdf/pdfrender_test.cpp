/*
 * Checks how large a PDF page is taken to be and what PdfPageRenderer draws when no size is asked
 * for. The fixture writes small PDFs with chosen boxes, rotation and content and opens them; the
 * tests then compare pictures by size and by sample pixels whose colour follows from the drawing.
 * Pages that cannot be drawn must come back as failed results. The last test has two threads draw
 * at once and compares their pictures with ones drawn beforehand.
 */
#include "pdf/pdfdocument.h"
#include "pdf/pdfrender.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagechecks.h"
#include "support/pdfchecks.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace pc = sorrelin::checks;

namespace {

// PDF's origin is the lower left corner while picture rows count from the top, so on a page 100
// high this square fills rows 60 to 99, and (10, 90) is red.
const std::string kRedCorner = "1 0 0 rg 0 0 40 40 re f";

} // namespace

class PdfRenderTest : public sorrelin::fixtures::FolderTest
{
protected:
    // `parent` is the media box set on the page tree, which a page without its own inherits.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; callers
    // assert the pointer instead.
    std::shared_ptr<PdfDocument> boxed(const QString &name, const std::vector<fx::BoxedPage> &pages,
                                       const std::string &parent = {})
    {
        EXPECT_TRUE(fx::writeBoxedPdf(path(name), pages, parent));
        auto opened = PdfDocument::open(path(name));
        EXPECT_TRUE(opened.ok()) << opened.error().toStdString();
        return opened.value();
    }
};

TEST_F(PdfRenderTest, PageSizeIsTheMediaBoxTruncated)
{
    struct Case
    {
        std::string mediaBox;
        QSize size;
    };
    // Rounding would turn 841.89 into 842. The second box names its corners in reverse, and the
    // third starts off the origin: 110.9 - 10 = 100.9 gives 100.
    const std::vector<Case> cases{
        {"[0 0 595.276 841.89]", {595, 841}},
        {"[612 792 0 0]", {612, 792}},
        {"[10 20 110.9 220.5]", {100, 200}},
        {"", {300, 400}}, // from the page tree
    };
    std::vector<fx::BoxedPage> pages;
    // If the crop box were measured, the sizes would come out as 50 x 50.
    for (const Case &c : cases)
        pages.push_back({.mediaBox = c.mediaBox, .cropBox = "[0 0 50 50]"});
    auto document = boxed("boxes.pdf", pages, "[0 0 300 400]");
    ASSERT_TRUE(document);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(pdfpagesize(*document->page(int(i))), cases[i].size) << cases[i].mediaBox;

    // The page tree has no box here, so nothing can be inherited: one page lacks a box, one has a
    // name where a number belongs, one has no area.
    auto unboxed = boxed("unboxed.pdf", {{.mediaBox = ""}, {.mediaBox = "[0 0 /Huge 7]"}, {.mediaBox = "[0 0 0 0]"}});
    ASSERT_TRUE(unboxed);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pdfpagesize(*unboxed->page(i)), QSize(612, 792)) << "readers take US Letter then";
}

TEST_F(PdfRenderTest, RendersThroughTheMediaBoxAt72DpiOnWhite)
{
    struct Case
    {
        const char *name;
        fx::BoxedPage page;
        QSize size;
        QPoint red;   // inside the red square
        QPoint white; // outside it
    };
    // The crop box starts at x = 50, right of the whole square, yet the square must show. Rotation
    // by 90 is clockwise and carries the lower left corner to the upper left; -90 carries it to
    // the lower right. Both swap width and height.
    const std::vector<Case> cases{
        {"fractional media box",
         {.mediaBox = "[0 0 200.7 100.2]", .content = kRedCorner},
         {200, 100},
         {10, 90},
         {150, 20}},
        {"crop box hides the square",
         {.mediaBox = "[0 0 200 100]", .cropBox = "[50 0 200 100]", .content = kRedCorner},
         {200, 100},
         {10, 90},
         {150, 20}},
        {"turned a quarter",
         {.mediaBox = "[0 0 200 100]", .rotate = 90, .content = kRedCorner},
         {100, 200},
         {10, 10},
         {90, 190}},
        {"turned back",
         {.mediaBox = "[0 0 200 100]", .rotate = -90, .content = kRedCorner},
         {100, 200},
         {90, 190},
         {10, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = boxed(QString::fromUtf8(c.name) + ".pdf", {c.page});
        ASSERT_TRUE(document);
        PdfPageRenderer renderer(document);
        const auto rendered = renderer.render(0);
        ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
        const Picture &picture = rendered.value();
        EXPECT_EQ(picture.kind(), Picture::Kind::Rgb);
        EXPECT_EQ(picture.xdpi(), 72);
        EXPECT_EQ(picture.ydpi(), 72);
        ASSERT_EQ(picture.size(), c.size);
        EXPECT_TRUE(pc::isred(picture.image(), c.red.x(), c.red.y()));
        EXPECT_TRUE(pc::iswhite(picture.image(), c.white.x(), c.white.y()));
    }
}

TEST_F(PdfRenderTest, PagesOfALockedDocumentRenderWithThePasswordItWasOpenedWith)
{
    ASSERT_TRUE(
        fx::writePdf(path("locked.pdf"),
                     {.pages = 2, .width = 300, .height = 200, .userPassword = "secret", .ownerPassword = "owner"}));
    auto opened = PdfDocument::open(path("locked.pdf"), "secret");
    ASSERT_TRUE(opened.ok());
    PdfPageRenderer renderer(opened.value());
    for (int index : {1, 0}) {
        const auto rendered = renderer.render(index);
        ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
        EXPECT_EQ(rendered.value().size(), QSize(300, 200));
        const QImage grey = rendered.value().image().convertToFormat(QImage::Format_Grayscale8);
        int dark = 0;
        // Rows are fetched one at a time because QImage pads them to a multiple of four bytes. A
        // blank white page would count 0.
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x)
                dark += grey.constScanLine(y)[x] < 100;
        EXPECT_GT(dark, 20) << "the page's text shows";
    }
}

TEST_F(PdfRenderTest, MissingHugeAndDamagedPagesFailWithoutCrashing)
{
    auto document = boxed("odd.pdf", {{.mediaBox = "[0 0 100000 100000]"},
                                      {.mediaBox = "[0 0 120 80]", .content = "1 0 0 rg 0 0 50 re f ((( BT /F9 Tf"}});
    ASSERT_TRUE(document);
    PdfPageRenderer renderer(document);
    EXPECT_FALSE(renderer.render(0).ok()) << "beyond the pixel limit";
    const auto damaged = renderer.render(1);
    // Broken content may fail or draw in part; a picture, if there is one, must still have the
    // page's size.
    if (damaged.ok()) {
        EXPECT_EQ(damaged.value().size(), QSize(120, 80));
    }
    EXPECT_FALSE(renderer.render(2).ok());
    EXPECT_FALSE(renderer.render(-1).ok());
    EXPECT_FALSE(PdfPageRenderer(nullptr).render(0).ok());
}

TEST_F(PdfRenderTest, PagesBeyondThePixelLimitFailBeforeAnythingIsDrawn)
{
    // 2^28 pixels at most, as the decoders allow: 16384 x 16384 is just within it.
    const std::vector<std::string> huge{"[0 0 16385 16384]", "[0 0 3000000000 3000000000]",
                                        "[0 0 100000000000000000000.5 10]", "[-2000000000 0 2000000000 100]",
                                        "[0 0 20000 20000]"};
    std::vector<fx::BoxedPage> pages;
    // The first box gives 16385 x 16384 = 268451840 pixels, 16384 too many. The fourth has corners
    // that fit a signed 32-bit integer, but its width of 4000000000 does not.
    for (const std::string &box : huge)
        pages.push_back({.mediaBox = box, .content = kRedCorner});
    auto document = boxed("huge.pdf", pages);
    ASSERT_TRUE(document);
    PdfPageRenderer renderer(document);
    for (size_t i = 0; i < huge.size(); ++i) {
        const auto rendered = renderer.render(int(i));
        EXPECT_FALSE(rendered.ok()) << huge[i] << " came out " << rendered.value().width() << " x "
                                    << rendered.value().height();
    }
}

TEST_F(PdfRenderTest, WorkersRenderTheirOwnDocumentsAtTheSameTime)
{
    ASSERT_TRUE(fx::writePdf(path("a.pdf"), {.pages = 6, .width = 200, .height = 150}));
    ASSERT_TRUE(fx::writePdf(path("b.pdf"), {.pages = 6, .width = 150, .height = 200}));
    const auto reference = [&](const QString &name) {
        PdfPageRenderer renderer(PdfDocument::open(path(name)).valueOr(nullptr));
        std::vector<QImage> images;
        for (int i = 0; i < 6; ++i)
            images.push_back(renderer.render(i).value().image());
        return images;
    };
    const auto wantedA = reference("a.pdf");
    const auto wantedB = reference("b.pdf");

    std::vector<QImage> gotA, gotB;
    const auto work = [&](const QString &name, std::vector<QImage> &out) {
        PdfPageRenderer renderer(PdfDocument::open(path(name)).valueOr(nullptr));
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < 6; ++i) {
                auto rendered = renderer.render(i);
                // A failed page leaves a null image in its place, so the index still names the
                // right page in the comparison.
                out.push_back(rendered.ok() ? rendered.value().image() : QImage());
            }
    };
    // std::thread copies its arguments; std::ref makes each worker fill its own vector out here.
    std::thread first(work, QStringLiteral("a.pdf"), std::ref(gotA));
    std::thread second(work, QStringLiteral("b.pdf"), std::ref(gotB));
    // Both joins come before the first ASSERT, since returning with a joinable std::thread would
    // terminate the program.
    first.join();
    second.join();
    ASSERT_EQ(gotA.size(), 18u);
    ASSERT_EQ(gotB.size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        // Three rounds of six pages: entry 13 is page 1 of the third round, compared with
        // reference 13 % 6 = 1.
        EXPECT_TRUE(pc::samergb(gotA[i], wantedA[i % 6])) << i;
        EXPECT_TRUE(pc::samergb(gotB[i], wantedB[i % 6])) << i;
    }
}
