#include "imaging/orientation.h"
#include "imaging/picture.h"
#include "support/imagechecks.h"
#include "support/orientedpictures.h"

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

// Every orientation, against its definition, pixel for pixel in each kind of picture.
TEST(Orientation, StoredPixelsTurnUprightExactly)
{
    const QImage colour = fx::quadrants(6, 10); // uneven sides, so a wrong turn cannot fit
    const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
    const QImage mono = colour.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        for (const QImage &upright : {colour, grey, mono}) {
            const QImage stored = fx::storedfororientation(upright, o);
            EXPECT_EQ(uprightsize(stored.size(), o), upright.size());
            const QImage turned = uprightimage(stored, o);
            EXPECT_EQ(turned.format(), stored.format());
            EXPECT_TRUE(checks::samergb(turned, upright));
        }
        // A picture's resolution goes with its sides.
        const Picture picture =
            Picture::fromImage(fx::storedfororientation(colour, o), 100, 300).withOrientation(o).upright();
        EXPECT_EQ(picture.orientation(), 1);
        EXPECT_TRUE(checks::samergb(picture.image(), colour));
        EXPECT_DOUBLE_EQ(picture.xdpi(), o >= 5 ? 300 : 100);
    }
    EXPECT_EQ(validorientation(0), 1);
    EXPECT_EQ(validorientation(9), 1);
}
