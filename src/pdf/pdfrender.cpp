/*
 * Measures PDF pages through qpdf and renders them through poppler in a child process. A page is
 * first vetted by usablepdfpage, then its media box and rotation give the size in points, and that
 * size with the requested pixels gives the resolution. From there a page takes one of two routes:
 * the shared session opens the file by path, or renderalone hands over a one-page copy built in
 * memory. Which route is open is remembered in m_popplerOpens, so a file the session reports as
 * unreadable is tried that way once.
 */
#include "pdf/pdfrender.h"

#include "pdf/pdfdocument.h"
#include "pdf/pdfpagecheck.h"
#include "pdf/qpdfsupport.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <climits>
#include <cmath>
#include <optional>

namespace sorrelin {

namespace {

// Corners may come in either order, so they are sorted: [612 792 0 0] becomes 0, 0, 612, 792.
// Callers can then subtract without a negative side. An array that is no rectangle, or one with a
// non-finite corner, gives nothing.
std::optional<QPDFObjectHandle::Rectangle> box(QPDFObjectHandle array)
{
    if (!array.isRectangle())
        return std::nullopt;
    const auto r = array.getArrayAsRectangle();
    if (!std::isfinite(r.llx) || !std::isfinite(r.lly) || !std::isfinite(r.urx) || !std::isfinite(r.ury))
        return std::nullopt;
    return QPDFObjectHandle::Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx),
                                       std::max(r.lly, r.ury));
}

std::optional<QPDFObjectHandle::Rectangle> mediabox(QPDFPageObjectHelper &page)
{
    // The false keeps qpdf from copying an inherited or shared value into the page, so measuring
    // leaves the document unchanged.
    return box(page.getAttribute("/MediaBox", false));
}

// Whether the media box, as it stands, renders within the pixel limit at 72 dpi. A box too
// large even to measure must fail its page, not be taken for a Letter page.
bool withinrenderlimit(QPDFPageObjectHelper &page)
{
    const auto media = mediabox(page);
    if (!media)
        return true; // measured as Letter
    const double width = media->urx - media->llx;
    const double height = media->ury - media->lly;
    if (width < 1 || height < 1)
        return true; // measured as Letter too
    // Compared as doubles before the casts below, since casting a double beyond the range of
    // qint64 is undefined. Finite corners can still lie so far apart that their difference is
    // infinite, and this stops that too.
    if (!(width < double(kMaxPixels)) || !(height < double(kMaxPixels)))
        return false;
    return withinPixelLimit(qint64(width), qint64(height));
}

// The page's turn in quarter turns (0 to 3), as readers take /Rotate.
int quarterturns(QPDFPageObjectHelper &page)
{
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger())
        return 0;
    const long long degrees = rotate.getIntValue();
    if (degrees % 90 != 0)
        return 0;
    // C++ keeps the sign in a remainder, hence the added 4: -90 gives -1, then 3, the same as 270;
    // 450 gives 5, then 1.
    return int(((degrees / 90) % 4 + 4) % 4);
}

// Whether poppler, which renders through the crop box, sees the whole media box.
bool cropcoversmedia(QPDFPageObjectHelper &page)
{
    const auto media = mediabox(page);
    QPDFObjectHandle cropArray = page.getAttribute("/CropBox", false);
    if (cropArray.isNull())
        return true;
    const auto crop = box(cropArray);
    // A box that cannot be compared counts as not covering, which sends the page to renderalone,
    // where the crop box is replaced or dropped.
    if (!media || !crop)
        return false;
    return crop->llx <= media->llx && crop->lly <= media->lly && crop->urx >= media->urx && crop->ury >= media->ury;
}

Result<Picture> topicture(const PdfRenderOutcome &outcome, double xdpi, double ydpi)
{
    if (!outcome.ok())
        return Result<Picture>::failure(outcome.error);
    Picture picture = Picture::fromImage(outcome.image, xdpi, ydpi);
    if (picture.isNull())
        return Result<Picture>::failure(QStringLiteral("The rendered page cannot be kept"));
    return Result<Picture>::success(picture);
}

} // namespace

QSize pdfpagesize(const QPDFPageObjectHelper &page)
{
    try {
        QPDFPageObjectHelper helper = page; // the helper's accessors are not const
        const auto media = mediabox(helper);
        if (!media)
            return QSize(612, 792);
        const double width = media->urx - media->llx;
        const double height = media->ury - media->lly;
        // Sides under one point would truncate to 0, and sides past INT_MAX do not fit a QSize;
        // both measure as Letter.
        if (!(width >= 1) || !(height >= 1) || width > INT_MAX || height > INT_MAX)
            return QSize(612, 792);
        return QSize(int(width), int(height));
    } catch (const std::exception &) {
        return QSize(612, 792);
    }
}

QSize pdfpixelsize(QSize shown, double dpi, qint64 maxPixels)
{
    if (!(dpi > 0) || !std::isfinite(dpi))
        dpi = 72;
    // For 612 x 792 points at 150 dpi this gives 1275 x 1650. With a cap of 1,000,000 pixels,
    // shrink is about 0.689, and the result is 879 x 1137, or 999,423 pixels.
    const double width = std::max(1.0, std::trunc(std::max(shown.width(), 1) * dpi / 72.0));
    const double height = std::max(1.0, std::trunc(std::max(shown.height(), 1) * dpi / 72.0));
    const double cap = double(std::max<qint64>(maxPixels, 1));
    const double shrink = width * height > cap ? std::sqrt(cap / (width * height)) : 1.0;
    const auto side = [&](double v) { return int(std::clamp(std::trunc(v * shrink), 1.0, double(INT_MAX))); };
    QSize size(side(width), side(height));
    // Truncation keeps the product within the cap but for rounding at the very edge.
    while (qint64(size.width()) * size.height() > qint64(cap) && (size.width() > 1 || size.height() > 1))
        size = size.width() >= size.height() ? QSize(size.width() - 1, size.height())
                                             : QSize(size.width(), size.height() - 1);
    return size;
}

// m_ownSession is declared before m_session and so is initialised first, which lets m_session
// point into it. A session passed in is only borrowed.
PdfPageRenderer::PdfPageRenderer(std::shared_ptr<PdfDocument> document, PdfRenderSession *session)
    : m_document(std::move(document)), m_ownSession(session ? nullptr : std::make_unique<PdfRenderSession>()),
      m_session(session ? session : m_ownSession.get())
{
}

PdfPageRenderer::~PdfPageRenderer() = default;

std::optional<QSize> PdfPageRenderer::shownsize(int index) const
{
    if (!m_document)
        return std::nullopt;
    auto page = usablepdfpage(*m_document, index);
    if (!page.ok())
        return std::nullopt;
    try {
        QSize size = pdfpagesize(page.value());
        if (quarterturns(page.value()) % 2 == 1)
            size.transpose();
        return size;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

Result<Picture> PdfPageRenderer::render(int index)
{
    const auto size = shownsize(index);
    return render(index, size.value_or(QSize(1, 1)));
}

Result<Picture> PdfPageRenderer::render(int index, QSize pixels, const PdfRenderBounds &bounds)
{
    if (!m_document)
        return Result<Picture>::failure(QStringLiteral("No document to render"));
    auto usable = usablepdfpage(*m_document, index);
    if (!usable.ok())
        return Result<Picture>::failure(usable.status());
    QPDFPageObjectHelper &page = usable.value();
    try {
        // Must come before shownsize, which answers Letter for boxes it cannot express and would
        // hide an oversized page.
        if (!withinrenderlimit(page))
            return Result<Picture>::failure(QStringLiteral("The page is too large to render"));
        const std::optional<QSize> shown = shownsize(index);
        if (!shown)
            return Result<Picture>::failure(QStringLiteral("The page cannot be read"));
        const QSize size = *shown;
        if (!withinPixelLimit(size.width(), size.height()))
            return Result<Picture>::failure(QStringLiteral("The page is too large to render"));
        if (!withinPixelLimit(pixels.width(), pixels.height()) ||
            qint64(pixels.width()) * pixels.height() > bounds.maxPixels)
            return Result<Picture>::failure(
                QStringLiteral("A %1 x %2 pixel page is too large").arg(pixels.width()).arg(pixels.height()));

        PdfRenderJob job;
        job.size = pixels;
        // Each axis has its own resolution: a 612-point width drawn on 1224 pixels is 144 dpi,
        // whatever the height gives.
        job.xdpi = 72.0 * pixels.width() / size.width();
        job.ydpi = 72.0 * pixels.height() / size.height();
        if (cropcoversmedia(page) && m_popplerOpens.value_or(true)) {
            job.path = m_document->path();
            job.index = index;
            job.pageCount = m_document->pageCount();
            const PdfRenderOutcome direct = m_session->render(job, bounds);
            // Only Unreadable falls through to the one-page copy; any other failure is returned as
            // this page's result.
            if (direct.status != PdfRenderOutcome::Status::Unreadable) {
                m_popplerOpens = true;
                return topicture(direct, job.xdpi, job.ydpi);
            }
            m_popplerOpens = false;
        }
        // A page cropped smaller than its media box, or a file poppler cannot open itself.
        return topicture(renderalone(page, job, bounds), job.xdpi, job.ydpi);
    } catch (const std::exception &e) {
        return Result<Picture>::failure(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

// The page alone in a small document of its own whose crop box is its media box, handed to
// the renderer on its stdin: decrypted by qpdf, and the source document is left untouched.
PdfRenderOutcome PdfPageRenderer::renderalone(const QPDFPageObjectHelper &source, PdfRenderJob job,
                                              const PdfRenderBounds &bounds)
{
    auto single = qpdfsupport::quietqpdf();
    single->emptyPDF();
    QPDFPageDocumentHelper(*single).addPage(source, false);
    QPDFPageObjectHelper page = single->getAllPages().at(0);
    QPDFObjectHandle media = page.getAttribute("/MediaBox", false);
    // The copy gives the crop box an array of its own instead of one shared with the media box.
    // With no crop box, PDF readers fall back to the media box.
    if (media.isRectangle())
        page.getObjectHandle().replaceKey("/CropBox", media.shallowCopy());
    else
        page.getObjectHandle().removeKey("/CropBox");

    QPDFWriter writer(*single);
    writer.setOutputMemory();
    // Streams keep their existing filters and are not compressed again, so images and fonts are
    // not decoded just to be passed on.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    // An empty path makes renderinchild feed the data to stdin. The page is now the only one, so
    // index and count change with it, while size and resolution stay those of the job.
    job.path.clear();
    job.data = QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    job.index = 0;
    job.pageCount = 1;
    PdfRenderOutcome outcome = renderinchild(job, bounds);
    // Unreadable asks the caller to try another route, and none is left after this one, so it
    // becomes a plain failure.
    if (outcome.status == PdfRenderOutcome::Status::Unreadable) {
        outcome.status = PdfRenderOutcome::Status::Failed;
        outcome.error = QStringLiteral("The page cannot be read");
    }
    return outcome;
}

} // namespace sorrelin
