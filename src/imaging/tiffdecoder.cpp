#include "imaging/tiffdecoder.h"

#include "imaging/picturerows.h"

#include <QFileInfo>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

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

// The newest error since `before` (an error count), or `fallback`; past the kept messages the
// newest have no text.
QString lasterror(const TiffReader &reader, qsizetype before, const QString &fallback)
{
    const QStringList errors = reader.errors();
    return reader.errorCount() > before && errors.size() == reader.errorCount() ? errors.last() : fallback;
}

// The most bytes `coded` bytes of one strip or tile can decode to under `compression`, or -1
// for the schemes without a useful bound.
qint64 decodedbound(uint16_t compression, qint64 coded)
{
    switch (compression) {
    case COMPRESSION_NONE:
        return coded;
    case COMPRESSION_PACKBITS: // two bytes repeat one up to 128 times
        return coded * 64;
    case COMPRESSION_LZW: {
        // Codes have 9 bits at least, and the k-th code after a reset spells k bytes at most.
        const qint64 codes = coded * 8 / 9 + 1;
        return codes <= 4096 ? codes * (codes + 1) / 2 : codes * 4096;
    }
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE: // 258 bytes from two bits at best
        return coded * 1032 + 258;
    default:
        return -1;
    }
}

// Whether the coded data the file holds for the current image can decode to the bytes its size
// needs, for the schemes with a bound (the others say as they decode). `held`: the bytes the
// strips or tiles have within the file.
bool dataholdsclaim(TIFF *tif, uint16_t compression, qint64 &held)
{
    held = 0;
    if (decodedbound(compression, 0) < 0)
        return true;
    const qint64 fileSize = qint64(TIFFGetSizeProc(tif)(TIFFClientdata(tif)));
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint32_t rowsPerStrip = 0, height = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const uint32_t stripsPerPlane = rowsPerStrip ? uint32_t((qint64(height) + rowsPerStrip - 1) / rowsPerStrip) : 1;
    constexpr qint64 cap = qint64(1) << 62;
    qint64 need = 0, bound = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const qint64 offset = qint64(std::min<uint64_t>(TIFFGetStrileOffset(tif, i), uint64_t(cap)));
        const qint64 bytes = qint64(std::min<uint64_t>(TIFFGetStrileByteCount(tif, i), uint64_t(cap)));
        const qint64 within = offset < fileSize ? std::min(bytes, fileSize - offset) : 0;
        held = std::min(cap, held + within);
        bound = std::min(cap, bound + decodedbound(compression, within));
        uint64_t size = tiled ? TIFFTileSize64(tif) : 0;
        if (!tiled) {
            const uint32_t first = (i % std::max<uint32_t>(stripsPerPlane, 1)) * rowsPerStrip;
            size = TIFFVStripSize64(tif, first < height ? std::min(rowsPerStrip, height - first) : 0);
        }
        need = std::min(cap, need + qint64(std::min<uint64_t>(size, uint64_t(cap))));
    }
    return need <= bound;
}

bool isbilevel(const TiffImageInfo &info)
{
    return info.bitsPerSample == 1 && info.samplesPerPixel == 1 &&
           (info.photometric == PHOTOMETRIC_MINISWHITE || info.photometric == PHOTOMETRIC_MINISBLACK);
}

// What one decode holds for pixels at most at once (its picture's rows and a strip, tile or
// band buffer), and the reader whose messages tell how the data went.
struct Decoding
{
    const TiffReader &reader;
    qint64 &peak;
    void note(qint64 bytes) { peak = std::max(peak, bytes); }
};

// Whether libjpeg said since message `seen` that the data ended before the rows did: it then
// makes up the rest in grey, as many rows as the file claims.
bool endedearly(const TiffReader &reader, qsizetype seen)
{
    const QStringList messages = reader.messages();
    for (qsizetype i = seen; i < messages.size(); ++i)
        if (messages[i].startsWith(QLatin1String("JPEGLib:")) &&
            messages[i].contains(QLatin1String("premature end"), Qt::CaseInsensitive))
            return true;
    return false;
}

// The rows of a contiguous image as libtiff decodes them (`bits` a pixel: 1, 8 or 24, fill
// order already undone) into `rows`, reserved as they come: strips a row at a time, tiles a
// row of tiles at a time.
bool readrows(TIFF *tif, const TiffImageInfo &info, unsigned bits, PictureRows &rows, Decoding &decoding)
{
    const uint32_t width = info.width, height = info.height;
    const size_t rowBytes = (size_t(width) * bits + 7) / 8;
    const size_t bytesPerLine = size_t(rows.bytesPerLine());

    if (TIFFIsTiled(tif)) {
        uint32_t tileWidth = 0, tileLength = 0;
        if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength) ||
            tileWidth == 0 || tileLength == 0 || (size_t(tileWidth) * bits) % 8 != 0)
            return false;
        const tmsize_t tileSize = TIFFTileSize(tif);
        const size_t tileRowBytes = size_t(tileWidth) * bits / 8;
        if (tileSize <= 0 || size_t(tileSize) < tileRowBytes * tileLength ||
            tileSize > tmsize_t(TiffReader::kMaxSingleAllocation))
            return false;
        const auto tile = std::make_unique_for_overwrite<unsigned char[]>(size_t(tileSize));
        decoding.note(tileSize);
        for (uint32_t y0 = 0; y0 < height; y0 += tileLength) {
            const uint32_t count = std::min(tileLength, height - y0);
            uchar *band = rows.rows(int(y0), int(count));
            if (!band)
                return false;
            decoding.note(rows.reserved() + tileSize);
            for (uint32_t x0 = 0; x0 < width; x0 += tileWidth) {
                if (TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x0, y0, 0, 0), tile.get(), tileSize) < 0)
                    return false;
                const size_t offset = size_t(x0) * bits / 8;
                const size_t bytes = std::min(tileRowBytes, rowBytes - offset);
                for (uint32_t y = 0; y < count; ++y)
                    std::memcpy(band + y * bytesPerLine + offset, tile.get() + y * tileRowBytes, bytes);
            }
        }
        return true;
    }

    if (TIFFScanlineSize64(tif) != uint64_t(rowBytes))
        return false;
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    if (rowsPerStrip == 0 || rowsPerStrip > height)
        rowsPerStrip = height;
    const bool jpeg = info.compression == COMPRESSION_JPEG;
    for (uint32_t y = 0; y < height; ++y) {
        uchar *row = rows.rows(int(y));
        if (!row)
            return false;
        decoding.note(rows.reserved());
        const qsizetype seen = jpeg ? decoding.reader.messages().size() : 0;
        if (TIFFReadScanline(tif, row, y, 0) < 0)
            return false;
        // A strip without its end marker only says so after its last row.
        const bool lastOfStrip = (y + 1) % rowsPerStrip == 0 || y + 1 == height;
        if (jpeg && !lastOfStrip && endedearly(decoding.reader, seen))
            return false;
    }
    return true;
}

// 1-bit, 8-bit or 24-bit rows into `rows` (Mono whose index 0 is black, Grayscale8 or RGB888):
// MINISBLACK and RGB samples as they are, MINISWHITE ones inverted.
bool readplain(TIFF *tif, const TiffImageInfo &info, unsigned bits, PictureRows &rows, Decoding &decoding)
{
    if (!readrows(tif, info, bits, rows, decoding))
        return false;
    if (info.photometric == PHOTOMETRIC_MINISWHITE) {
        const size_t rowBytes = (size_t(info.width) * bits + 7) / 8;
        for (uint32_t y = 0; y < info.height; ++y) {
            uchar *row = rows.rows(int(y));
            for (size_t i = 0; i < rowBytes; ++i)
                row[i] = static_cast<uchar>(~row[i]);
        }
    }
    return true;
}

// Decoded by the codec as it is: plain rows, kept in the stored order as every reader here
// keeps them, give what the RGBA reader would at a quarter of the memory and much less time.
bool isplain(TIFF *tif)
{
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    return compression != COMPRESSION_OJPEG;
}

// 8-bit grey without extra samples.
bool isplaingrey8(TIFF *tif, const TiffImageInfo &info)
{
    return info.bitsPerSample == 8 && info.samplesPerPixel == 1 &&
           (info.photometric == PHOTOMETRIC_MINISWHITE || info.photometric == PHOTOMETRIC_MINISBLACK) && isplain(tif);
}

// 8-bit RGB in one plane without extra samples, or JPEG's YCbCr, which libjpeg turns into RGB
// as the RGBA reader has it do.
bool isplainrgb8(TIFF *tif, const TiffImageInfo &info)
{
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (info.bitsPerSample != 8 || info.samplesPerPixel != 3 || planar != PLANARCONFIG_CONTIG || !isplain(tif))
        return false;
    if (info.photometric == PHOTOMETRIC_YCBCR && info.compression == COMPRESSION_JPEG)
        return TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) == 1;
    return info.photometric == PHOTOMETRIC_RGB;
}

// Everything else goes through libtiff's RGBA reader, which knows palettes, 16 bits, CMYK,
// YCbCr and both JPEG kinds, tiles and separate planes, a band of whole strips or rows of tiles
// at a time. Asked for the file's own orientation it keeps the stored order, as the other
// readers do. Its pixels come premultiplied, so composing onto white is adding what the alpha
// leaves out.
bool readrgba(TIFF *tif, const TiffImageInfo &info, bool grey, PictureRows &rows, Decoding &decoding, QString &why)
{
    char message[1024] = {0};
    TIFFRGBAImage reader;
    if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&reader, tif, 1, message)) {
        why = QString::fromUtf8(message);
        return false;
    }
    const std::unique_ptr<TIFFRGBAImage, void (*)(TIFFRGBAImage *)> end(&reader, TIFFRGBAImageEnd);
    const uint32_t width = info.width, height = info.height;
    reader.req_orientation = uint16_t(info.orientation);

    uint32_t step = height;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &step);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &step);
    step = std::clamp<uint32_t>(step, 1, height);
    const qint64 stepBytes = qint64(width) * step * 4;
    if (stepBytes > TiffReader::kMaxSingleAllocation) {
        why = QStringLiteral("its strips or tiles are too large");
        return false;
    }
    // Whole strips or rows of tiles, about a mebibyte of pixels.
    const uint32_t band = step * uint32_t(std::clamp<qint64>((qint64(1) << 20) / stepBytes, 1, height / step + 1));
    const qint64 rasterBytes = qint64(width) * std::min(band, height) * 4;
    const auto raster = std::make_unique_for_overwrite<uint32_t[]>(size_t(rasterBytes / 4));
    decoding.note(rasterBytes);
    for (uint32_t y0 = 0; y0 < height; y0 += band) {
        const uint32_t count = std::min(band, height - y0);
        reader.row_offset = int(y0);
        reader.col_offset = 0;
        if (!TIFFRGBAImageGet(&reader, raster.get(), width, count))
            return false;
        uchar *out = rows.rows(int(y0), int(count));
        if (!out)
            return false;
        decoding.note(rows.reserved() + rasterBytes);
        for (uint32_t y = 0; y < count; ++y, out += rows.bytesPerLine()) {
            const uint32_t *in = raster.get() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t p = in[x];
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
    return info.samplesPerPixel - extra == 1;
}

} // namespace

void tiffresolution(const TiffImageInfo &info, double &xdpi, double &ydpi)
{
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
    const qsizetype before = m_reader.errorCount();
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
    if (!withinPixelLimit(info.width, info.height))
        return Result<Picture>::failure(cannotread(
            m_path, page, QStringLiteral("a %1 x %2 pixel image is too large").arg(info.width).arg(info.height)));

    TIFF *tif = m_reader.handle();
    m_reservedBytes = 0;
    qint64 held = 0;
    if (!dataholdsclaim(tif, info.compression, held))
        return Result<Picture>::failure(
            cannotread(m_path, page,
                       QStringLiteral("its %1 bytes of data cannot hold a %2 x %3 pixel image")
                           .arg(held)
                           .arg(info.width)
                           .arg(info.height)));
    const qsizetype afterDirectory = m_reader.errorCount();
    const int width = int(info.width), height = int(info.height);
    double xdpi = 0, ydpi = 0;
    tiffresolution(info, xdpi, ydpi);
    Decoding decoding{m_reader, m_reservedBytes};
    const auto picture = [&](PictureRows &rows) {
        QImage image = rows.take();
        if (image.isNull())
            return Result<Picture>::failure(cannotread(m_path, page, QStringLiteral("out of memory")));
        if (image.format() == QImage::Format_Mono)
            image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        // Every reader here keeps the stored order; the orientation says how to see it.
        return Result<Picture>::success(Picture::fromImage(image, xdpi, ydpi).withOrientation(info.orientation));
    };

    try {
        if (isbilevel(info)) {
            PictureRows rows(width, height, QImage::Format_Mono);
            if (readplain(tif, info, 1, rows, decoding) && m_reader.errorCount() == afterDirectory)
                return picture(rows);
            // As a last resort the colour reader gets its turn on the same image.
        }
        const bool grey = isgrey(tif, info);
        const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
        if (grey ? isplaingrey8(tif, info) : isplainrgb8(tif, info)) {
            PictureRows rows(width, height, format);
            if (readplain(tif, info, grey ? 8 : 24, rows, decoding) && m_reader.errorCount() == afterDirectory)
                return picture(rows);
            // Damaged data gets a second reading by the RGBA reader, which knows more kinds of
            // damage and has the last word.
        }
        const qsizetype beforeColour = m_reader.errorCount();
        PictureRows rows(width, height, format);
        QString why;
        if (!readrgba(tif, info, grey, rows, decoding, why) || m_reader.errorCount() != beforeColour)
            return Result<Picture>::failure(cannotread(
                m_path, page, lasterror(m_reader, beforeColour, why.isEmpty() ? QStringLiteral("damaged data") : why)));
        return picture(rows);
    } catch (const std::bad_alloc &) {
        return Result<Picture>::failure(cannotread(m_path, page, QStringLiteral("out of memory")));
    }
}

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
