#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace sorrelin {

// The full-page view's picture is never larger than this.
constexpr qint64 kFullPagePixelCap = 100'000'000;

// How large a rendered page may be: `dpi` at most, no larger than `fit` (when it is not empty)
// and no more than `pixelCap` pixels; the page keeps its proportions.
struct RenderLimits
{
    double dpi = 72;
    QSize fit;
    qint64 pixelCap = kFullPagePixelCap;
};

struct PageRender
{
    enum class Outcome { Ok, NoSuchPage, Failed };
    Outcome outcome = Outcome::Failed;
    QImage image; // RGB32 on white, when Ok
    QString error;

    bool ok() const { return outcome == Outcome::Ok; }
};

// The pixel size of a page `points` large (sides as shown) rendered within `limits`.
QSize renderedsize(QSizeF points, const RenderLimits &limits);

// Renders page `index` (from 0) of the PDF at `path` through its media box, at the size
// `limits` allow; the size is settled before anything is drawn. `cancel`, when set during the
// render, ends it early with a failure. This is the preview's one PDF rasteriser (poppler, in
// its own process, as the engine draws pages).
PageRender renderpdfpage(const QString &path, int index, const RenderLimits &limits,
                         const std::atomic<bool> *cancel = nullptr);

} // namespace sorrelin
