/*
 * Redraws PDF pages at a new size by turning each page into a form XObject and drawing it through
 * one matrix on a fresh page. For a single page, the media box and rotation are measured first,
 * the matrix is built from them, and the page is copied into a document of its own, where all
 * changes are made. For a whole file, the pages go through this one after another into a single
 * output, which is written last. Problems with a page travel as PageError and become a failed
 * Status naming the page.
 */
#include "pdftools/pdftools.h"

#include "pdf/pdfdocument.h"
#include "pdf/pdfoutputdocument.h"
#include "pdf/qpdfsupport.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QUtil.hh>

#include <climits>
#include <cmath>

namespace sorrelin::qpdfencryptor {

namespace {

// The box stays in the page's unrotated coordinates, while width and height are already swapped
// for a quarter turn. A box of 612 x 792 with a rotation of 90 has width 792 and height 612.
struct Placement
{
    QPDFObjectHandle::Rectangle box; // the source media box
    double width = 0;                // the page as shown (after /Rotate), in points
    double height = 0;
    int rotate = 0; // 0, 90, 180 or 270
};

Placement placement(QPDFPageObjectHelper &page)
{
    QPDFObjectHandle mediaBox = page.getMediaBox(false);
    if (!mediaBox.isRectangle())
        throw PageError("The page has no media box");
    Placement p;
    p.box = mediaBox.getArrayAsRectangle();
    const double w = std::fabs(p.box.urx - p.box.llx);
    const double h = std::fabs(p.box.ury - p.box.lly);
    // The corners of a PDF rectangle may come in any order; drawmatrix relies on llx and lly being
    // the smaller values.
    p.box = {std::min(p.box.llx, p.box.urx), std::min(p.box.lly, p.box.ury), std::max(p.box.llx, p.box.urx),
             std::max(p.box.lly, p.box.ury)};
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    // Brings negative and large angles into 0..359: -90 becomes 270 and 450 becomes 90.
    if (rotate.isInteger())
        p.rotate = int(((rotate.getIntValue() % 360) + 360) % 360);
    if (p.rotate % 90 != 0)
        p.rotate = 0; // an invalid angle is ignored, as viewers do
    const bool turned = p.rotate == 90 || p.rotate == 270;
    p.width = turned ? h : w;
    p.height = turned ? w : h;
    return p;
}

// The matrix that shows the media box upright with its lower-left corner at the origin,
// then stretched by sx and sy.
QPDFObjectHandle::Matrix drawmatrix(const Placement &p, double sx, double sy)
{
    const auto &b = p.box;
    // The starting values only move the lower-left corner to the origin; the cases replace them
    // for a turned page. With a rotation of 90 and the box 0 0 612 792, a point (x, y) lands at
    // (y, 612 - x), so the lower-left corner goes to the upper left, a clockwise turn.
    double a = 1, bb = 0, c = 0, d = 1, e = -b.llx, f = -b.lly;
    switch (p.rotate) {
    case 90:
        a = 0;
        bb = -1;
        c = 1;
        d = 0;
        e = -b.lly;
        f = b.urx;
        break;
    case 180:
        a = -1;
        bb = 0;
        c = 0;
        d = -1;
        e = b.urx;
        f = b.ury;
        break;
    case 270:
        a = 0;
        bb = 1;
        c = -1;
        d = 0;
        e = b.ury;
        f = -b.llx;
        break;
    default:
        break;
    }
    // The stretch comes after the turn, along the axes of the page as shown: a, c and e make up
    // the new x and take sx; b, d and f make up the new y and take sy.
    return {a * sx, bb * sy, c * sx, d * sy, e * sx, f * sy};
}

std::shared_ptr<QPDF> newdocument()
{
    auto pdf = qpdfsupport::quietqpdf();
    pdf->emptyPDF();
    return pdf;
}

// Streams copied from another document read it lazily; read them now, so the new document
// needs neither the source document nor its file any more.
void copystreamseagerly(QPDF &pdf)
{
    for (QPDFObjectHandle &object : pdf.getAllObjects()) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dict = object.getDict();
        std::shared_ptr<Buffer> data = object.getRawStreamData();
        // The bytes are still encoded, so the stream needs its own filter and decode parameters
        // back to stay readable.
        object.replaceStreamData(data, dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
    }
}

ResizedPage resize(const QPDFPageObjectHelper &source, int width, int height)
{
    if (width < 0 || height < 0)
        throw PageError("A page cannot have a negative size");
    QPDFPageObjectHelper original = source;
    const Placement p = placement(original);
    // Whole points, truncated: a page narrower or lower than one point cannot be scaled. A box
    // beyond any page size (or not finite) does not fit the integer it is truncated to.
    if (!(p.width <= INT_MAX) || !(p.height <= INT_MAX))
        throw PageError("The page's media box is too large");
    const qint64 ow = qint64(std::trunc(p.width));
    const qint64 oh = qint64(std::trunc(p.height));
    if (ow < 1 || oh < 1)
        throw PageError("The page is smaller than one point");
    // Zero keeps the truncated size. A page 595.28 points wide gets w = 595 and a scale of exactly
    // 1, and the last 0.28 points fall outside the new media box; a width of 1190 gives a scale of
    // 2.
    const qint64 w = width == 0 ? ow : width;
    const qint64 h = height == 0 ? oh : height;
    const double sx = double(w) / double(ow);
    const double sy = double(h) / double(oh);

    std::shared_ptr<QPDF> pdf = newdocument();
    QPDFPageDocumentHelper pages(*pdf);
    // The page is copied into the new document here, so flattening and the later steps change the
    // copy and leave the source page alone.
    pages.addPage(original, false);
    copystreamseagerly(*pdf);
    // Annotations would be lost inside the form XObject: draw their appearances into the page first.
    pages.flattenAnnotations();
    QPDFPageObjectHelper copy = pages.getAllPages().at(0);

    // With false, qpdf leaves the page's rotation out of the form; drawmatrix applies it instead,
    // and it must not be applied twice.
    QPDFObjectHandle form = copy.getFormXObjectForPage(false);
    // qpdf takes the trim box by default, which would clip whatever lies between it and the media
    // box.
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::newFromRectangle(p.box));
    form.getDict().removeKey("/Matrix");

    const QPDFObjectHandle::Matrix m = drawmatrix(p, sx, sy);
    // The numbers are written in plain decimals, since PDF syntax knows no exponents.
    const std::string content = "q " + QUtil::double_to_string(m.a, 8) + " " + QUtil::double_to_string(m.b, 8) + " " +
                                QUtil::double_to_string(m.c, 8) + " " + QUtil::double_to_string(m.d, 8) + " " +
                                QUtil::double_to_string(m.e, 8) + " " + QUtil::double_to_string(m.f, 8) +
                                " cm /Fx0 Do Q\n";
    // The new page carries no /Rotate because its content is already drawn upright.
    QPDFObjectHandle page = pdf->makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 " + std::to_string(w) + " " + std::to_string(h) + "] >>"));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Fx0", form);
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(pdf.get(), content));

    // With the copy gone, the new page is the only one, which is why index 0 finds it below. The
    // form stays in use through the new page's resources.
    pages.removePage(copy);
    pages.addPage(QPDFPageObjectHelper(page), false);
    return ResizedPage{pdf, pages.getAllPages().at(0)};
}

} // namespace

ResizedPage resizepdfpage(const QPDFPageObjectHelper &page, int width, int height)
{
    try {
        return resize(page, width, height);
    } catch (const PageError &) {
        // PageError is itself a std::exception, so this handler must come first, or its message
        // would be wrapped a second time.
        throw;
    } catch (const std::exception &e) {
        throw PageError(std::string("The page cannot be resized: ") + e.what());
    }
}

Status resizepdf(const QString &source, const QString &destination, int width, int height)
{
    Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(source);
    if (!opened.ok())
        return Status::failure(opened.error());
    const std::shared_ptr<PdfDocument> &document = opened.value();
    if (document->pageCount() < 1)
        return Status::failure(QStringLiteral("%1 has no pages").arg(source));

    PdfOutputDocument output;
    for (int i = 0; i < document->pageCount(); ++i) {
        const std::optional<QPDFPageObjectHelper> page = document->page(i);
        if (!page)
            return Status::failure(QStringLiteral("Page %1 of %2 cannot be read").arg(i + 1).arg(source));
        try {
            const ResizedPage resized = resizepdfpage(*page, width, height);
            // The page is only a handle into its own document, so that document is handed over
            // with it; the local result ends with each turn of the loop.
            const Status appended = output.appendPage(resized.page, resized.document);
            if (!appended.ok())
                return appended;
        } catch (const PageError &e) {
            return Status::failure(
                QStringLiteral("Page %1 of %2: %3").arg(i + 1).arg(source, QString::fromUtf8(e.what())));
        }
    }
    // A page that fails returns before this point: if page 3 of 5 cannot be resized, nothing is
    // written.
    return output.write(destination, PdfSecurity(), {source});
}

} // namespace sorrelin::qpdfencryptor
