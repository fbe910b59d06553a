/*
 * Compares two images after bringing both to one pixel format, or probes single pixels of one
 * image; nothing is kept between calls. Two null images do not count as equal.
 */
#include "imagechecks.h"

#include <QColor>

#include <cstring>

namespace sorrelin::checks {

bool samegrey(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    // Only the bytes of the width are compared, since QImage pads its rows to a multiple of four
    // bytes and the padding may differ.
    for (int y = 0; y < ga.height(); ++y)
        if (memcmp(ga.constScanLine(y), gb.constScanLine(y), size_t(ga.width())) != 0)
            return false;
    return true;
}

bool samergb(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage ra = a.convertToFormat(QImage::Format_RGB888);
    const QImage rb = b.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < ra.height(); ++y)
        if (memcmp(ra.constScanLine(y), rb.constScanLine(y), size_t(ra.width()) * 3) != 0)
            return false;
    return true;
}

int wrongMonoPixels(const QImage &mono, const QImage &rendered, int scale)
{
    if (mono.isNull() || rendered.size() != mono.size() * scale)
        return -1;
    const QImage grey = rendered.convertToFormat(QImage::Format_Grayscale8);
    int wrong = 0;
    for (int y = 0; y < mono.height(); ++y) {
        // Reads the centre of the scaled pixel, away from edges that smoothing may blur: at scale
        // 4, picture pixel 3 is read at 4 * 3 + 2 = 14.
        const uchar *line = grey.constScanLine(scale * y + scale / 2);
        for (int x = 0; x < mono.width(); ++x)
            wrong += (line[scale * x + scale / 2] < 128) != (mono.pixelIndex(x, y) == 0);
    }
    return wrong;
}

bool isred(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool iswhite(const QImage &image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
}

} // namespace sorrelin::checks
