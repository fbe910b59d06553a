#include "pageplans.h"

#include "imaging/orientation.h"

#include <algorithm>
#include <cmath>

namespace sorrelin {

namespace {

qint64 trunc64(double value)
{
    return static_cast<qint64>(std::trunc(value));
}

// A page file's size in pixels and, in "Page Size" mode, its resolution.
struct FileSize
{
    qint64 width = 0;
    qint64 height = 0;
    std::optional<double> dpi;
};

Status usable(const FileSize &size)
{
    if (size.width < 1 || size.height < 1)
        return Status::failure(QStringLiteral("The page comes out %1 x %2 pixels").arg(size.width).arg(size.height));
    if (!withinPixelLimit(size.width, size.height))
        return Status::failure(QStringLiteral("A %1 x %2 pixel page is too large").arg(size.width).arg(size.height));
    return Status::success();
}

Result<Picture> resampled(const Picture &picture, qint64 width, qint64 height)
{
    const Status fits = usable({width, height});
    if (!fits.ok())
        return Result<Picture>::failure(fits);
    if (width == picture.width() && height == picture.height())
        return Result<Picture>::success(picture);
    Picture out = picture.scaled(int(width), int(height));
    if (out.isNull())
        return Result<Picture>::failure(QStringLiteral("The picture cannot be resampled"));
    return Result<Picture>::success(out);
}

double percentfactor(const RunOptions &options)
{
    return options.mresizeto * 0.01;
}

} // namespace

Result<PicturePagePlan> planpicturepage(const Picture &picture, const RunOptions &options)
{
    if (picture.isNull())
        return Result<PicturePagePlan>::failure(QStringLiteral("No picture"));
    // Whole dots per inch, rounded: a metric file's 3780 pixels per metre is 96 dpi, not
    // 96.012 (which would lose a point of its page). A resolution under one dot per inch is no
    // resolution: such a page counts 72 dpi, as a missing one does.
    const auto usable = [](double dpi) { return dpi >= 1 ? std::round(dpi) : 72.0; };
    // Sides count as the picture is seen: one turned a quarter swaps them, with their resolutions.
    const bool swapped = swapssides(picture.orientation());
    const double xdpi = usable(swapped ? picture.ydpi() : picture.xdpi());
    const double ydpi = usable(swapped ? picture.xdpi() : picture.ydpi());
    const QSize seen = uprightsize(picture.size(), picture.orientation());
    const qint64 ow = trunc64(seen.width() * (72.0 / xdpi));
    const qint64 oh = trunc64(seen.height() * (72.0 / ydpi));
    qint64 w = ow, h = oh;
    switch (options.mresizeby) {
    case ResizeMode::Percentage: {
        const double q = percentfactor(options);
        w = trunc64(w * q);
        h = trunc64(h * q);
        break;
    }
    case ResizeMode::PageSize:
        if (const auto named = options.mpagesize) {
            w = named->width();
            h = named->height();
        }
        break;
    case ResizeMode::None:
        break;
    }
    if (w < 1 || h < 1)
        return Result<PicturePagePlan>::failure(QStringLiteral("The page comes out %1 x %2 points").arg(w).arg(h));

    PicturePagePlan plan{w, h, picture};
    if (w != ow || h != oh) {
        // The input's own density at most: a larger page stretches the picture instead of
        // asking for pixels the input does not have.
        const auto pixels = [](qint64 points, double dpi, qint64 own) {
            return std::clamp<qint64>(trunc64(points * dpi / 72.0), 1, own);
        };
        const qint64 pw = pixels(w, xdpi, seen.width()), ph = pixels(h, ydpi, seen.height());
        // Resampled as stored, so the page still turns it upright.
        auto scaled = swapped ? resampled(picture, ph, pw) : resampled(picture, pw, ph);
        if (!scaled.ok())
            return Result<PicturePagePlan>::failure(scaled.error());
        plan.picture = scaled.value();
    }
    return Result<PicturePagePlan>::success(plan);
}

namespace {

// The page file of a page of w x h pixels. "Percentage" scales by the percentage made a factor
// first (image pages) or by v / 100 after the product (rendered PDF pages).
Result<FileSize> filesize(qint64 w, qint64 h, const RunOptions &options, bool factorFirst)
{
    switch (options.mresizeby) {
    case ResizeMode::Percentage: {
        if (factorFirst) {
            const double q = percentfactor(options);
            return Result<FileSize>::success({trunc64(w * q), trunc64(h * q)});
        }
        const double f = options.mresizeto;
        return Result<FileSize>::success({trunc64(w * f / 100.0), trunc64(h * f / 100.0)});
    }
    case ResizeMode::PageSize: {
        const std::optional<qint64> dpi = options.mresolution;
        if (!dpi)
            return Result<FileSize>::failure(
                QStringLiteral("Dots Per Inch \"%1\" is not a positive whole number").arg(options.mdotsperinch));
        const double s = double(*dpi) / 72.0;
        const auto named = options.mpagesize;
        // "As Is" keeps the page's own size, which for JPG and PNG output is its pixel size.
        const double pw = named ? named->width() : double(w);
        const double ph = named ? named->height() : double(h);
        return Result<FileSize>::success({trunc64(pw * s), trunc64(ph * s), double(*dpi)});
    }
    case ResizeMode::None:
        break;
    }
    return Result<FileSize>::success({w, h});
}

} // namespace

Result<Picture> planimagefile(const Picture &stored, const RunOptions &options)
{
    // A page file holds the pixels upright, and is sized as it is seen.
    const Picture picture = stored.upright();
    if (picture.isNull())
        return Result<Picture>::failure(QStringLiteral("No picture"));
    const auto size = filesize(picture.width(), picture.height(), options, true);
    if (!size.ok())
        return Result<Picture>::failure(size.status());
    if (options.mresizeby == ResizeMode::None)
        return Result<Picture>::success(picture);
    auto out = resampled(picture, size.value().width, size.value().height);
    if (!out.ok() || !size.value().dpi)
        return out;
    return Result<Picture>::success(out.value().withResolution(*size.value().dpi, *size.value().dpi));
}

Result<RenderedFilePlan> planrenderedfile(QSize shown, const RunOptions &options)
{
    const auto size = filesize(shown.width(), shown.height(), options, false);
    if (!size.ok())
        return Result<RenderedFilePlan>::failure(size.status());
    const Status fits = usable(size.value());
    if (!fits.ok())
        return Result<RenderedFilePlan>::failure(fits);
    return Result<RenderedFilePlan>::success(
        {QSize(int(size.value().width), int(size.value().height)), size.value().dpi.value_or(72.0)});
}

namespace {

std::optional<QSize> pdfpagesizefor(QSize ownSize, const RunOptions &options, bool factorFirst)
{
    switch (options.mresizeby) {
    case ResizeMode::Percentage: {
        const double f = options.mresizeto;
        const auto side = [&](int own) {
            return int(factorFirst ? trunc64(own * percentfactor(options)) : trunc64(own * f / 100.0));
        };
        return QSize(side(ownSize.width()), side(ownSize.height()));
    }
    case ResizeMode::PageSize:
        return options.mpagesize.value_or(QSize(0, 0));
    case ResizeMode::None:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<QSize> planpdfpagesize(QSize ownSize, const RunOptions &options)
{
    return pdfpagesizefor(ownSize, options, false);
}

std::optional<QSize> planmergedpdfpagesize(QSize ownSize, const RunOptions &options)
{
    return pdfpagesizefor(ownSize, options, true);
}

} // namespace sorrelin
