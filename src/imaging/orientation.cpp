/*
 * Looks an orientation number up in one table of mirror and turn, which both the size and the
 * pixel functions read, so the two agree.
 */
#include "imaging/orientation.h"

#include <QTransform>

namespace sorrelin {

int validorientation(int value)
{
    return value >= 1 && value <= 8 ? value : 1;
}

OrientationSteps orientationsteps(int orientation)
{
    // Mirrored left to right, top to bottom, then turned clockwise.
    static constexpr OrientationSteps kSteps[] = {
        {false, false, 0},   // 1
        {true, false, 0},    // 2
        {false, false, 180}, // 3
        {false, true, 0},    // 4
        {false, true, 90},   // 5
        {false, false, 90},  // 6
        {true, false, 90},   // 7
        {false, false, 270}, // 8
    };
    // The index stays within 0 to 7: a value of 0 or 9 counts as 1 and takes the first row.
    return kSteps[validorientation(orientation) - 1];
}

bool swapssides(int orientation)
{
    // For 6, 90 % 180 is 90, so a stored 300 x 200 becomes 200 x 300.
    return orientationsteps(orientation).clockwise % 180 != 0;
}

QSize uprightsize(QSize stored, int orientation)
{
    return swapssides(orientation) ? stored.transposed() : stored;
}

QImage uprightimage(const QImage &stored, int orientation)
{
    const OrientationSteps steps = orientationsteps(orientation);
    QImage image = stored;
    // The mirror has to precede the turn: for 5, turning first would give the result of 7.
    if (steps.mirrorLeftRight || steps.mirrorTopBottom)
        image = image.mirrored(steps.mirrorLeftRight, steps.mirrorTopBottom);
    if (steps.clockwise == 180)
        image = image.mirrored(true, true);
    else if (steps.clockwise != 0)
        image = image.transformed(QTransform().rotate(steps.clockwise)); // a quarter turn moves pixels exactly
    return image;
}

} // namespace sorrelin
