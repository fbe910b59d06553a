/*
 * Redraws PDF pages at a new size with resizepdfpage and whole files with resizepdf, then inspects
 * the result both as qpdf objects and through external tools. The source page becomes a form
 * object that a single matrix places on a new page whose box starts at 0,0. Sources are mostly
 * built in memory by pageWithBox, and writeAlone saves one resized page so that the tools can read
 * it. qpdf handles belong to their document, so each test keeps the source document alive while it
 * uses a page from it.
 */
#include "pdf/pdfdocument.h"
#include "pdftools/pdftools.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"

#include <QFile>
#include <QTemporaryDir>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// A one-page document with the given media box (and /Rotate), text "Page 1" in it.
std::shared_ptr<QPDF> pageWithBox(const std::string &box, int rotate = 0, bool annotated = false)
{
    // The box goes into the object text as it stands, so it must be valid PDF syntax. A rotation
    // of 0 leaves /Rotate out altogether. The caller has to hold the returned pointer for as long
    // as it uses pages of the document.
    auto pdf = std::make_shared<QPDF>();
    pdf->emptyPDF();
    QPDFObjectHandle font =
        pdf->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    QPDFObjectHandle page = pdf->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox " + box + (rotate ? " /Rotate " + std::to_string(rotate) : std::string()) + " >>"));
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    resources.getKey("/Font").replaceKey("/F1", font);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), "BT /F1 12 Tf 110 210 Td (Page 1) Tj ET"));
    if (annotated) {
        // The appearance uses the page's own resources, so /F1 resolves in it as well. Its 100 by
        // 20 box has the size of the annotation's /Rect (250 - 150 by 320 - 300), which means it
        // is drawn unscaled.
        QPDFObjectHandle appearance = QPDFObjectHandle::newStream(pdf.get(), "BT /F1 10 Tf 2 2 Td (Sticky note) Tj ET");
        appearance.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        appearance.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        appearance.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 100 20]"));
        appearance.getDict().replaceKey("/Resources", resources);
        QPDFObjectHandle annotation = pdf->makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /FreeText /Rect [150 300 250 320] /F 4 /DA (/F1 10 Tf 0 g) >>"));
        QPDFObjectHandle ap = QPDFObjectHandle::newDictionary();
        ap.replaceKey("/N", appearance);
        annotation.replaceKey("/AP", ap);
        QPDFObjectHandle annots = QPDFObjectHandle::newArray();
        annots.appendItem(annotation);
        page.replaceKey("/Annots", annots);
    }
    // false appends the page at the end; in an empty document that makes it page one.
    QPDFPageDocumentHelper(*pdf).addPage(QPDFPageObjectHelper(page), false);
    return pdf;
}

QPDFPageObjectHelper firstPage(QPDF &pdf)
{
    // at throws for a document without pages. The returned page refers to the document and must
    // not outlive it.
    return QPDFPageDocumentHelper(pdf).getAllPages().at(0);
}

std::vector<double> numbers(QPDFObjectHandle array)
{
    std::vector<double> values;
    for (QPDFObjectHandle &item : array.getArrayAsVector())
        values.push_back(item.getNumericValue());
    return values;
}

// The six numbers of the new page's "cm".
std::vector<double> placementMatrix(QPDFPageObjectHelper page)
{
    // The new page's content has to begin with "q" and the six numbers, since the tokens are read
    // in that order. A token that is not a number stops the reading and leaves the rest at 0,
    // which then shows up as a wrong matrix.
    auto content = page.getObjectHandle().getKey("/Contents").getStreamData();
    std::string text(reinterpret_cast<const char *>(content->getBuffer()), content->getSize());
    std::istringstream in(text);
    std::string q;
    std::vector<double> m(6);
    in >> q >> m[0] >> m[1] >> m[2] >> m[3] >> m[4] >> m[5];
    return m;
}

// Adding a page of another document copies it into the new one. The stream data may still be
// fetched from the page's own document during write, so resized has to stay alive until this
// returns.
QString writeAlone(const qpdfencryptor::ResizedPage &resized, const QString &path)
{
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper(out).addPage(resized.page, false);
    // A named array keeps the bytes behind constData valid for as long as the writer exists.
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(out, name.constData());
    writer.write();
    return path;
}

} // namespace

TEST(PageResize, MediaBoxAndScaleFactorsFromTheTruncatedSourceSize)
{
    // A width or height of 0 keeps that side of the source. Scale factors divide by the truncated
    // source size: 595.5 points count as 595, so going to 612 scales by 612 / 595.
    const struct
    {
        const char *name;
        std::string box;
        int rotate;
        int width, height;
        double boxW, boxH;
        // Expected matrix a b c d e f. For the box [100 200 712 992] the size is 612 by 792, so
        // 306 by 396 scales by 0.5, and the shift is -100 * 0.5 = -50 and -200 * 0.5 = -100. For
        // the quarter turn a point x,y goes to y,612 - x, which brings the corner 612,0 to 0,0 and
        // swaps the sides to 792 by 612.
        std::vector<double> cm;
    } cases[] = {
        {"own size, truncated", "[0 0 595.5 841.9]", 0, 0, 0, 595, 841, {1, 0, 0, 1, 0, 0}},
        {"A4-ish to Letter", "[0 0 595.5 841.9]", 0, 612, 792, 612, 792, {612.0 / 595, 0, 0, 792.0 / 841, 0, 0}},
        {"Letter to A4", "[0 0 612 792]", 0, 595, 842, 595, 842, {595.0 / 612, 0, 0, 842.0 / 792, 0, 0}},
        {"only taller", "[0 0 612 792]", 0, 0, 1008, 612, 1008, {1, 0, 0, 1008.0 / 792, 0, 0}},
        {"origin moved to 0,0", "[100 200 712 992]", 0, 306, 396, 306, 396, {0.5, 0, 0, 0.5, -50, -100}},
        {"turned a quarter", "[0 0 612 792]", 90, 0, 0, 792, 612, {0, -1, 1, 0, 0, 612}},
        {"turned half", "[0 0 612 792]", 180, 0, 0, 612, 792, {-1, 0, 0, -1, 612, 792}},
    };
    for (const auto &c : cases) {
        auto source = pageWithBox(c.box, c.rotate);
        auto resized = qpdfencryptor::resizepdfpage(firstPage(*source), c.width, c.height);
        ASSERT_TRUE(resized.document);
        EXPECT_EQ(numbers(resized.page.getObjectHandle().getKey("/MediaBox")),
                  (std::vector<double>{0, 0, c.boxW, c.boxH}))
            << c.name;
        const auto cm = placementMatrix(resized.page);
        // The numbers were written to the content as decimal text, so they are compared with a
        // tolerance.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(cm[i], c.cm[i], 1e-6) << c.name << " cm[" << i << "]";
        // The form keeps the source box with its fractions and its origin; truncation and shift
        // show in the new media box and the matrix alone.
        QPDFObjectHandle form = resized.page.getObjectHandle().getKey("/Resources").getKey("/XObject").getKey("/Fx0");
        ASSERT_TRUE(form.isStream()) << c.name;
        EXPECT_EQ(numbers(form.getDict().getKey("/BBox")), numbers(QPDFObjectHandle::parse(c.box))) << c.name;
        // The turn is already part of the matrix. A /Rotate left on the page would make a viewer
        // turn it a second time.
        EXPECT_FALSE(resized.page.getObjectHandle().hasKey("/Rotate")) << c.name;
    }
}

TEST(PageResize, PagesBelowOnePointAndNegativeSizesArePageErrors)
{
    // 0.5 and 0.9 truncate to 0, which would leave no size to divide by when the scale is worked
    // out.
    for (const std::string box : {"[0 0 0.5 792]", "[0 0 612 0.9]", "[0 0 0 0]"}) {
        auto source = pageWithBox(box);
        EXPECT_THROW(qpdfencryptor::resizepdfpage(firstPage(*source), 612, 792), qpdfencryptor::PageError) << box;
    }
    auto source = pageWithBox("[0 0 612 792]");
    EXPECT_THROW(qpdfencryptor::resizepdfpage(firstPage(*source), -1, 792), qpdfencryptor::PageError);
    auto noBox = std::make_shared<QPDF>();
    noBox->emptyPDF();
    // A media box that is a string instead of an array gives no size at all and has to end in the
    // same exception type.
    QPDFObjectHandle page = noBox->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox (x) >>"));
    QPDFPageDocumentHelper(*noBox).addPage(QPDFPageObjectHelper(page), false);
    EXPECT_THROW(qpdfencryptor::resizepdfpage(firstPage(*noBox), 612, 792), qpdfencryptor::PageError);
}

TEST(PageResize, ResultOutlivesTheSourceDocumentAndItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writePdf(dir.filePath("in.pdf"), {.pages = 3, .width = 595, .height = 842}));
    // Declared outside the block so that the page is still there after the source document is
    // closed and its file removed. The page must then be written without going back to either.
    std::optional<qpdfencryptor::ResizedPage> resized;
    {
        auto opened = PdfDocument::open(dir.filePath("in.pdf"));
        ASSERT_TRUE(opened.ok());
        // page counts from 0, so this is the page whose text is "Page 2", as checked below.
        resized = qpdfencryptor::resizepdfpage(*opened.value()->page(1), 612, 792);
        EXPECT_EQ(opened.value()->pageCount(), 3); // the caller's document keeps its pages
        ASSERT_TRUE(QFile::remove(dir.filePath("in.pdf")));
    }
    const QString out = writeAlone(*resized, dir.filePath("out.pdf"));
    EXPECT_TRUE(ck::qpdfCheck(out));
    EXPECT_EQ(ck::pageCount(out), 1);
    EXPECT_TRUE(ck::pdfText(out).contains("Page 2"));
    EXPECT_EQ(ck::pageSize(ck::pdfInfo(out)), QSizeF(612, 792));
}

TEST(PageResize, AnnotationAppearancesAreDrawnIntoTheNewPage)
{
    auto source = pageWithBox("[0 0 612 792]", 0, true);
    auto resized = qpdfencryptor::resizepdfpage(firstPage(*source), 306, 396);
    EXPECT_FALSE(resized.page.getObjectHandle().hasKey("/Annots"));
    // Flattening the annotation must not change the caller's page, which may still be used or
    // saved.
    EXPECT_TRUE(firstPage(*source).getObjectHandle().hasKey("/Annots")); // the source keeps its annotation
    QTemporaryDir dir;
    const QString out = writeAlone(resized, dir.filePath("out.pdf"));
    EXPECT_TRUE(ck::qpdfCheck(out));
    // The new page has no /Annots, so the text can only come from its drawn content.
    EXPECT_TRUE(ck::pdfText(out).contains("Sticky note"));
}

TEST(PageResize, WholeFileRedrawsEveryPageInOrder)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("in.pdf");
    {
        // Two pages of different sizes.
        auto pdf = pageWithBox("[0 0 595.5 841.9]");
        // Kept alive until the file is written, because the page added from it may still need its
        // stream data.
        auto second = pageWithBox("[0 0 300 400]");
        QPDFPageDocumentHelper(*pdf).addPage(firstPage(*second), false);
        const QByteArray name = QFile::encodeName(source);
        QPDFWriter writer(*pdf, name.constData());
        writer.write();
    }
    const QString own = dir.filePath("own.pdf");
    // With 0 for both sides each page keeps its own truncated size, 595 by 841 and 300 by 400.
    // With 612 by 792 both pages take that size, whatever their proportions were.
    ASSERT_TRUE(qpdfencryptor::resizepdf(source, own, 0, 0).ok());
    EXPECT_TRUE(ck::qpdfCheck(own));
    const QString letter = dir.filePath("letter.pdf");
    ASSERT_TRUE(qpdfencryptor::resizepdf(source, letter, 612, 792).ok());
    EXPECT_TRUE(ck::qpdfCheck(letter));

    // Pairs each output file with the media boxes expected for its pages, in page order. The
    // different sizes in own.pdf are what proves the order, since both pages carry the same text.
    for (const auto &[path, sizes] :
         {std::pair<QString, std::vector<std::vector<double>>>{own, {{0, 0, 595, 841}, {0, 0, 300, 400}}},
          {letter, {{0, 0, 612, 792}, {0, 0, 612, 792}}}}) {
        auto opened = PdfDocument::open(path);
        ASSERT_TRUE(opened.ok());
        ASSERT_EQ(opened.value()->pageCount(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(numbers(opened.value()->page(i)->getObjectHandle().getKey("/MediaBox")), sizes[i])
                << path.toStdString() << " page " << i + 1;
    }
    // pageWithBox writes "Page 1" on each page it makes, so two pages give two matches.
    EXPECT_EQ(ck::pdfText(letter).count("Page 1"), 2);
    // The exact listing also shows that no temporary file stays behind in the folder.
    EXPECT_EQ(fx::entries(dir.path()), QStringList({"in.pdf", "letter.pdf", "own.pdf"}));
}

TEST(PageResize, WholeFileFailuresLeaveNoFileAndNeverReplaceTheSource)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("in.pdf");
    ASSERT_TRUE(fx::writePdf(source, {.pages = 2}));
    // The bytes are kept because the first case names the source as its own destination, and a
    // refusal must come before anything is written there.
    const QByteArray before = fx::fileBytes(source);
    ASSERT_TRUE(fx::writeBytes(dir.filePath("broken.pdf"), "%PDF-1.4\nnot a pdf"));
    const struct
    {
        const char *name;
        QString source, destination;
        int width;
    } cases[] = {
        {"into itself", source, source, 612},
        {"unreadable source", dir.filePath("broken.pdf"), dir.filePath("out.pdf"), 612},
        {"missing source", dir.filePath("missing.pdf"), dir.filePath("out.pdf"), 612},
        {"negative width", source, dir.filePath("out.pdf"), -5},
        {"missing folder", source, dir.filePath("gone/out.pdf"), 612},
    };
    for (const auto &c : cases) {
        const Status status = qpdfencryptor::resizepdf(c.source, c.destination, c.width, 792);
        EXPECT_FALSE(status.ok()) << c.name;
        EXPECT_FALSE(status.error().isEmpty()) << c.name;
    }
    EXPECT_EQ(fx::fileBytes(source), before);
    // out.pdf was the destination of three failing cases and must not exist, not even in part; the
    // folder "gone" must not have been created either.
    EXPECT_EQ(fx::entries(dir.path()), QStringList({"broken.pdf", "in.pdf"}));
}
