/*
 * Draws one PDF page as an RGB32 picture and reports trouble as a PageRender outcome, including
 * any std::exception thrown on the way. The index is checked first, then the page is measured and
 * its pixel size fixed, and only then is it drawn and converted. The cancel flag is polled before
 * and after drawing, and through the stop scope in between.
 */
#include "preview/pagerender.h"

#include "pdf/pdfdocument.h"
#include "pdf/pdfrender.h"
#include "system/childprocess.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sorrelin {

namespace {

PageRender failed(const QString &error, PageRender::Outcome outcome = PageRender::Outcome::Failed)
{
    PageRender r;
    r.outcome = outcome;
    r.error = error;
    return r;
}

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

} // namespace

// The smallest of the dpi scale and the two fit ratios wins, which keeps the proportions. A page
// of 612 by 792 points at 144 dpi with a fit of 306 by 1000 has scales 2, 0.5 and about 1.26, so
// it becomes 306 by 396.
QSize renderedsize(QSizeF points, const RenderLimits &limits)
{
    // Written as negated comparisons so that NaN sides are turned away as well as zero and
    // negative ones.
    if (!(points.width() > 0) || !(points.height() > 0))
        return QSize();
    double scale = std::max(limits.dpi, 1.0) / 72.0;
    if (limits.fit.width() > 0 && limits.fit.height() > 0)
        scale = std::min({scale, limits.fit.width() / points.width(), limits.fit.height() / points.height()});
    const double area = points.width() * points.height() * scale * scale;
    // Area grows with the square of the scale, so a page at four times the cap has its scale
    // halved.
    if (limits.pixelCap > 0 && area > double(limits.pixelCap))
        scale *= std::sqrt(double(limits.pixelCap) / area);
    const int width = std::max(1, int(std::floor(points.width() * scale)));
    const int height = std::max(1, int(std::floor(points.height() * scale)));
    return QSize(width, height);
}

PageRender renderpdfpage(const QString &path, int index, const RenderLimits &limits, const std::atomic<bool> *cancel)
{
    try {
        const Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(path);
        if (!opened.ok())
            return failed(opened.error().isEmpty() ? QStringLiteral("The PDF cannot be opened") : opened.error());
        const auto &document = opened.value();
        // The index counts from 0, but the message counts from 1 as a reader would.
        if (index < 0 || index >= document->pageCount())
            return failed(QStringLiteral("The PDF has no page %1").arg(index + 1), PageRender::Outcome::NoSuchPage);

        // The engine's renderer: the media box as the engine measures it, sides as the page is
        // turned, drawn in a process of its own so that a hostile page cannot hurt the window.
        PdfPageRenderer renderer(document);
        const std::optional<QSize> points = renderer.shownsize(index);
        if (!points)
            return failed(QStringLiteral("Page %1 cannot be read").arg(index + 1));
        const QSize size = renderedsize(QSizeF(*points), limits);
        if (size.isEmpty())
            return failed(QStringLiteral("Page %1 has no size").arg(index + 1));
        if (cancelled(cancel))
            return failed(QStringLiteral("The render was superseded"));
        // A newer choice ends the renderer process at once rather than waiting for its page.
        const ChildStopScope superseded([cancel] { return cancelled(cancel); });
        PdfRenderBounds bounds;
        // The caller's cap can only lower the renderer's own bound, never raise it.
        if (limits.pixelCap > 0)
            bounds.maxPixels = std::min(bounds.maxPixels, limits.pixelCap);
        const Result<Picture> rendered = renderer.render(index, size, bounds);
        // Tested before the result, so that a render stopped halfway is reported as superseded and
        // not with the renderer's error.
        if (cancelled(cancel))
            return failed(QStringLiteral("The render was superseded"));
        if (!rendered.ok())
            return failed(rendered.error());

        QImage image = rendered.value().image().convertToFormat(QImage::Format_RGB32);
        // A failed allocation in the conversion shows up as a null image, not as an exception.
        if (image.isNull())
            return failed(QStringLiteral("Out of memory"));
        PageRender r;
        r.outcome = PageRender::Outcome::Ok;
        r.image = image;
        return r;
    } catch (const std::exception &e) {
        return failed(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace sorrelin
