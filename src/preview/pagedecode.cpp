#include "preview/pagedecode.h"

#include "imaging/jpegcodec.h"
#include "imaging/orientation.h"
#include "imaging/pngcodec.h"
#include "imaging/tiffreader.h"
#include "preview/pagerender.h"
#include "preview/tiffpreview.h"

#include <algorithm>
#include <cmath>

namespace sorrelin {

namespace {

// A pane read keeps no more pixels than this before it is fitted to the pane.
constexpr qint64 kPaneReadCap = 16'000'000;

// A null image becomes an error here, so callers can pass on a conversion or scaling result
// without checking it.
PageDecode picture(QImage image)
{
    PageDecode d;
    if (image.isNull()) {
        d.error = QStringLiteral("The picture cannot be kept");
        return d;
    }
    d.outcome = PageDecode::Outcome::Picture;
    d.image = std::move(image);
    return d;
}

PageDecode failed(const QString &error)
{
    PageDecode d;
    d.error = error;
    return d;
}

PageDecode nopicture()
{
    PageDecode d;
    d.outcome = PageDecode::Outcome::NoPicture;
    return d;
}

// Shrunk (never enlarged) to fit `box`, proportions kept.
QImage fitted(const QImage &image, QSize box)
{
    // An empty box means no limit. A 3000 x 2000 image in a 600 x 600 box becomes 600 x 400.
    if (box.isEmpty() || (image.width() <= box.width() && image.height() <= box.height()))
        return image;
    return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Shrunk so its larger side is at most `side` and it has at most `cap` pixels.
QImage bounded(const QImage &image, int side, qint64 cap)
{
    if (image.isNull())
        return image;
    // Both limits go into one factor, so the image is resampled only once. `side` 0 means no limit
    // on the side.
    double scale = 1;
    if (side > 0)
        scale = std::min(scale, double(side) / std::max(image.width(), image.height()));
    // The area left after the side limit. The root is taken because the factor acts on both axes:
    // 6000 x 4000 with a cap of 16 million has 24 million pixels, giving a factor of about 0.816
    // and a size of about 4898 x 3265.
    const double area = double(image.width()) * image.height() * scale * scale;
    if (area > double(cap))
        scale *= std::sqrt(double(cap) / area);
    if (scale >= 1)
        return image;
    // Rounding down keeps the result within the cap; the minimum of 1 keeps a very long, thin
    // image from losing its short side.
    const QSize size(std::max(1, int(image.width() * scale)), std::max(1, int(image.height() * scale)));
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// What is left to turn of a TIFF's picture once libtiff's RGBA reader, asked for it top row
// first, has read it: that reader undoes the mirrors of 1 to 4 but never swaps rows and columns.
int leftafterrgbareader(int orientation)
{
    switch (orientation) {
    case 5:
    case 7:
        return 5;
    case 6:
    case 8:
        return 7;
    default:
        return 1;
    }
}

PageDecode tiffpage(const PageRequest &request, const std::atomic<bool> *cancel)
{
    TiffReader reader;
    if (!reader.open(request.path) || reader.imageCount() < 1)
        return nopicture();
    const auto first = reader.imageInfo(0);
    if (!first)
        return failed(QStringLiteral("The TIFF's first image cannot be read"));
    // The read plan fits the picture as it is seen into the pane.
    const QSize size = uprightsize(
        QSize(int(std::min<quint32>(first->width, INT_MAX)), int(std::min<quint32>(first->height, INT_MAX))),
        first->orientation);

    int index = 0;
    int step = 1;
    qint64 cap = kPaneReadCap;
    switch (request.road) {
    case PreviewRoad::FirstShowing:
        // A tiled file shows its second image when it has one.
        index = request.tiled && reader.imageCount() > 1 ? 1 : 0;
        step = tiffreadplan(size, request.pane, TiffRoad::FirstShowing).step();
        break;
    case PreviewRoad::Rerender:
        index = int(std::clamp<qint64>(request.page - 1, -1, INT_MAX));
        step = tiffreadplan(size, request.pane, TiffRoad::Rerender).step();
        break;
    case PreviewRoad::FullPage:
        index = int(std::clamp<qint64>(request.page - 1, -1, INT_MAX));
        cap = kFullPagePixelCap;
        break;
    }
    if (index < 0 || index >= reader.imageCount())
        return nopicture();
    auto read = readtiffpreview(reader, index, step, cap, cancel);
    if (!read.ok())
        return failed(read.error());
    const auto info = reader.imageInfo(index);
    const QImage upright = uprightimage(read.value(), leftafterrgbareader(info ? info->orientation : 1));
    return picture(request.road == PreviewRoad::FullPage ? upright : fitted(upright, request.pane));
}

PageDecode pdfpage(const PageRequest &request, const std::atomic<bool> *cancel)
{
    RenderLimits limits;
    limits.dpi = request.pdfdpi;
    // Without a fit box a full page is limited by the requested dpi alone among the limits set
    // here.
    if (request.road != PreviewRoad::FullPage)
        limits.fit = request.pane;
    // The first showing ignores request.page and takes the first page.
    const qint64 index = request.road == PreviewRoad::FirstShowing ? 0 : request.page - 1;
    if (index < 0 || index > INT_MAX)
        return nopicture();
    const PageRender r = renderpdfpage(request.path, int(index), limits, cancel);
    switch (r.outcome) {
    case PageRender::Outcome::Ok:
        return picture(r.image);
    case PageRender::Outcome::NoSuchPage:
        // The first page of a PDF without pages is a failure to decode, quietly; a chosen page
        // that is not there simply renders nothing.
        return request.road == PreviewRoad::FirstShowing ? failed(r.error) : nopicture();
    case PageRender::Outcome::Failed:
        break;
    }
    return failed(r.error);
}

// JPEG and PNG: the first image. The pane keeps a picture whose larger side is twice the
// pane's width, which it shrinks itself when the pane changes.
PageDecode imagepage(const PageRequest &request)
{
    const bool pane = request.road != PreviewRoad::FullPage;
    const int side = pane ? std::max(1, 2 * request.pane.width()) : 0;
    const qint64 cap = pane ? kPaneReadCap : kFullPagePixelCap;
    if (request.format == PreviewFormat::Jpeg) {
        const auto header = jpegheader(request.path);
        if (!header.ok())
            return failed(header.error());
        int longSide = side;
        const double area = double(header.value().size.width()) * header.value().size.height();
        if (area > double(cap)) {
            const int capSide = int(std::max(header.value().size.width(), header.value().size.height()) *
                                    std::sqrt(double(cap) / area));
            longSide = longSide > 0 ? std::min(longSide, capSide) : capSide;
        }
        const auto decoded = longSide > 0 ? decodejpegreduced(request.path, longSide) : decodejpeg(request.path);
        if (!decoded.ok())
            return failed(decoded.error());
        return picture(uprightimage(bounded(decoded.value().image().convertToFormat(QImage::Format_RGB32), side, cap),
                                    decoded.value().orientation()));
    }
    const auto header = pngheader(request.path);
    if (!header.ok())
        return failed(header.error());
    if (double(header.value().size.width()) * header.value().size.height() > double(kFullPagePixelCap))
        return failed(QStringLiteral("The PNG image is too large to show"));
    const auto decoded = decodepng(request.path);
    if (!decoded.ok())
        return failed(decoded.error());
    return picture(bounded(decoded.value().image().convertToFormat(QImage::Format_RGB32), side, cap));
}

} // namespace

PageDecode decodepage(const PageRequest &request, const std::atomic<bool> *cancel)
{
    // Exceptions, such as bad_alloc for a large picture, end here as an error result, so the
    // caller has only the PageDecode to look at.
    try {
        switch (request.format) {
        case PreviewFormat::Tiff:
            return tiffpage(request, cancel);
        case PreviewFormat::Pdf:
            return pdfpage(request, cancel);
        case PreviewFormat::Jpeg:
        case PreviewFormat::Png:
            // The pane's re-render leaves these to the pane, which shrinks what it holds.
            if (request.road == PreviewRoad::Rerender)
                return nopicture();
            return imagepage(request);
        case PreviewFormat::None:
            break;
        }
        return nopicture();
    } catch (const std::exception &e) {
        return failed(QString::fromUtf8(e.what()));
    } catch (...) {
        return failed(QStringLiteral("The page cannot be decoded"));
    }
}

} // namespace sorrelin
