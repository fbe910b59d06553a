#pragma once

#include <QImage>
#include <QSize>

namespace sorrelin {

// How stored pixels are meant to be seen, numbered as EXIF and TIFF number it: 1 as stored,
// 2 mirrored left to right, 3 turned half way, 4 mirrored top to bottom, 5 mirrored along the
// main diagonal, 6 to be turned a quarter clockwise, 7 mirrored along the other diagonal,
// 8 to be turned a quarter anticlockwise. Any other value counts as 1.
int validorientation(int value);

// Seeing the stored pixels upright: first a mirror (at most one), then a clockwise turn.
struct OrientationSteps
{
    bool mirrorLeftRight = false;
    bool mirrorTopBottom = false;
    int clockwise = 0; // 0, 90, 180 or 270
};
OrientationSteps orientationsteps(int orientation);

// Whether the upright picture's width is the stored height (5 to 8).
bool swapssides(int orientation);
QSize uprightsize(QSize stored, int orientation);

// The stored pixels turned upright, exactly (no resampling), in the same format.
QImage uprightimage(const QImage &stored, int orientation);

} // namespace sorrelin
