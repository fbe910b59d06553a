#include "preview/pagerender.h"

#include "platform/pdfdocument.h"
#include "platform/pdfrender.h"
#include "platform/qpdfsupport.h"

#include <QPainter>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <poppler/qt6/poppler-qt6.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace sorrelin {

namespace {

void quietpoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
}

PageRender failed(const QString &error, PageRender::Outcome outcome = PageRender::Outcome::Failed)
{
    PageRender r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

bool shouldabort(const QVariant &payload)
{
    const auto *cancel = reinterpret_cast<const std::atomic<bool> *>(payload.value<quintptr>());
    return cancel && cancel->load();
}

void setuprendering(Poppler::Document &document)
{
    document.setRenderBackend(Poppler::Document::SplashBackend);
    document.setPaperColor(Qt::white);
    document.setRenderHint(Poppler::Document::Antialiasing, true);
    document.setRenderHint(Poppler::Document::TextAntialiasing, true);
}

// poppler draws the crop box, which it clips to the media box: the same size means the same
// box. A smaller crop box is lifted off by rendering the page alone with its crop box set to
// its media box, in memory, the file left untouched.
std::unique_ptr<Poppler::Document> mediaboxdocument(const QPDFPageObjectHelper &source)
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
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    const QByteArray data(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    return Poppler::Document::loadFromData(data);
}

} // namespace

QSize renderedsize(QSizeF points, const RenderLimits &limits)
{
    if (!(points.width() > 0) || !(points.height() > 0))
        return QSize();
    double scale = std::max(limits.dpi, 1.0) / 72.0;
    if (limits.fit.width() > 0 && limits.fit.height() > 0)
        scale = std::min({scale, limits.fit.width() / points.width(), limits.fit.height() / points.height()});
    const double area = points.width() * points.height() * scale * scale;
    if (limits.pixelCap > 0 && area > double(limits.pixelCap))
        scale *= std::sqrt(double(limits.pixelCap) / area);
    const int width = std::max(1, int(std::floor(points.width() * scale)));
    const int height = std::max(1, int(std::floor(points.height() * scale)));
    return QSize(width, height);
}

PageRender renderpdfpage(const QString &path, int index, const RenderLimits &limits, const std::atomic<bool> *cancel)
{
    quietpoppler();
    try {
        const PdfDocument::OpenResult opened = PdfDocument::open(path);
        if (!opened.ok())
            return failed(opened.message.isEmpty() ? QStringLiteral("The PDF cannot be opened") : opened.message);
        const auto &document = opened.document;
        if (index < 0 || index >= document->pageCount())
            return failed(QStringLiteral("The PDF has no page %1").arg(index + 1), PageRender::Outcome::NoSuchPage);
        const auto page = document->page(index);
        if (!page)
            return failed(QStringLiteral("Page %1 cannot be read").arg(index + 1));

        std::unique_ptr<Poppler::Document> poppler = Poppler::Document::load(path);
        if (!poppler || poppler->isLocked() || poppler->numPages() != document->pageCount())
            return failed(QStringLiteral("The PDF cannot be rendered"));
        std::unique_ptr<Poppler::Page> shown = poppler->page(index);
        if (!shown)
            return failed(QStringLiteral("Page %1 cannot be read").arg(index + 1));

        // The media box as the engine measures it, sides as the page is turned.
        QSizeF points = pdfpagesize(*page);
        const Poppler::Page::Orientation turn = shown->orientation();
        if (turn == Poppler::Page::Landscape || turn == Poppler::Page::Seascape)
            points.transpose();
        const QSizeF crop = shown->pageSizeF();
        if (std::abs(crop.width() - points.width()) >= 1 || std::abs(crop.height() - points.height()) >= 1) {
            poppler = mediaboxdocument(*page);
            if (!poppler || poppler->isLocked() || poppler->numPages() != 1)
                return failed(QStringLiteral("Page %1 cannot be read").arg(index + 1));
            shown = poppler->page(0);
            if (!shown)
                return failed(QStringLiteral("Page %1 cannot be read").arg(index + 1));
        }
        setuprendering(*poppler);

        const QSize size = renderedsize(points, limits);
        if (size.isEmpty())
            return failed(QStringLiteral("Page %1 has no size").arg(index + 1));
        const double dpi = 72.0 * size.width() / points.width();
        const QImage rendered = shown->renderToImage(
            dpi, dpi, 0, 0, size.width(), size.height(), Poppler::Page::Rotate0, nullptr, nullptr, shouldabort,
            QVariant::fromValue(reinterpret_cast<quintptr>(cancel)));
        if (cancel && cancel->load())
            return failed(QStringLiteral("The render was superseded"));
        if (rendered.isNull())
            return failed(QStringLiteral("Page %1 cannot be rendered").arg(index + 1));

        // poppler's bitmap may miss an edge row of the truncated size: that is white paper.
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull())
            return failed(QStringLiteral("Out of memory"));
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(0, 0, rendered);
        painter.end();
        PageRender r;
        r.outcome = PageRender::Outcome::Ok;
        r.image = image;
        return r;
    } catch (const std::exception &e) {
        return failed(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace sorrelin
