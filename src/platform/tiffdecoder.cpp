/*
 * Decodes one page of a TIFF file, or reads just its size and resolution. After open() each
 * request goes through directory(), which checks the page number, counted from 1, and fetches the
 * page's tags. decode() then tries raw rows for bilevel and plain 8-bit grey, and uses libtiff's
 * RGBA reader for the rest and for raw reads that went wrong. Failure is judged by the reader's
 * list of messages as well as by return values, so the list's length is noted before a step and
 * compared after it.
 */
#include "tiffdecoder.h"

#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace sorrelin {

namespace {

double usable(double value)
{
    return std::isfinite(value) && value > 0 ? value : 0;
}

QString cannotread(const QString &path, qint64 page, const QString &why)
{
    return QStringLiteral("Page %1 of %2 cannot be read: %3").arg(page).arg(QFileInfo(path).fileName(), why);
}

QString lasterror(const TiffReader &reader, qsizetype before, const QString &fallback)
{
    const QStringList errors = reader.errors();
    return errors.size() > before ? errors.last() : fallback;
}

bool isbilevel(const TiffImageInfo &info)
{
    return info.bitsPerSample == 1 && info.samplesPerPixel == 1 &&
           (info.photometric == PHOTOMETRIC_MINISWHITE || info.photometric == PHOTOMETRIC_MINISBLACK);
}

// The rows of a one-sample image as libtiff decodes them (1 or 8 bits a pixel, fill order
// already undone), strips or tiles, each handed to `put(y, bytes, offset, count)`.
template <typename Put>
bool readrows(TIFF *tif, const TiffImageInfo &info, unsigned bits, Put put)
{
    const uint32_t width = info.width, height = info.height;
    const size_t rowBytes = (size_t(width) * bits + 7) / 8;

    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileLength = 0;
        // Tiles are placed by byte offset, so a tile row must end on a byte boundary; at 1 bit a
        // pixel the tile width has to be a multiple of 8.
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) ||
            tileWidth == 0 || tileLength == 0 || (size_t(tileWidth) * bits) % 8 != 0)
            return false;
        const tmsize_t tileSize = TIFFTileSize(tif);
        const size_t tileRowBytes = size_t(tileWidth) * bits / 8;
        if (tileSize <= 0 || size_t(tileSize) < tileRowBytes * tileLength)
            return false;
        std::vector<unsigned char> tile(static_cast<size_t>(tileSize));
        for (uint32_t y0 = 0; y0 < height; y0 += tileLength) {
            for (uint32_t x0 = 0; x0 < width; x0 += tileWidth) {
                const uint32_t index = TIFFComputeTile(tif, x0, y0, 0, 0);
                if (TIFFReadEncodedTile(tif, index, tile.data(), tileSize) < 0)
                    return false;
                const size_t offset = size_t(x0) * bits / 8;
                // Tiles at the right edge reach beyond the image, and only the part inside is
                // handed on. For 20 pixels at 1 bit and 16-pixel tiles, the second tile has offset
                // 2 and count min(2, 3 - 2) = 1.
                const size_t count = std::min(tileRowBytes, rowBytes - offset);
                for (uint32_t y = y0; y < std::min(height, y0 + tileLength); ++y)
                    put(y, tile.data() + size_t(y - y0) * tileRowBytes, offset, count);
            }
        }
        return true;
    }

    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // The tag's default is the largest 32-bit number, meaning one strip for the whole image;
    // cutting it to the height keeps the size check and the steps of y0 in range.
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    const tmsize_t stripSize = TIFFStripSize(tif);
    if (stripSize <= 0 || size_t(stripSize) < rowBytes * std::min(rowsPerStrip, height))
        return false;
    std::vector<unsigned char> strip(static_cast<size_t>(stripSize));
    for (uint32_t y0 = 0; y0 < height; y0 += rowsPerStrip) {
        // The last strip may be short: 10 rows in strips of 4 come as 4, 4 and 2. Getting fewer
        // bytes than those rows need is a failure, as the rest of the buffer would not be this
        // strip's data.
        const uint32_t rows = std::min(rowsPerStrip, height - y0);
        const tmsize_t got = TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y0, 0), strip.data(), stripSize);
        if (got < tmsize_t(rowBytes * rows))
            return false;
        for (uint32_t y = 0; y < rows; ++y)
            put(y0 + y, strip.data() + size_t(y) * rowBytes, 0, rowBytes);
    }
    return true;
}

// 1-bit or 8-bit rows into `image` (Mono whose index 0 is black, or Grayscale8): MINISBLACK
// samples go in as they are, MINISWHITE ones inverted.
bool readplain(TIFF *tif, const TiffImageInfo &info, unsigned bits, QImage &image)
{
    // Whole bytes are inverted, which serves both depths: eight 1-bit pixels or one 8-bit sample
    // at a time. The format of `image` must match `bits`, since `offset` counts bytes of its scan
    // line.
    const bool invert = info.photometric == PHOTOMETRIC_MINISWHITE;
    return readrows(tif, info, bits, [&](uint32_t y, const unsigned char *from, size_t offset, size_t count) {
        unsigned char *to = image.scanLine(int(y)) + offset;
        if (invert)
            for (size_t i = 0; i < count; ++i)
                to[i] = static_cast<unsigned char>(~from[i]);
        else
            std::memcpy(to, from, count);
    });
}

bool readbilevel(TIFF *tif, const TiffImageInfo &info, QImage &image)
{
    return readplain(tif, info, 1, image);
}

// 8-bit grey without extra samples, stored top row first: read as it is, which gives what the
// RGBA reader would at a quarter of the memory and much less time.
bool isplaingrey8(TIFF *tif, const TiffImageInfo &info)
{
    // Rows copied raw take no notice of the orientation tag, and old-style JPEG is left to the
    // RGBA reader, so any other orientation and that compression are ruled out here.
    uint16_t orientation = ORIENTATION_TOPLEFT, compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return info.bitsPerSample == 8 && info.samplesPerPixel == 1 &&
           (info.photometric == PHOTOMETRIC_MINISWHITE || info.photometric == PHOTOMETRIC_MINISBLACK) &&
           orientation == ORIENTATION_TOPLEFT && compression != COMPRESSION_OJPEG;
}

// Everything else goes through libtiff's RGBA reader, which knows palettes, 16 bits, CMYK,
// YCbCr and both JPEG kinds, tiles, separate planes and the orientation tag. Its pixels come
// premultiplied, so composing onto white is adding what the alpha leaves out.
bool readrgba(TIFF *tif, const TiffImageInfo &info, bool grey, QImage &image, QString &why)
{
    char message[1024] = {0};
    // Asked first because it gives a reason in words; when the read itself fails, `why` stays
    // empty and decode() quotes the reader's last message.
    if (!TIFFRGBAImageOK(tif, message)) {
        why = QString::fromUtf8(message);
        return false;
    }
    const uint32_t width = info.width, height = info.height;
    std::vector<uint32_t> raster(size_t(width) * size_t(height));
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 1))
        return false;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t *in = raster.data() + size_t(y) * width;
        unsigned char *out = image.scanLine(int(y));
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            // An alpha of 128 leaves rest = 127, so a premultiplied 64 becomes 191; a fully
            // transparent pixel gives 0 + 255, white. min() caps a sample that exceeds its alpha.
            const unsigned rest = 255u - TIFFGetA(p);
            auto white = [rest](unsigned c) { return static_cast<unsigned char>(std::min(255u, c + rest)); };
            if (grey) {
                out[x] = white(TIFFGetR(p));
            } else {
                out[3 * x] = white(TIFFGetR(p));
                out[3 * x + 1] = white(TIFFGetG(p));
                out[3 * x + 2] = white(TIFFGetB(p));
            }
        }
    }
    return true;
}

bool isgrey(TIFF *tif, const TiffImageInfo &info)
{
    if (info.photometric != PHOTOMETRIC_MINISWHITE && info.photometric != PHOTOMETRIC_MINISBLACK)
        return false;
    uint16_t extra = 0;
    uint16_t *types = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra, &types);
    // Alpha does not make a picture coloured: with two samples, one of them extra, 2 - 1 = 1 still
    // counts as grey, and readrgba() composes the alpha away.
    return info.samplesPerPixel - extra == 1;
}

} // namespace

void tiffresolution(const TiffImageInfo &info, double &xdpi, double &ydpi)
{
    // One usable axis serves for both; with neither, both results are 0. A resolution of 118.11
    // per centimetre comes out as about 300 dpi.
    double x = usable(info.xResolution), y = usable(info.yResolution);
    if (x == 0)
        x = y;
    if (y == 0)
        y = x;
    switch (info.unit) {
    case ResolutionUnit::Inch:
        break;
    case ResolutionUnit::Centimetre:
        x *= 2.54;
        y *= 2.54;
        break;
    case ResolutionUnit::None:
        // Only the ratio means anything; 72 dpi vertically keeps the page's proportions.
        if (x > 0 && y > 0) {
            // A ratio of 2 to 1 gives 144 by 72. x has to be worked out first, as it needs the y
            // that is overwritten next.
            x = 72.0 * x / y;
            y = 72.0;
        }
        break;
    }
    xdpi = x;
    ydpi = y;
}

bool TiffDecoder::open(const QString &path)
{
    m_path = path;
    m_openError.clear();
    if (!m_reader.open(path)) {
        const QStringList errors = m_reader.errors();
        m_openError =
            QStringLiteral("%1 cannot be opened as a TIFF file%2")
                .arg(QFileInfo(path).fileName(), errors.isEmpty() ? QString() : QStringLiteral(": ") + errors.last());
        return false;
    }
    if (m_reader.imageCount() < 1) {
        m_openError = QStringLiteral("%1 holds no image").arg(QFileInfo(path).fileName());
        // Closed again so that later calls of directory() stop at isOpen() and repeat m_openError.
        m_reader.close();
        return false;
    }
    return true;
}

Result<TiffImageInfo> TiffDecoder::directory(qint64 page)
{
    if (!m_reader.isOpen())
        return Result<TiffImageInfo>::failure(m_openError.isEmpty() ? QStringLiteral("No TIFF file is open")
                                                                    : m_openError);
    if (page < 1 || page > m_reader.imageCount())
        return Result<TiffImageInfo>::failure(
            cannotread(m_path, page, QStringLiteral("the file has %1 pages").arg(m_reader.imageCount())));
    const qsizetype before = m_reader.errors().size();
    const auto info = m_reader.imageInfo(int(page - 1));
    if (!info)
        return Result<TiffImageInfo>::failure(
            cannotread(m_path, page, lasterror(m_reader, before, QStringLiteral("its directory is damaged"))));
    return Result<TiffImageInfo>::success(*info);
}

Result<ImageHeader> TiffDecoder::header(qint64 page)
{
    const Result<TiffImageInfo> found = directory(page);
    if (!found.ok())
        return Result<ImageHeader>::failure(found.status());
    const TiffImageInfo &info = found.value();
    ImageHeader header;
    // The tags are unsigned 32-bit numbers and QSize holds int, so larger values are cut to
    // INT_MAX; a header is given even for an image that decode() refuses as too large.
    header.size = QSize(int(std::min<quint32>(info.width, INT_MAX)), int(std::min<quint32>(info.height, INT_MAX)));
    tiffresolution(info, header.xdpi, header.ydpi);
    return Result<ImageHeader>::success(header);
}

Result<Picture> TiffDecoder::decode(qint64 page)
{
    const Result<TiffImageInfo> found = directory(page);
    if (!found.ok())
        return Result<Picture>::failure(found.status());
    const TiffImageInfo &info = found.value();
    // Checked before pixels are allocated or the sides narrowed to int, since the tags can claim a
    // size the file's data never backs up.
    if (!withinPixelLimit(info.width, info.height))
        return Result<Picture>::failure(cannotread(
            m_path, page, QStringLiteral("a %1 x %2 pixel image is too large").arg(info.width).arg(info.height)));

    TIFF *tif = m_reader.handle();
    // libtiff can report damage and still return success, so a raw read counts only if no message
    // has been added since this point.
    const qsizetype afterDirectory = m_reader.errors().size();
    const int width = int(info.width), height = int(info.height);
    double xdpi = 0, ydpi = 0;
    tiffresolution(info, xdpi, ydpi);

    try {
        if (isbilevel(info)) {
            QImage image(width, height, QImage::Format_Mono);
            if (image.isNull())
                return Result<Picture>::failure(cannotread(m_path, page, QStringLiteral("out of memory")));
            image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
            if (readbilevel(tif, info, image) && m_reader.errors().size() == afterDirectory)
                return Result<Picture>::success(Picture::fromImage(image, xdpi, ydpi));
            // As a last resort the colour reader gets its turn on the same image.
        }
        // A bilevel image whose raw read failed counts as grey too and starts over in a new 8-bit
        // image, because readrgba() writes one byte a pixel for grey.
        const bool grey = isgrey(tif, info);
        QImage image(width, height, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        if (image.isNull())
            return Result<Picture>::failure(cannotread(m_path, page, QStringLiteral("out of memory")));
        if (grey && isplaingrey8(tif, info)) {
            if (readplain(tif, info, 8, image) && m_reader.errors().size() == afterDirectory)
                return Result<Picture>::success(Picture::fromImage(image, xdpi, ydpi));
            // Damaged data gets the RGBA reader's verdict, as before.
        }
        // Counted afresh: messages left by a failed raw read must not condemn this attempt or be
        // quoted as its reason.
        const qsizetype beforeColour = m_reader.errors().size();
        QString why;
        if (!readrgba(tif, info, grey, image, why) || m_reader.errors().size() != beforeColour)
            return Result<Picture>::failure(cannotread(
                m_path, page, lasterror(m_reader, beforeColour, why.isEmpty() ? QStringLiteral("damaged data") : why)));
        return Result<Picture>::success(Picture::fromImage(image, xdpi, ydpi));
    } catch (const std::bad_alloc &) {
        return Result<Picture>::failure(cannotread(m_path, page, QStringLiteral("out of memory")));
    }
}

// Opens the file anew on each call; to read several pages, keep one TiffDecoder open and call
// decode() for each.
Result<Picture> decodetiff(const QString &path, qint64 page)
{
    TiffDecoder decoder;
    if (!decoder.open(path))
        return Result<Picture>::failure(decoder.openError());
    return decoder.decode(page);
}

Result<ImageHeader> tiffheader(const QString &path, qint64 page)
{
    TiffDecoder decoder;
    if (!decoder.open(path))
        return Result<ImageHeader>::failure(decoder.openError());
    return decoder.header(page);
}

} // namespace sorrelin
