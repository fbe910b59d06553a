#include "preview/tiffpreview.h"

#include "imaging/tiffreader.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace sorrelin {

namespace {

// Bands are grown to about this size when strips or tiles are short.
constexpr qint64 kBandTargetBytes = qint64(4) * 1024 * 1024;
// How many rows a row-by-row read decodes between two looks at the cancel flag.
constexpr qint64 kRowsBetweenCancelChecks = 64;

Result<QImage> failure(const QString &why)
{
    return Result<QImage>::failure(why);
}

Result<QImage> superseded()
{
    return failure(QStringLiteral("The read was superseded"));
}

Result<QImage> damaged()
{
    return failure(QStringLiteral("The TIFF image is damaged"));
}

Result<QImage> toolarge()
{
    return failure(QStringLiteral("The TIFF image is stored in strips too large to read"));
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

// Where the rows libtiff decodes go: every `step`-th pixel of every `step`-th picture row.
struct Target
{
    QImage &out;
    qint64 width;
    qint64 height;
    int step;
    // The file's rows run bottom to top, or right to left, as libtiff's RGBA reader turns them
    // when asked for the top-left orientation.
    bool bottomUp;
    bool rightToLeft;

    // Row `y` of the upright picture, as libtiff's premultiplied RGBA, composed onto white.
    void put(qint64 y, const uint32_t *in) const
    {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(int(y / step)));
        for (int x = 0; x < out.width(); ++x) {
            const uint32_t p = in[rightToLeft ? width - 1 - qint64(x) * step : qint64(x) * step];
            const unsigned rest = 255u - TIFFGetA(p);
            line[x] = qRgb(int(std::min(255u, TIFFGetR(p) + rest)), int(std::min(255u, TIFFGetG(p) + rest)),
                           int(std::min(255u, TIFFGetB(p) + rest)));
        }
    }
};

// Bands of `bandRows` rows through TIFFRGBAImageGet, which turns each band upright within
// itself (mirrored rows too); the bands of a bottom-up file then stack from the bottom.
Result<QImage> readbands(RgbaImage &rgba, const Target &t, qint64 bandRows, const std::atomic<bool> *cancel)
{
    std::vector<uint32_t> raster(size_t(bandRows * t.width));
    for (qint64 r = 0; r < t.height; r += bandRows) {
        if (cancel && cancel->load())
            return superseded();
        const qint64 rows = std::min(bandRows, t.height - r);
        rgba.img.row_offset = int(r);
        rgba.img.col_offset = 0;
        if (!TIFFRGBAImageGet(&rgba.img, raster.data(), uint32_t(t.width), uint32_t(rows)))
            return damaged();
        for (qint64 j = 0; j < rows; ++j) {
            const qint64 y = t.bottomUp ? t.height - r - rows + j : r + j;
            if (y % t.step == 0)
                t.put(y, raster.data() + j * t.width);
        }
    }
    return Result<QImage>::success(t.out);
}

// A strip larger than a band, one row at a time through libtiff's scanline reads (which
// decode a strip front to back without holding it decoded), each row turned into RGBA by the
// routine TIFFRGBAImageGet would use on it. Rows of samples apart (one plane a sample) and
// subsampled YCbCr come only in blocks of rows, and are refused.
Result<QImage> readrows(TIFF *tif, RgbaImage &rgba, const Target &t, TiffBandBound &band,
                        const std::atomic<bool> *cancel)
{
    if (!rgba.img.isContig)
        return toolarge();
    if (rgba.img.photometric == PHOTOMETRIC_YCBCR) {
        uint16_t across = 1, down = 1;
        TIFFGetFieldDefaulted(tif, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
        if (across != 1 || down != 1)
            return toolarge();
    }
    const tmsize_t scanline = TIFFScanlineSize(tif);
    if (scanline <= 0)
        return damaged();
    band.peakBytes = qint64(scanline) + t.width * 4;
    if (band.peakBytes > band.maxBytes)
        return toolarge();
    std::vector<unsigned char> samples(static_cast<size_t>(scanline));
    std::vector<uint32_t> rgbaRow(static_cast<size_t>(t.width));
    for (qint64 r = 0; r < t.height; ++r) {
        if (cancel && r % kRowsBetweenCancelChecks == 0 && cancel->load())
            return superseded();
        if (TIFFReadScanline(tif, samples.data(), uint32_t(r), 0) < 0)
            return damaged();
        const qint64 y = t.bottomUp ? t.height - 1 - r : r;
        if (y % t.step != 0)
            continue;
        rgba.img.put.contig(&rgba.img, rgbaRow.data(), 0, uint32_t(r), uint32_t(t.width), 1, 0, 0, samples.data());
        t.put(y, rgbaRow.data());
    }
    return Result<QImage>::success(t.out);
}

} // namespace

Result<QImage> readtiffpreview(TiffReader &reader, int index, int step, qint64 pixelCap,
                               const std::atomic<bool> *cancel, TiffBandBound *bound)
{
    TiffBandBound unbounded;
    TiffBandBound &band = bound ? *bound : unbounded;
    band.peakBytes = 0;
    const auto info = reader.imageInfo(index);
    if (!info)
        return failure(QStringLiteral("The TIFF has no readable image %1").arg(index + 1));
    TIFF *tif = reader.handle();
    const qint64 width = info->width, height = info->height;
    if (width <= 0 || height <= 0 || width > INT_MAX / 4 || height > INT_MAX)
        return failure(QStringLiteral("The TIFF image has no usable size"));

    step = std::max(1, step);
    if (pixelCap > 0 && double(width) * double(height) / (double(step) * step) > double(pixelCap))
        step = std::max(step, int(std::ceil(std::sqrt(double(width) * double(height) / double(pixelCap)))));
    while (pixelCap > 0 && ((width + step - 1) / step) * ((height + step - 1) / step) > pixelCap)
        ++step;
    const int outWidth = int((width + step - 1) / step);
    const int outHeight = int((height + step - 1) / step);

    char message[1024] = {0};
    if (!TIFFRGBAImageOK(tif, message))
        return failure(QString::fromUtf8(message));

    const bool tiled = TIFFIsTiled(tif);
    uint32_t unit = 0;
    if (tiled) {
        if (!TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit))
            unit = 0;
    } else {
        unit = uint32_t(height);
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    }
    qint64 bandRows = std::clamp<qint64>(unit, 1, height);
    const qint64 rowBytes = width * 4;
    // A strip beyond the bound is read a row at a time; a tile cannot be.
    const bool byRows = bandRows * rowBytes > band.maxBytes;
    if (byRows && tiled)
        return toolarge();
    bandRows *= std::max<qint64>(1, std::min(kBandTargetBytes, band.maxBytes) / (bandRows * rowBytes));
    bandRows = std::min(bandRows, height);

    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    const bool bottomUp = orientation == ORIENTATION_BOTLEFT || orientation == ORIENTATION_BOTRIGHT ||
                          orientation == ORIENTATION_LEFTBOT || orientation == ORIENTATION_RIGHTBOT;
    // TIFFRGBAImageGet mirrors the rows of these itself; row by row, we do.
    const bool rightToLeft = byRows && (orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT ||
                                        orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT);

    QImage out(outWidth, outHeight, QImage::Format_RGB32);
    if (out.isNull())
        return failure(QStringLiteral("Out of memory"));
    try {
        RgbaImage rgba;
        if (!TIFFRGBAImageBegin(&rgba.img, tif, 1, message))
            return failure(QString::fromUtf8(message));
        rgba.begun = true;
        rgba.img.req_orientation = ORIENTATION_TOPLEFT;
        const Target target{out, width, height, step, bottomUp, rightToLeft};
        if (byRows)
            return readrows(tif, rgba, target, band, cancel);
        band.peakBytes = bandRows * rowBytes;
        return readbands(rgba, target, bandRows, cancel);
    } catch (const std::bad_alloc &) {
        return failure(QStringLiteral("Out of memory"));
    }
}

} // namespace sorrelin
