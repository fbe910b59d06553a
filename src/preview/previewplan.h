#pragma once

#include <QSize>
#include <QString>

namespace sorrelin {

// The kinds of file the preview decodes, told by the end of the name (any letter case).
enum class PreviewFormat { None, Tiff, Pdf, Jpeg, Png };
PreviewFormat previewformat(const QString &name);

// The integer part (towards zero) of the number a text starts with; 0 when it starts with
// none. Page popup items and page-count cells are read this way.
qint64 leadingint(const QString &text);

// How a TIFF page is read for the pane: the picture's larger side against the pane's larger
// side gives the ratio; a ratio above 1 reads every `factor`-th pixel of every `factor`-th row
// (0 and 1 keep every pixel).
struct TiffReadPlan
{
    qint64 ratio = 0;
    bool reduced = false;
    int factor = 0;

    // Pixels to step over in each direction.
    int step() const { return reduced && factor > 1 ? factor : 1; }
    bool operator==(const TiffReadPlan &) const = default;
};

enum class TiffRoad {
    FirstShowing, // a row was just selected: every reduced read uses factor 4
    Rerender,     // a page choice, splitter move or resize: the factor grows with the ratio
};

TiffReadPlan tiffreadplan(QSize picture, QSize pane, TiffRoad road);

} // namespace sorrelin
