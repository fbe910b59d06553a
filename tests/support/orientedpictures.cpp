/*
 * Makes a picture with a different colour in each quadrant, rearranges its pixels into the layout
 * that an EXIF orientation stands for, and packs the result as a JPEG carrying that orientation. A
 * reader that honours the tag shows the quadrants upright again, which quadrantcolours() turns
 * into a short string to compare. Painting and reading back share one colour table.
 */
#include "orientedpictures.h"

#include "imagefixtures.h"

#include <QColor>
#include <QPoint>

#include <array>
#include <cstdlib>

namespace sorrelin::fixtures {

namespace {

struct Named
{
    char letter;
    QRgb colour;
};

// The first four stand in the order in which quadrants() indexes them: top left, top right, bottom
// left, bottom right. K and W are only recognised, not painted there.
constexpr std::array<Named, 6> kColours{{{'R', qRgb(220, 30, 30)},
                                         {'G', qRgb(30, 200, 30)},
                                         {'B', qRgb(30, 30, 220)},
                                         {'Y', qRgb(230, 220, 30)},
                                         {'K', qRgb(0, 0, 0)},
                                         {'W', qRgb(255, 255, 255)}}};

// The upright pixel that stored pixel (x, y) shows; `size` is the upright picture's.
QPoint shownpixel(int x, int y, QSize size, int orientation)
{
    // For 5 to 8 the stored picture is h wide and w high, so y runs along the upright width and x
    // along its height. With 40 x 20 upright and orientation 6, stored (0, 0) shows (39, 0), the
    // top right corner.
    const int w = size.width(), h = size.height();
    switch (orientation) {
    case 2: // first row the top, first column the right
        return {w - 1 - x, y};
    case 3: // the bottom, the right
        return {w - 1 - x, h - 1 - y};
    case 4: // the bottom, the left
        return {x, h - 1 - y};
    case 5: // first row the left, first column the top
        return {y, x};
    case 6: // the right, the top
        return {w - 1 - y, x};
    case 7: // the right, the bottom
        return {w - 1 - y, h - 1 - x};
    case 8: // the left, the bottom
        return {y, h - 1 - x};
    default: // the top, the left
        return {x, y};
    }
}

} // namespace

QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // With an odd size the middle row or column goes to the lower or right half: a width of 5
    // gives 2 columns on the left and 3 on the right.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, kColours[size_t((y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1))].colour);
    return image;
}

QImage storedfororientation(const QImage &upright, int orientation)
{
    // Pixels are copied as plain colours in RGB32, since setPixel() on an indexed image would take
    // a table index instead; the caller's format is restored at the end.
    const QImage source = upright.convertToFormat(QImage::Format_RGB32);
    const bool swapped = orientation >= 5 && orientation <= 8;
    QImage stored(swapped ? source.height() : source.width(), swapped ? source.width() : source.height(),
                  QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y)
        for (int x = 0; x < stored.width(); ++x)
            stored.setPixel(x, y, source.pixel(shownpixel(x, y, source.size(), orientation)));
    return stored.convertToFormat(upright.format());
}

QByteArray orientedJpeg(const QImage &upright, int orientation, bool bigEndian)
{
    const QImage stored = storedfororientation(upright, orientation).convertToFormat(QImage::Format_RGB888);
    imagefixtures::JpegImage jpeg;
    jpeg.width = stored.width();
    jpeg.height = stored.height();
    jpeg.jfif = false;
    jpeg.exif = imagefixtures::exifOrientation(orientation, bigEndian);
    // Copied row by row because QImage pads scan lines to 4 bytes: a row 5 pixels wide holds 15
    // bytes of samples in a 16-byte line.
    for (int y = 0; y < stored.height(); ++y)
        jpeg.pixels.append(reinterpret_cast<const char *>(stored.constScanLine(y)), stored.width() * 3);
    return imagefixtures::encodeJpeg(jpeg);
}

} // namespace sorrelin::fixtures

namespace sorrelin::checks {

std::string quadrantcolours(const QImage &image)
{
    std::string letters;
    if (image.isNull())
        return letters;
    // The points are in quarters of the size, so a 100 x 100 image is sampled at 25 and 75 in each
    // direction, far from the blurred quadrant borders.
    for (const QPoint at : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
        const QRgb pixel = image.pixel(image.width() * at.x() / 4, image.height() * at.y() / 4);
        char letter = '?';
        for (const auto &named : fixtures::kColours) {
            const int distance = std::abs(qRed(pixel) - qRed(named.colour)) +
                                 std::abs(qGreen(pixel) - qGreen(named.colour)) +
                                 std::abs(qBlue(pixel) - qBlue(named.colour));
            // The closest two colours, R and Y, are 200 apart by this sum, so a pixel less than 90
            // from one cannot match another, and the table's order does not matter.
            if (distance < 90)
                letter = named.letter;
        }
        letters += letter;
    }
    return letters;
}

} // namespace sorrelin::checks
