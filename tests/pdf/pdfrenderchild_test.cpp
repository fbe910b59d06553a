/*
 * Checks drawing PDF pages in a separate renderer process: picture sizes, pixel, memory and time
 * bounds, error texts, and how one process is shared by several pages or documents. Some tests run
 * the real renderer, others a shell script that crashes, hangs or lies, found because the
 * resources folder is pointed at it. Counting process starts shows when a renderer is reused,
 * replaced or tried again. Many tests end by checking that the private temporary folder is empty,
 * which has to hold after failures too.
 */
#include "pdf/pagerenderformat.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfrender.h"
#include "pdf/pdfrenderchild.h"
#include "support/countedrenderer.h"
#include "support/fixtures.h"
#include "support/imagechecks.h"
#include "support/pdfchecks.h"
#include "support/stoponcestarted.h"
#include "system/childprocess.h"
#include "system/resources.h"
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <limits>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace pc = sorrelin::checks;

namespace {

// What the private temporary folder holds: the renderer's picture files must not stay.
QStringList leftovers()
{
    // Hidden and System add dot files and special files such as FIFOs and broken links, which a
    // plain listing would pass over; the entries . and .. are left out or the list could not be
    // empty.
    return QDir(privatetempfolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// A renderer in `folder` that is the shell script `body`, run with the real renderer's arguments.
void fakerenderer(const QString &folder, const QByteArray &body)
{
    // The script is found under this name once the caller has passed `folder` to
    // setresourcesfolder(). It needs the execute permission set below to be started. A failed
    // ASSERT here leaves this function alone, not the calling test.
    QFile tool(folder + "/pagerender");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.write("#!/bin/sh\n" + body);
    tool.close();
    tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Lines of a fake renderer's script: find the picture file; draw a 1 x 1 page into it and say so.
const QByteArray kFindOutput = "while [ \"$1\" != --output ]; do shift; done; out=$2\n";
// Relies on $out from kFindOutput. The picture is written before "done" is echoed, because that
// line tells the reader that the page is finished.
const QByteArray kDrawOnePixel = "printf 'SRPAGE1\\n\\001\\0\\0\\0\\001\\0\\0\\0abc' > \"$out\"\necho done\n";

// How many lines the fake renderers wrote to `log`: one a start.
int starts(const QString &log)
{
    // The scripts echo their line before they read a request, so further pages served by the same
    // process add nothing.
    return int(fx::fileBytes(log).count('\n'));
}

// The pages of the files `sources`, in order, in one PDF at `path`.
bool joinpages(const QString &path, const QStringList &sources)
{
    QPDF joined;
    joined.emptyPDF();
    // The sources stay open until the writer has finished, since qpdf may fetch the data of copied
    // streams from them only then. Pointers are held because a QPDF cannot be copied and must stay
    // put while the vector grows.
    std::vector<std::unique_ptr<QPDF>> inputs;
    for (const QString &source : sources) {
        inputs.push_back(std::make_unique<QPDF>());
        inputs.back()->processFile(QFile::encodeName(source).constData());
        for (auto &page : QPDFPageDocumentHelper(*inputs.back()).getAllPages())
            QPDFPageDocumentHelper(joined).addPage(page, false);
    }
    // QPDFWriter keeps the name's pointer until it has written.
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(joined, name.constData());
    writer.write();
    // A failure in qpdf leaves as an exception, which fails the calling test.
    return true;
}

} // namespace

// Holds a temporary folder for the PDFs and helpers that write and open them. Tests may redirect
// the resources folder, a setting that outlives the single test, so the fixture resets it.
class PdfRenderChildTest : public testing::Test
{
protected:
    // Runs after a failed ASSERT too. Without it a later test would look for its renderer in a
    // folder that was deleted with the test that made it.
    void TearDown() override { setresourcesfolder(QString()); }
    QString path(const QString &name) const { return dir.filePath(name); }
    std::shared_ptr<PdfDocument> boxed(const QString &name, const std::vector<fx::BoxedPage> &pages)
    {
        EXPECT_TRUE(fx::writeBoxedPdf(path(name), pages));
        // A file that cannot be opened gives a null pointer, which the callers assert on.
        return PdfDocument::open(path(name)).valueOr(nullptr);
    }
    // The square covers `side` by `side` points from the page's lower left corner, which is the
    // bottom left of the picture.
    std::shared_ptr<PdfDocument> redcorner(const QString &name, const std::string &mediaBox, int side)
    {
        return boxed(name,
                     {{.mediaBox = mediaBox,
                       .content = "1 0 0 rg 0 0 " + std::to_string(side) + " " + std::to_string(side) + " re f"}});
    }
    QTemporaryDir dir;
};

TEST_F(PdfRenderChildTest, PagesAreDrawnAtTheSizeAskedForThroughTheMediaBox)
{
    struct Case
    {
        const char *name;
        fx::BoxedPage page;
        QSize pixels;
        // Negative coordinates mean that there is no point to sample, as in a picture of one
        // pixel.
        QPoint red;
        QPoint white;
    };
    const std::string square = "1 0 0 rg 0 0 40 40 re f";
    // Sample points follow the scale. At twice the size the 40 point square is 80 pixels wide and
    // fills rows 120 to 199 of 200, so (20, 180) is red. The turned page shows as 100 x 200 points
    // and is drawn at 50 x 300 pixels: half across, one and a half down, which puts a 20 x 60
    // pixel square at the upper left.
    const std::vector<Case> cases{
        {"twice the size", {.mediaBox = "[0 0 200 100]", .content = square}, {400, 200}, {20, 180}, {300, 40}},
        {"fractional media box, half",
         {.mediaBox = "[0 0 200.7 100.2]", .content = square},
         {100, 50},
         {5, 45},
         {75, 10}},
        {"crop box hides the square",
         {.mediaBox = "[0 0 200 100]", .cropBox = "[50 0 200 100]", .content = square},
         {100, 50},
         {5, 45},
         {75, 10}},
        {"turned a quarter, axes apart",
         {.mediaBox = "[0 0 200 100]", .rotate = 90, .content = square},
         {50, 300},
         {5, 5},
         {45, 290}},
        {"one pixel", {.mediaBox = "[0 0 200 100]", .content = square}, {1, 1}, {-1, -1}, {-1, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = boxed(QString::fromUtf8(c.name) + ".pdf", {c.page});
        ASSERT_TRUE(document);
        PdfPageRenderer renderer(document);
        const QSize shown = renderer.shownsize(0).value();
        const auto rendered = renderer.render(0, c.pixels);
        ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
        const Picture &picture = rendered.value();
        ASSERT_EQ(picture.size(), c.pixels);
        EXPECT_EQ(picture.kind(), Picture::Kind::Rgb);
        // The resolution follows from the pixels asked for and the shown size in points, each axis
        // by itself: 400 pixels for 200 points is 72 * 400 / 200 = 144 dpi.
        EXPECT_DOUBLE_EQ(picture.xdpi(), 72.0 * c.pixels.width() / shown.width());
        EXPECT_DOUBLE_EQ(picture.ydpi(), 72.0 * c.pixels.height() / shown.height());
        if (c.red.x() >= 0) {
            EXPECT_TRUE(pc::isred(picture.image(), c.red.x(), c.red.y()));
            EXPECT_TRUE(pc::iswhite(picture.image(), c.white.x(), c.white.y()));
        }
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(PdfRenderChildTest, PixelSizesForAResolutionStayUnderTheCap)
{
    struct Case
    {
        QSize shown;
        double dpi;
        qint64 cap;
        QSize pixels;
    };
    // Sides are points * dpi / 72, truncated: 595 at 100 dpi is 826.4, so 826. Over the cap both
    // sides shrink by the same factor: 14400 x 100 at 288 dpi would be 57600 x 400 = 23040000
    // pixels, 23.04 times the cap, so each side is divided by 4.8, giving 12000 and 83.3, cut to
    // 83. A resolution of zero or infinity gives the size at 72 dpi.
    const std::vector<Case> cases{
        {{612, 792}, 72, kMaxPixels, {612, 792}},
        {{612, 792}, 288, 100'000'000, {2448, 3168}},
        {{595, 842}, 100, kMaxPixels, {826, 1169}},         // truncated
        {{14400, 14400}, 288, 100'000'000, {10000, 10000}}, // the largest page, made smaller, square still
        {{14400, 100}, 288, 1'000'000, {12000, 83}},
        {{1, 1}, 1, kMaxPixels, {1, 1}}, // never empty
        {{612, 792}, 0, kMaxPixels, {612, 792}},
        {{612, 792}, std::numeric_limits<double>::infinity(), kMaxPixels, {612, 792}},
    };
    for (const Case &c : cases) {
        const QSize pixels = pdfpixelsize(c.shown, c.dpi, c.cap);
        EXPECT_EQ(pixels, c.pixels) << c.shown.width() << " x " << c.shown.height() << " at " << c.dpi;
        // Widened before the multiplication, so that the product is not computed in int.
        EXPECT_LE(qint64(pixels.width()) * pixels.height(), c.cap);
    }
}

TEST_F(PdfRenderChildTest, RequestsBeyondThePixelBoundsFailBeforeAnythingRuns)
{
    auto document = redcorner("page.pdf", "[0 0 612 792]", 40);
    ASSERT_TRUE(document);
    setresourcesfolder(dir.path()); // no renderer here: nothing may be started
    PdfPageRenderer renderer(document);
    PdfRenderBounds bounds;
    // 100 x 11 is 1100 pixels, just over this bound.
    bounds.maxPixels = 1000;
    const auto capped = renderer.render(0, QSize(100, 11), bounds);
    ASSERT_FALSE(capped.ok());
    // The text matters: a renderer that was looked for and not found would fail as well, but with
    // "cannot be started".
    EXPECT_TRUE(capped.error().contains(QStringLiteral("too large"))) << capped.error().toStdString();
    // 2^15 x 2^14 is 2^29 pixels, twice the limit that holds without a bound from the caller.
    EXPECT_FALSE(renderer.render(0, QSize(1 << 15, 1 << 14)).ok()) << "beyond 2^28 pixels";
    EXPECT_FALSE(renderer.render(0, QSize(0, 10)).ok());
}

// 14400 points is the largest page side PDF allows: at 72 dpi its bitmap alone takes 830 MB.
TEST_F(PdfRenderChildTest, TheLargestPageDrawnSmallStaysWithinASmallMemoryBound)
{
    auto document = redcorner("huge.pdf", "[0 0 14400 14400]", 720);
    ASSERT_TRUE(document);
    PdfPageRenderer renderer(document);
    PdfRenderBounds bounds;
    bounds.memoryBytes = qint64(256) << 20;

    // One pixel stands for 20 points, so the 720 point square becomes 36 pixels and fills rows 684
    // to 719; (10, 710) lies inside it.
    const auto small = renderer.render(0, QSize(720, 720), bounds); // 5 %
    ASSERT_TRUE(small.ok()) << small.error().toStdString();
    EXPECT_TRUE(pc::isred(small.value().image(), 10, 710));
    EXPECT_TRUE(pc::iswhite(small.value().image(), 400, 400));

    // Drawn whole under the same bound it fails, and says so, rather than coming out blank.
    const auto whole = renderer.render(0, QSize(14400, 14400), bounds);
    // 14400 x 14400 is 207360000 pixels, still under 2^28, so the pixel limit lets the request
    // pass and the memory bound has to stop it.
    EXPECT_FALSE(whole.ok());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// An image that claims a filter its data is not in: poppler's JBIG2 decoder takes the JPEG
// bytes for huge bitmaps and, unbounded, grows past many gigabytes.
TEST_F(PdfRenderChildTest, AMislabelledImageFailsThePageWithinItsBounds)
{
    const auto write = [&](const QString &name, const char *filter, int bits) {
        EXPECT_TRUE(fx::writeJpegImagePdf(path(name), filter, bits));
        return PdfDocument::open(path(name)).valueOr(nullptr);
    };
    auto hostile = write("hostile.pdf", "/JBIG2Decode", 1);
    ASSERT_TRUE(hostile);
    const auto rendered = PdfPageRenderer(hostile).render(0);
    ASSERT_FALSE(rendered.ok());
    // The text tells the memory bound from the time limit, which would also end a runaway decoder.
    EXPECT_TRUE(rendered.error().contains(QStringLiteral("memory bound"))) << rendered.error().toStdString();

    // The same image labelled right renders, in the same process.
    auto honest = write("honest.pdf", "/DCTDecode", 8);
    ASSERT_TRUE(honest);
    const auto good = PdfPageRenderer(honest).render(0, QSize(306, 396));
    ASSERT_TRUE(good.ok()) << good.error().toStdString();
    EXPECT_EQ(good.value().size(), QSize(306, 396));
    // The sampled point is close to the middle of the 306 x 396 picture.
    EXPECT_FALSE(pc::iswhite(good.value().image(), 150, 200)) << "the photo shows";
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(PdfRenderChildTest, AMissingCrashingHangingOrLyingRendererFailsThePageCleanly)
{
    struct Case
    {
        const char *name;
        const char *script; // empty: no renderer at all
        const char *says;   // in the error text
    };
    // The output file follows "--output" in the renderer's arguments.
    const char *output = "while [ \"$1\" != --output ]; do shift; done; out=$2\n";
    // Each script exercises another way to fail, and the text must name that way. The 1 x 1
    // picture is well formed but 200 x 100 was asked for. The flood has no line end, so the reader
    // must give up without waiting for one. `exec` lets sleep or tr take the shell's place, so
    // ending the child ends them too and leaves no orphan running.
    const std::vector<Case> cases{
        {"missing", "", "cannot be started"},
        {"crashes", "kill -SEGV $$\n", "stopped"},
        {"hangs", "exec sleep 60\n", "longer than"},
        {"writes garbage", "printf 'not a picture' > \"$out\"\n", "no usable picture"},
        {"writes a picture of another size", "printf 'SRPAGE1\\n\\001\\0\\0\\0\\001\\0\\0\\0abc' > \"$out\"\n",
         "no usable picture"},
        {"cannot open the file", "exit 2\n", "cannot be read"},
        {"cannot write its picture", "exit 4\n", "cannot be kept"},
        {"answers what it was not asked", "echo nonsense; exec sleep 60\n", "not asked"},
        {"floods stdout without a line end", "exec tr '\\0' x < /dev/zero\n", "not asked"},
    };
    auto document = redcorner("page.pdf", "[0 0 200 100]", 40);
    ASSERT_TRUE(document);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so that the script of the case before cannot be picked up;
        // for the "missing" case it stays empty.
        QTemporaryDir resources;
        if (*c.script) {
            QFile tool(resources.filePath("pagerender"));
            ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
            tool.write(QByteArray("#!/bin/sh\n") + output + c.script);
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        setresourcesfolder(resources.path());
        PdfPageRenderer renderer(document);
        PdfRenderBounds bounds;
        // Far shorter than the 60 seconds the hanging scripts sleep, so the limit and not the
        // script ends the wait.
        bounds.timeLimitMs = 500;
        const auto rendered = renderer.render(0, QSize(200, 100), bounds);
        ASSERT_FALSE(rendered.ok());
        EXPECT_TRUE(rendered.error().contains(QString::fromUtf8(c.says))) << rendered.error().toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    }
}

TEST_F(PdfRenderChildTest, TheRendererRefusesArgumentsItCannotUseAndBoundsItself)
{
    auto document = redcorner("huge.pdf", "[0 0 14400 14400]", 720);
    ASSERT_TRUE(document);
    TempFile picture;
    ASSERT_TRUE(picture.ok());
    // Starts the program directly, without PdfPageRenderer, so that its own exit codes can be
    // compared.
    const auto run = [&](const QStringList &arguments) {
        ChildOptions options;
        options.discardOutput = true;
        return runchild(pagerenderprogram(), arguments, options).exitCode;
    };
    // Resolution and size are given twice, once for each axis. They must agree with the page:
    // 14400 points at 3.6 dpi are 14400 * 3.6 / 72 = 720 pixels.
    const auto args = [&](const QString &page, const QString &size, const QString &resolution) {
        return QStringList{"--page",       page,           "--pages",  "1",
                           "--resolution", resolution,     resolution, "--size",
                           size,           size,           "--memory", QString::number(qint64(256) << 20),
                           "--output",     picture.path(), "--",       path("huge.pdf")};
    };
    EXPECT_EQ(run(args("0", "720", "3.6")), pagerender::Done);
    // Started without our limit, it sets its own: the whole page does not fit in 256 MB.
    EXPECT_EQ(run(args("0", "14400", "72")), pagerender::Unrendered);

    // The document has one page, so index 1 is past its end. 4294967297 is 2^32 + 1 and would pass
    // for 1 if it were cut to 32 bits. mid(0, 12) keeps the arguments up to the memory bound and
    // drops the output and the document.
    for (const QStringList &bad :
         {args("1", "720", "3.6"), args("-1", "720", "3.6"), args("0", "0", "3.6"), args("0", "16385", "3.6"),
          args("0", "720", "0"), args("0", "720", "nan"), args("0", "720", "inf"), args("0", "4294967297", "3.6"),
          args("0", "720", "3.6") << "second.pdf", args("0", "720", "3.6").mid(0, 12)})
        EXPECT_EQ(run(bad), pagerender::Usage) << bad.join(' ').toStdString();

    // Serving, it takes its requests from stdin, each naming its document in hexadecimal, so the
    // PDF must be a file; a bad line, or a document it cannot open, ends it.
    const auto serve = [&](const QByteArray &lines, const QStringList &extra = {}) {
        // All request lines are handed over as standard input at once; where it ends, the renderer
        // has no more to serve.
        ChildOptions options;
        options.discardOutput = true;
        options.standardInput = lines;
        return runchild(
                   pagerenderprogram(),
                   QStringList{"--serve", "--memory", QString::number(qint64(256) << 20), "--output", picture.path()} +
                       extra,
                   options)
            .exitCode;
    };
    // In hexadecimal a name has no spaces or line ends of its own, so it cannot break the
    // request's fields or its line.
    const auto hex = [](const QString &name) { return QFile::encodeName(name).toHex(); };
    const QByteArray huge = hex(path("huge.pdf"));
    // Fields in order: page index, the two resolutions, width, height, the document's page count
    // and its name.
    const QByteArray page = "0 3.6 3.6 720 720 1 " + huge + "\n";
    EXPECT_EQ(serve(page + page), pagerender::Done);
    // From here on a good request comes first, so the exit code shows how a renderer that is
    // already serving takes the bad one.
    EXPECT_EQ(serve(page + "1 3.6 3.6 720 720 1 " + huge + "\n"), pagerender::Usage) << "no such page";
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 " + huge + "\n"), pagerender::Usage) << "no page count";
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 1 " + huge), pagerender::Usage) << "no line end";
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 1 " + huge.chopped(1) + "\n"), pagerender::Usage) << "half a byte";
    // The length stays even here, so the digits themselves must be checked; the case before has an
    // odd number of them.
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 1 " + huge.chopped(2) + "zz\n"), pagerender::Usage) << "not hex";
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 1 " + hex("-") + "\n"), pagerender::Usage) << "stdin";
    // The line is well formed but disagrees with the file, which has one page, hence Unreadable
    // and not Usage.
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 2 " + huge + "\n"), pagerender::Unreadable) << "another page count";
    EXPECT_EQ(serve(page + "0 3.6 3.6 720 720 1 " + hex(path("none.pdf")) + "\n"), pagerender::Unreadable);
    // In serving mode documents and page counts come with the requests, so both are refused as
    // arguments.
    EXPECT_EQ(serve(page, {"--", path("huge.pdf")}), pagerender::Usage) << "a document on the command line";
    EXPECT_EQ(serve(page, {"--pages", "1"}), pagerender::Usage);
}

TEST_F(PdfRenderChildTest, ARowOfPagesSharesOneRendererAndAFailingPageCostsThatPageOnly)
{
    const fx::CountedRenderer counted;
    ASSERT_TRUE(counted.ready());

    ASSERT_TRUE(redcorner("good.pdf", "[0 0 200 100]", 40));
    ASSERT_TRUE(fx::writeJpegImagePdf(path("hostile.pdf"), "/JBIG2Decode", 1));
    // The failing page stands in the middle, at index 2, so that pages before and after it show
    // what it costs them.
    ASSERT_TRUE(joinpages(path("row.pdf"), {path("good.pdf"), path("good.pdf"), path("hostile.pdf"), path("good.pdf"),
                                            path("good.pdf")}));
    auto document = PdfDocument::open(path("row.pdf")).valueOr(nullptr);
    ASSERT_TRUE(document);
    {
        // The renderer lives in this block only, so it is gone before the temporary folder is
        // checked below.
        PdfPageRenderer renderer(document);
        for (int index : {0, 1}) {
            const auto rendered = renderer.render(index, QSize(200, 100));
            ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
            EXPECT_TRUE(pc::isred(rendered.value().image(), 20, 80));
            EXPECT_TRUE(pc::iswhite(rendered.value().image(), 150, 20));
        }
        EXPECT_EQ(counted.starts(), 1) << "the first two pages share one renderer";

        // It breaks its memory bound in the running renderer, then once more in a fresh one.
        const auto hostile = renderer.render(2, QSize(200, 100));
        ASSERT_FALSE(hostile.ok());
        EXPECT_TRUE(hostile.error().contains(QStringLiteral("memory bound"))) << hostile.error().toStdString();
        EXPECT_EQ(counted.starts(), 2);

        for (int index : {3, 4}) {
            const auto rendered = renderer.render(index, QSize(200, 100));
            ASSERT_TRUE(rendered.ok()) << rendered.error().toStdString();
            EXPECT_TRUE(pc::isred(rendered.value().image(), 20, 80));
        }
        // Start 1 served pages 0 and 1 and broke on page 2, start 2 broke on it again, and start 3
        // serves pages 3 and 4.
        EXPECT_EQ(counted.starts(), 3) << "the pages after it share a new renderer";
    }
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// A worker's session: documents one after another in one renderer. The document's name goes
// over the pipe whole, a line end, quotes and a leading dash in it too.
TEST_F(PdfRenderChildTest, DocumentsShareOneRendererAndAFailingPageCostsTheNextDocumentNothing)
{
    const fx::CountedRenderer counted;
    ASSERT_TRUE(counted.ready());
    ASSERT_TRUE(redcorner("good.pdf", "[0 0 200 100]", 40));
    ASSERT_TRUE(fx::writeJpegImagePdf(path("hostile.pdf"), "/JBIG2Decode", 1));
    // Also a command substitution and a letter outside ASCII, which a shell or a wrong encoding
    // would change.
    const QString odd = QString::fromUtf8("-odd\nname 'ü' \"$(x)\".pdf");
    ASSERT_TRUE(joinpages(path("first.pdf"), {path("good.pdf"), path("hostile.pdf"), path("good.pdf")}));
    ASSERT_TRUE(joinpages(path(odd), {path("good.pdf"), path("good.pdf")}));
    auto first = PdfDocument::open(path("first.pdf")).valueOr(nullptr);
    auto second = PdfDocument::open(path(odd)).valueOr(nullptr);
    ASSERT_TRUE(first && second);

    // Declared before the renderers that point to it, so it is destroyed after them.
    PdfRenderSession session;
    PdfRenderBounds bounds;
    bounds.memoryBytes = qint64(256) << 20; // the hostile page reaches it soon
    PdfPageRenderer one(first, &session);
    PdfPageRenderer two(second, &session);
    struct Step
    {
        PdfPageRenderer *renderer;
        int index;
        bool ok;
        // Counted from the beginning of the test, so each step builds on the ones before it.
        int starts; // after it
    };
    const std::vector<Step> steps{
        {&one, 0, true, 1}, {&two, 0, true, 1},  // the second document in the same renderer
        {&one, 0, true, 1}, {&one, 1, false, 2}, // fails in the running renderer, then once more in a fresh one
        {&two, 1, true, 3},                      // a fresh renderer for the page after the failure
        {&one, 2, true, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(std::string(step.renderer == &one ? "first" : "second") + " page " + std::to_string(step.index));
        const auto rendered = step.renderer->render(step.index, QSize(200, 100), bounds);
        // An ASSERT, because after an unexpected outcome the start counts of the later steps would
        // mean nothing.
        ASSERT_EQ(rendered.ok(), step.ok) << rendered.error().toStdString();
        if (step.ok) {
            EXPECT_TRUE(pc::isred(rendered.value().image(), 20, 80));
            EXPECT_TRUE(pc::iswhite(rendered.value().image(), 150, 20));
        }
        EXPECT_EQ(counted.starts(), step.starts);
    }
}

// A renderer that has served one document and hangs on the next: the stop request ends it at
// once all the same.
TEST_F(PdfRenderChildTest, TheStopRequestEndsARendererServingItsSecondDocumentAtOnce)
{
    QTemporaryDir resources;
    const QString log = resources.filePath("starts");
    const QString started = resources.filePath("started");
    // The script answers its first request, and creates `started` only after it has read a second
    // one. The stop request therefore meets a renderer that is busy with its second document.
    fakerenderer(resources.path(), "echo started >> '" + QFile::encodeName(log) + "'\n" + kFindOutput + "read line\n" +
                                       kDrawOnePixel + "read line\ntouch '" + QFile::encodeName(started) +
                                       "'\nexec sleep 600\n");
    setresourcesfolder(resources.path());
    // One point by one point, to match the only picture the script can draw.
    auto first = boxed("first.pdf", {{.mediaBox = "[0 0 1 1]"}});
    auto second = boxed("second.pdf", {{.mediaBox = "[0 0 1 1]"}});
    ASSERT_TRUE(first && second);
    PdfRenderSession session;
    // This renderer is a temporary and gone after the statement; the process stays with the
    // session, ready for the second document.
    ASSERT_TRUE(PdfPageRenderer(first, &session).render(0, QSize(1, 1)).ok());
    PdfPageRenderer renderer(second, &session);
    // A placeholder for the lambda to assign to. As it is a failure with an empty text, the check
    // for "stopped" below cannot pass on it.
    Result<Picture> rendered = Result<Picture>::failure(QString());
    const qint64 elapsed = fx::stoponcestarted(started, [&] { rendered = renderer.render(0, QSize(1, 1)); });
    EXPECT_LT(elapsed, 10000) << "long before the page's time limit";
    ASSERT_FALSE(rendered.ok());
    EXPECT_TRUE(rendered.error().contains(QStringLiteral("stopped"))) << rendered.error().toStdString();
    // One start shows both that the second document used the running process and that the stopped
    // page was not tried again.
    EXPECT_EQ(starts(log), 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

// A renderer that draws the first page and says it drew the second without drawing it: the
// picture file the first page left must not pass for the second, in the running renderer or
// in the fresh one it is tried in again.
TEST_F(PdfRenderChildTest, ARendererThatSaysItDrewAPageItDidNotDrawFailsThatPage)
{
    QTemporaryDir resources;
    // A request line starts with the page index and a space, so the pattern '1 '* picks the second
    // page. For that page the script answers "done" and leaves the output file alone.
    fakerenderer(resources.path(), kFindOutput +
                                       "while read line; do\n"
                                       "  case $line in '1 '*) echo done; continue;; esac\n" +
                                       kDrawOnePixel + "done\n");
    setresourcesfolder(resources.path());
    auto document = boxed("two.pdf", {{.mediaBox = "[0 0 1 1]"}, {.mediaBox = "[0 0 1 1]"}});
    ASSERT_TRUE(document);
    PdfPageRenderer renderer(document);
    ASSERT_TRUE(renderer.render(0, QSize(1, 1)).ok());
    const auto lied = renderer.render(1, QSize(1, 1));
    ASSERT_FALSE(lied.ok());
    EXPECT_TRUE(lied.error().contains(QStringLiteral("no usable picture"))) << lied.error().toStdString();
}

// A renderer that draws one-pixel pages and hangs on the second page of the document.
TEST_F(PdfRenderChildTest, APageThatHangsTheRendererFailsAloneAndTheNextPageGetsAFreshOne)
{
    QTemporaryDir resources;
    const QString log = resources.filePath("starts");
    // On page index 1 the shell becomes sleep and answers no more; the other pages are drawn in
    // the loop, so one process can serve several.
    fakerenderer(resources.path(), "echo started >> '" + QFile::encodeName(log) + "'\n" + kFindOutput +
                                       "while read line; do\n"
                                       "  case $line in '1 '*) exec sleep 60;; esac\n" +
                                       kDrawOnePixel + "done\n");
    setresourcesfolder(resources.path());
    auto document = boxed(
        "row.pdf",
        {{.mediaBox = "[0 0 1 1]"}, {.mediaBox = "[0 0 1 1]"}, {.mediaBox = "[0 0 1 1]"}, {.mediaBox = "[0 0 1 1]"}});
    ASSERT_TRUE(document);
    PdfPageRenderer renderer(document);
    PdfRenderBounds bounds;
    bounds.timeLimitMs = 500;
    std::vector<bool> ok;
    for (int index = 0; index < 4; ++index) {
        const auto rendered = renderer.render(index, QSize(1, 1), bounds);
        ok.push_back(rendered.ok());
        if (index == 1) {
            EXPECT_TRUE(rendered.error().contains(QStringLiteral("longer than"))) << rendered.error().toStdString();
        }
    }
    // The parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    EXPECT_EQ(ok, (std::vector<bool>{true, false, true, true}));
    // The first process serves page 0 and hangs on page 1; the second serves pages 2 and 3.
    // Another try of page 1 would have made it three.
    EXPECT_EQ(starts(log), 2) << "the hang is not tried again; the pages after it share one renderer";
}

TEST_F(PdfRenderChildTest, TheStopRequestEndsARendererThatServesARowAtOnce)
{
    QTemporaryDir resources;
    const QString started = resources.filePath("started");
    // `started` is created before any request is read, so the stop comes while the first page is
    // still being waited for.
    fakerenderer(resources.path(), "touch '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
    setresourcesfolder(resources.path());
    auto document = redcorner("page.pdf", "[0 0 200 100]", 40);
    ASSERT_TRUE(document);
    PdfPageRenderer renderer(document);
    Result<Picture> rendered = Result<Picture>::failure(QString());
    const qint64 elapsed = fx::stoponcestarted(started, [&] { rendered = renderer.render(0, QSize(200, 100)); });
    // The script would sleep for 600 seconds, so a short time shows that the wait was cut off by
    // the stop request.
    EXPECT_LT(elapsed, 10000) << "long before the page's time limit";
    ASSERT_FALSE(rendered.ok());
    EXPECT_TRUE(rendered.error().contains(QStringLiteral("stopped"))) << rendered.error().toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}
