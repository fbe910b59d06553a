#include "pdfrender.h"

#include "platform/pdfdocument.h"
#include "platform/qpdfsupport.h"

#include <QPainter>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <poppler/qt6/poppler-qt6.h>

#include <climits>
#include <cmath>
#include <mutex>
#include <optional>

namespace sorrelin {

namespace {

// poppler prints its complaints about damaged files to stderr; the caller sees a failed
// render instead. One handler for the whole process, the same for every thread.
void quietpoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
}

// Sorts the corners, since a PDF rectangle may name any two opposite ones: [612 792 0 0] becomes 0
// 0 612 792. The callers can then subtract and compare sides without checking their order.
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
    // Must come before the casts: a double beyond the range of qint64 has no defined conversion,
    // and two finite corners can still lie an infinite width apart.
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
    // The remainder keeps the sign of a negative turn, so 4 is added and the remainder taken
    // again: -90 gives -1, then 3; 450 gives 5, then 1.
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
    // A box that cannot be used counts as not covering, which sends the page to renderalone, where
    // the crop box is replaced or removed.
    if (!media || !crop)
        return false;
    return crop->llx <= media->llx && crop->lly <= media->lly && crop->urx >= media->urx && crop->ury >= media->ury;
}

void setuprendering(Poppler::Document &document)
{
    document.setRenderBackend(Poppler::Document::SplashBackend);
    document.setPaperColor(Qt::white);
    document.setRenderHint(Poppler::Document::Antialiasing, true);
    document.setRenderHint(Poppler::Document::TextAntialiasing, true);
}

// poppler's page bitmap is the crop box rounded up; the slice asked for is the truncated
// media box, so a missing edge row can only be white paper.
Result<Picture> topicture(const QImage &rendered, QSize size)
{
    if (rendered.isNull())
        return Result<Picture>::failure(QStringLiteral("The page cannot be rendered"));
    QImage image = rendered;
    if (image.size() != size) {
        QImage whole(size, QImage::Format_RGB32);
        whole.fill(Qt::white);
        QPainter painter(&whole);
        painter.drawImage(0, 0, rendered);
        painter.end();
        image = whole;
    } else if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_ARGB32_Premultiplied) {
        // Rendered on opaque white paper: the alpha channel carries nothing.
        image.reinterpretAsFormat(QImage::Format_RGB32);
    }
    Picture picture = Picture::fromImage(image, 72, 72);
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
        if (!(width >= 1) || !(height >= 1) || width > INT_MAX || height > INT_MAX)
            return QSize(612, 792);
        // The range check above keeps these casts defined; 595.28 x 841.89 points measure 595 x
        // 841.
        return QSize(int(width), int(height));
    } catch (const std::exception &) {
        return QSize(612, 792);
    }
}

PdfPageRenderer::PdfPageRenderer(std::shared_ptr<PdfDocument> document) : m_document(std::move(document))
{
    quietpoppler();
}

PdfPageRenderer::~PdfPageRenderer() = default;

Result<Picture> PdfPageRenderer::render(int index)
{
    if (!m_document)
        return Result<Picture>::failure(QStringLiteral("No document to render"));
    auto page = m_document->page(index);
    if (!page)
        return Result<Picture>::failure(QStringLiteral("The document has no page %1").arg(index + 1));
    try {
        if (!withinrenderlimit(*page))
            return Result<Picture>::failure(QStringLiteral("The page is too large to render"));
        QSize size = pdfpagesize(*page);
        if (quarterturns(*page) % 2 == 1)
            size.transpose();
        if (!withinPixelLimit(size.width(), size.height()))
            return Result<Picture>::failure(QStringLiteral("The page is too large to render"));

        if (cropcoversmedia(*page)) {
            auto direct = renderdirect(index, size);
            if (direct.ok() || m_poppler)
                return direct;
        }
        // A page cropped smaller than its media box, or a file poppler cannot open itself.
        return renderalone(*page, size);
    } catch (const std::exception &e) {
        return Result<Picture>::failure(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

Result<Picture> PdfPageRenderer::renderdirect(int index, QSize size)
{
    if (!m_popplerTried) {
        m_popplerTried = true;
        auto document = Poppler::Document::load(m_document->path());
        // A file that needs the password qpdf was given, or one poppler reads differently.
        if (document && !document->isLocked() && document->numPages() == m_document->pageCount()) {
            setuprendering(*document);
            m_poppler = std::move(document);
        }
    }
    if (!m_poppler)
        return Result<Picture>::failure(QStringLiteral("poppler cannot open the document"));
    std::unique_ptr<Poppler::Page> page = m_poppler->page(index);
    if (!page)
        return Result<Picture>::failure(QStringLiteral("The page cannot be read"));
    return topicture(page->renderToImage(72.0, 72.0, 0, 0, size.width(), size.height()), size);
}

// The page alone in a small document of its own whose crop box is its media box, handed to
// poppler in memory: decrypted by qpdf, and the source document is left untouched.
Result<Picture> PdfPageRenderer::renderalone(const QPDFPageObjectHelper &source, QSize size)
{
    auto single = qpdfsupport::quietqpdf();
    single->emptyPDF();
    QPDFPageDocumentHelper(*single).addPage(source, false);
    QPDFPageObjectHelper page = single->getAllPages().at(0);
    QPDFObjectHandle media = page.getAttribute("/MediaBox", false);
    if (media.isRectangle())
        page.getObjectHandle().replaceKey("/CropBox", media.shallowCopy());
    else
        page.getObjectHandle().removeKey("/CropBox");

    QPDFWriter writer(*single);
    writer.setOutputMemory();
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    const QByteArray data(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));

    auto document = Poppler::Document::loadFromData(data);
    if (!document || document->isLocked() || document->numPages() != 1)
        return Result<Picture>::failure(QStringLiteral("The page cannot be read"));
    setuprendering(*document);
    std::unique_ptr<Poppler::Page> rendered = document->page(0);
    if (!rendered)
        return Result<Picture>::failure(QStringLiteral("The page cannot be read"));
    return topicture(rendered->renderToImage(72.0, 72.0, 0, 0, size.width(), size.height()), size);
}

} // namespace sorrelin
