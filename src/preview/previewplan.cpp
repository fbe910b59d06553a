/*
 * Small helpers without state: they tell a file's format from its name, read whole numbers from
 * text and choose how coarsely a TIFF page is sampled.
 */
#include "preview/previewplan.h"

#include <algorithm>
#include <cmath>

namespace sorrelin {

namespace {

bool endswith(const QString &name, const char *suffix)
{
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

} // namespace

PreviewFormat previewformat(const QString &name)
{
    if (endswith(name, ".jpg") || endswith(name, ".jpeg") || endswith(name, ".jfif"))
        return PreviewFormat::Jpeg;
    if (endswith(name, ".tif") || endswith(name, ".tiff"))
        return PreviewFormat::Tiff;
    if (endswith(name, ".png"))
        return PreviewFormat::Png;
    if (endswith(name, ".pdf"))
        return PreviewFormat::Pdf;
    return PreviewFormat::None;
}

// Reads "12 pages" as 12, "-3.7" as -3 and "abc" as 0.
qint64 leadingint(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    qint64 value = 0;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give wrong
    // values.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        // Beyond any page count: saturate rather than wrap.
        value = std::min<qint64>(value * 10 + (t[i].unicode() - u'0'), qint64(1) << 40);
    }
    return negative ? -value : value;
}

TiffReadPlan tiffreadplan(QSize picture, QSize pane, TiffRoad road)
{
    TiffReadPlan plan;
    const qint64 pictureSide = std::max(picture.width(), picture.height());
    const qint64 paneSide = std::max<qint64>(1, std::max(pane.width(), pane.height()));
    // Whole division: sides of 1000 and 400 give 2, so a first showing uses factor 4 but a
    // re-render 0, keeping every pixel. A ratio of 9 gives 4 and 8.
    plan.ratio = pictureSide / paneSide;
    plan.reduced = plan.ratio > 1;
    if (road == TiffRoad::FirstShowing)
        plan.factor = plan.reduced ? 4 : 0;
    else
        plan.factor = plan.ratio > 8 ? 8 : plan.ratio > 4 ? 4 : plan.ratio > 2 ? 2 : 0;
    return plan;
}

} // namespace sorrelin
