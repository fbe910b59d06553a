/*
 * Reduces one image of an open TIFF to a small opaque picture. The size check and the final step
 * come first, then the height of a band is derived from the file's strip or tile layout. Each band
 * is decoded into one reused raster, from which the sampled pixels are composed onto white and
 * copied to their place in the result. Refusals, cancellation and a failed raster allocation come
 * back as a failed Result.
 */
#include "preview/tiffpreview.h"

#include "platform/tiffreader.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace sorrelin {

namespace {

// A band's raster is never larger than this; a file stored as one huge strip is refused.
constexpr qint64 kMaxBandBytes = qint64(256) * 1024 * 1024;
// Bands are grown to about this size when strips or tiles are short.
constexpr qint64 kBandTargetBytes = qint64(4) * 1024 * 1024;

Result<QImage> failure(const QString &why)
{
    return Result<QImage>::failure(why);
}

// libtiff's RGBA state, ended on every path.
struct RgbaImage
{
    TIFFRGBAImage img{};
    bool begun = false;
    ~RgbaImage()
    {
        if (begun)
            TIFFRGBAImageEnd(&img);
    }
};

} // namespace

Result<QImage> readtiffpreview(TiffReader &reader, int index, int step, qint64 pixelCap,
                               const std::atomic<bool> *cancel)
{
    const auto info = reader.imageInfo(index);
    if (!info)
        return failure(QStringLiteral("The TIFF has no readable image %1").arg(index + 1));
    TIFF *tif = reader.handle();
    const qint64 width = info->width, height = info->height;
    // The width limit keeps width * 4, the bytes of a raster row, within an int; the height must
    // fit one because row_offset is an int.
    if (width <= 0 || height <= 0 || width > INT_MAX / 4 || height > INT_MAX)
        return failure(QStringLiteral("The TIFF image has no usable size"));

    step = std::max(1, step);
    if (pixelCap > 0 && double(width) * double(height) / (double(step) * step) > double(pixelCap))
        step = std::max(step, int(std::ceil(std::sqrt(double(width) * double(height) / double(pixelCap)))));
    // The square root ignores that both sides round up, so the step may still be too small. A 5 x
    // 5 image with a cap of 7 starts at step 2, which gives 3 x 3 = 9 pixels; step 3 gives 2 x 2 =
    // 4 and ends the loop.
    while (pixelCap > 0 && ((width + step - 1) / step) * ((height + step - 1) / step) > pixelCap)
        ++step;
    const int outWidth = int((width + step - 1) / step);
    const int outHeight = int((height + step - 1) / step);

    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message))
        return failure(QString::fromUtf8(message));

    uint32_t unit = 0;
    if (TIFFIsTiled(tif)) {
        if (!TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit))
            unit = 0;
    } else {
        unit = uint32_t(height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    // A tile length of 0 becomes one row, and libtiff's default for a missing strip height, the
    // largest uint32, becomes the whole image, so the divisions below never meet zero.
    qint64 bandRows = std::clamp<qint64>(unit, 1, height);
    const qint64 rowBytes = width * 4;
    if (bandRows * rowBytes > kMaxBandBytes)
        return failure(QStringLiteral("The TIFF image is stored in strips too large to read"));
    // Growing by whole multiples keeps band starts on strip or tile boundaries. At width 1000 with
    // 16-row strips a unit is 64,000 bytes, 65 of them fit the target, and a band has 1040 rows.
    bandRows *= std::max<qint64>(1, kBandTargetBytes / (bandRows * rowBytes));
    bandRows = std::min(bandRows, height);

    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    // libtiff turns each band upright within itself; the bands of a bottom-up file then
    // stack from the bottom.
    const bool bottomUp = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
                          orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;

    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    if (out.isNull())
        return failure(QStringLiteral("Out of memory"));
    try {
        std::vector<uint32_t> raster(size_t(bandRows * width));
        RgbaImage rgba;
        if (!TIFFRGBAImageBegin(&rgba.img, tif, 1, message))
            return failure(QString::fromUtf8(message));
        // Set only after a successful begin, so the destructor never ends a state that was not set
        // up.
        rgba.begun = true;
        // Must follow the begin call, which resets this field to bottom-left.
        rgba.img.req_orientation = ORIENTATION_TOPLEFT;
        for (qint64 r = 0; r < height; r += bandRows) {
            if (cancel && cancel->load())
                return failure(QStringLiteral("The read was superseded"));
            const qint64 rows = std::min(bandRows, height - r);
            rgba.img.row_offset = int(r);
            rgba.img.col_offset = 0;
            if (!TIFFRGBAImageGet(&rgba.img, raster.data(), uint32_t(width), uint32_t(rows)))
                return failure(QStringLiteral("The TIFF image is damaged"));
            for (qint64 j = 0; j < rows; ++j) {
                // With 100 rows in bands of 40, a bottom-up file fills rows 60-99, then 20-59,
                // then 0-19 from the short last band.
                const qint64 y = bottomUp ? height - r - rows + j : r + j;
                if (y % step != 0)
                    continue;
                const uint32_t *in = raster.data() + j * width;
                auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(y / step)));
                for (int x = 0; x < outWidth; ++x) {
                    // Stays inside the row: width 10 at step 3 gives four output pixels, read from
                    // 0, 3, 6 and 9.
                    const uint32_t p = in[qint64(x) * step];
                    // Premultiplied: composing onto white adds what the alpha leaves out.
                    const unsigned rest = 255u - TIFFGetA(p);
                    // A red of 100 under alpha 128 becomes 100 + 127 = 227; the minimum catches
                    // colours larger than their alpha.
                    line[x] = qRgb(int(std::min(255u, TIFFGetR(p) + rest)), int(std::min(255u, TIFFGetG(p) + rest)),
                                   int(std::min(255u, TIFFGetB(p) + rest)));
                }
            }
        }
    } catch (const std::bad_alloc &) {
        return failure(QStringLiteral("Out of memory"));
    }
    return Result<QImage>::success(out);
}

} // namespace sorrelin
