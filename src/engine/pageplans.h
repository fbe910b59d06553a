#pragma once

#include "engine/runoptions.h"
#include "imaging/picture.h"
#include "system/result.h"

#include <QSize>

#include <optional>

namespace sorrelin {

// A PDF page made from a picture: its size in points and the picture it shows.
struct PicturePagePlan
{
    qint64 widthPoints = 0;
    qint64 heightPoints = 0;
    Picture picture;
};

// An image page for PDF output. The page takes the picture's physical size as it is seen
// upright (pixels x 72 / resolution per axis, the resolution rounded to whole dots per inch,
// the size truncated), scaled by the percentage or replaced by the named page size. The
// picture keeps its own resolution and its stored order: it is used unscaled when the page
// keeps its unscaled size, else resampled to the page's size x resolution / 72 per axis, but
// never to more pixels than it has. An empty page is a failure.
Result<PicturePagePlan> planpicturepage(const Picture &picture, const RunOptions &options);

// An image page for JPG or PNG output, in pixels, the picture turned upright first: scaled by
// the percentage, or the named page size (or the picture's own size for "As Is") times dots
// per inch / 72, else unchanged. A dots-per-inch text that is not a positive whole number
// fails the "Page Size" mode.
Result<Picture> planimagefile(const Picture &picture, const RunOptions &options);

// A PDF input's page file for JPG or PNG output, planned before the page is rendered: its
// pixels and resolution, from the page's size in points (`shown`: one pixel a point at
// 72 dpi). "Percentage" scales that size, "Page Size" sizes it like an image page at the run's
// dots per inch, and no resize keeps it. An empty file or one beyond the pixel limit fails.
struct RenderedFilePlan
{
    QSize pixels;
    double dpi = 72;
};
Result<RenderedFilePlan> planrenderedfile(QSize shown, const RunOptions &options);

// The size a PDF input's page is redrawn at for PDF output: nothing for no resize (the page is
// appended as it stands); "Percentage" scales the page's own size (a side truncated to 0 keeps
// its own size); "Page Size" gives the named size or 0 x 0 (its own size).
std::optional<QSize> planpdfpagesize(QSize ownSize, const RunOptions &options);

// The same for the merge worker's PDF pages, whose percentage is made a factor first
// (v x 0.01), so 410 % of a 100-point side comes out 409, where the split road gives 410.
std::optional<QSize> planmergedpdfpagesize(QSize ownSize, const RunOptions &options);

} // namespace sorrelin
