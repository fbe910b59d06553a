/*
 * Builds TIFF, JPEG and PNG test files by driving libtiff, libjpeg and libpng, and patches the
 * stated size in files already encoded. The TIFF writers go straight to a path and report success
 * as a bool, while the JPEG and PNG encoders work in memory and return an empty array on failure.
 * For those two, an inner function holds the setjmp point and makes the library calls that may
 * jump back to it, and the outer function owns the library objects and releases them on either
 * outcome. The size patchers leave the coded pixels alone, so a small file can claim a huge
 * picture.
 */
#include "imagefixtures.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace sorrelin::imagefixtures {

namespace {

// A non-zero result tells libtiff the message is dealt with, so it does not go on to its global
// handler, which would print it.
int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// The casts to char keep the low eight bits, so no masking is needed: 0x0112 becomes 01 12 when
// big, 12 01 otherwise.
void appendU16(QByteArray &out, uint32_t v, bool big)
{
    if (big)
        out.append(char(v >> 8)).append(char(v));
    else
        out.append(char(v)).append(char(v >> 8));
}

void appendU32(QByteArray &out, uint32_t v, bool big)
{
    if (big)
        out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    else
        out.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
}

// The bitwise form of the CRC that PNG chunks carry, lowest bit first. Subtracting the low bit
// from 0u gives a mask of all ones or all zeros, so the polynomial is mixed in only when the bit
// shifted out was set.
uint32_t crc32(const unsigned char *data, size_t size)
{
    uint32_t crc = 0xffffffffu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

void putBig32(QByteArray &data, qsizetype at, uint32_t v)
{
    data[at] = char(v >> 24);
    data[at + 1] = char(v >> 16);
    data[at + 2] = char(v >> 8);
    data[at + 3] = char(v);
}

// libtiff's messages silenced: the tests judge what was written.
TIFF *openTiffForWriting(const QString &path)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF *tif = TIFFOpenExt(QFile::encodeName(path).constData(), "w", options);
    // The handlers were copied into the TIFF handle on opening, so the options need not outlive
    // this call.
    TIFFOpenOptionsFree(options);
    return tif;
}

// The fields of an image of 8-bit samples stored as one strip.
void setsinglestrip(TIFF *tif, int width, int height, int samples, int photometric, int compression)
{
    // TIFFSetField is variadic and converts nothing by itself, so each value is cast to the exact
    // type its tag is read back as. The same holds for the other TIFF writers here.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(photometric));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
}

} // namespace

bool writeStreamedGreyTiff(const QString &path, int width, int height, int compression,
                           const std::function<void(int y, unsigned char *row)> &row)
{
    TIFF *tif = openTiffForWriting(path);
    if (!tif)
        return false;
    setsinglestrip(tif, width, height, 1, PHOTOMETRIC_MINISBLACK, compression);
    // One buffer serves the whole image, which keeps memory use at a single row. The callback
    // should fill the full width, as bytes it leaves alone still hold what the row before put
    // there.
    std::vector<unsigned char> bytes(static_cast<size_t>(width));
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        row(y, bytes.data());
        ok = TIFFWriteScanline(tif, bytes.data(), uint32_t(y), 0) >= 0;
    }
    // TIFFClose also writes out the pending strip and the directory, so a single image needs no
    // TIFFWriteDirectory call.
    TIFFClose(tif);
    return ok;
}

int rowBytes(const TiffImage &image)
{
    // Adding 7 rounds up to whole bytes: 10 one-bit pixels give (10 + 7) / 8 = 2.
    return (image.width * image.bitsPerSample * image.samplesPerPixel + 7) / 8;
}

bool writeTiffImages(const QString &path, const std::vector<TiffImage> &images)
{
    TIFF *tif = openTiffForWriting(path);
    if (!tif)
        return false;
    bool ok = true;
    for (size_t n = 0; n < images.size() && ok; ++n) {
        const TiffImage &im = images[n];
        const int stride = rowBytes(im);
        // Samples shorter than the stated size would be read past their end below. A coded strip
        // is exempt because the samples are then not used.
        if (im.codedStrip.isEmpty() && im.samples.size() < qsizetype(stride) * im.height) {
            ok = false;
            break;
        }
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(im.width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(im.height));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(im.bitsPerSample));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(im.samplesPerPixel));
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(im.compression));
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(im.photometric));
        TIFFSetField(tif, TIFFTAG_FILLORDER, uint16_t(im.fillOrder));
        if (im.xResolution > 0)
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, im.xResolution);
        if (im.yResolution > 0)
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, im.yResolution);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(im.resolutionUnit));
        if (im.orientation)
            TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(im.orientation));
        // The tag takes a count and a pointer to that many values; here it describes exactly one
        // extra sample, which samplesPerPixel must already include.
        if (im.extraSamples) {
            uint16_t kind = uint16_t(im.extraSamples);
            TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &kind);
        }
        if (im.photometric == PHOTOMETRIC_SEPARATED)
            TIFFSetField(tif, TIFFTAG_INKSET, uint16_t(INKSET_CMYK));
        // The three colour tables lie one after another: with 768 entries n is 256, so green
        // starts at 256 and blue at 512. libtiff reads 2^bits entries from each pointer, which is
        // why BitsPerSample has to be set before this. The inner n hides the page counter only
        // within this block.
        if (!im.palette.empty()) {
            const size_t n = im.palette.size() / 3;
            TIFFSetField(tif, TIFFTAG_COLORMAP, im.palette.data(), im.palette.data() + n, im.palette.data() + 2 * n);
        }
        // These two settings belong to the JPEG codec and are known to libtiff only once the
        // compression tag has been set. With JPEGCOLORMODE_RGB the samples are handed over as RGB
        // and converted to YCbCr by the codec.
        if (im.compression == COMPRESSION_JPEG) {
            TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
            if (im.photometric == PHOTOMETRIC_YCBCR)
                TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        }
        // Page numbers count from 0 and are followed by the total, so the second of three images
        // gets 1 and 3.
        if (images.size() > 1) {
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, uint32_t(FILETYPE_PAGE));
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, uint16_t(n), uint16_t(images.size()));
        }
        const auto *data = reinterpret_cast<const unsigned char *>(im.samples.constData());
        // The coded bytes go in untouched, so the tags set above must describe them correctly; one
        // strip covers the full height.
        if (!im.codedStrip.isEmpty()) {
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(im.height));
            ok = TIFFWriteRawStrip(tif, 0, const_cast<char *>(im.codedStrip.constData()),
                                   tmsize_t(im.codedStrip.size())) >= 0;
        } else if (im.tileSize > 0) {
            TIFFSetField(tif, TIFFTAG_TILEWIDTH, uint32_t(im.tileSize));
            TIFFSetField(tif, TIFFTAG_TILELENGTH, uint32_t(im.tileSize));
            // Bytes in one row of a tile. TIFF tile sides are multiples of 16, so the left edge of
            // a tile falls on a byte boundary even with 1-bit samples.
            const int tileRow = (im.tileSize * im.bitsPerSample * im.samplesPerPixel + 7) / 8;
            // The size depends on the tile tags, so it is asked for only after they are set.
            std::vector<unsigned char> tile(size_t(TIFFTileSize(tif)));
            for (int y0 = 0; y0 < im.height && ok; y0 += im.tileSize) {
                for (int x0 = 0; x0 < im.width && ok; x0 += im.tileSize) {
                    // Tiles are stored at full size even where they hang over the right or bottom
                    // edge. Clearing the buffer first keeps the part outside the image at zero
                    // instead of showing the tile before.
                    std::fill(tile.begin(), tile.end(), 0);
                    const int x0Byte = x0 * im.bitsPerSample * im.samplesPerPixel / 8;
                    // Stops at the end of the source row: for a grey 8-bit image 20 wide with
                    // tiles of 16, the second tile starts at byte 16 and copies min(16, 20 - 16) =
                    // 4 bytes per row.
                    const int count = std::min(tileRow, stride - x0Byte);
                    for (int y = y0; y < std::min(im.height, y0 + im.tileSize); ++y)
                        std::memcpy(tile.data() + size_t(y - y0) * tileRow, data + size_t(y) * stride + x0Byte,
                                    size_t(count));
                    ok = TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, uint32_t(x0), uint32_t(y0), 0, 0), tile.data(),
                                              tmsize_t(tile.size())) >= 0;
                }
            }
        } else {
            const int rps = im.rowsPerStrip > 0 ? im.rowsPerStrip : im.height;
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rps));
            for (int y0 = 0, s = 0; y0 < im.height && ok; y0 += rps, ++s) {
                // The last strip may be shorter: 16 rows in strips of 6 are written as 6, 6 and 4.
                const int rows = std::min(rps, im.height - y0);
                ok = TIFFWriteEncodedStrip(tif, uint32_t(s), const_cast<unsigned char *>(data + size_t(y0) * stride),
                                           tmsize_t(rows) * stride) >= 0;
            }
        }
        // Finishes this image's directory and starts an empty one, so tags that are set only under
        // a condition do not carry over to the next page.
        ok = ok && TIFFWriteDirectory(tif) == 1;
    }
    TIFFClose(tif);
    return ok;
}

bool writeOldStyleJpegTiff(const QString &path, int width, int height, const QByteArray &jpeg)
{
    TIFF *tif = openTiffForWriting(path);
    if (!tif)
        return false;
    setsinglestrip(tif, width, height, 3, PHOTOMETRIC_YCBCR, COMPRESSION_OJPEG);
    // Raw: the stream goes in as it is, without the (missing) encoder.
    bool ok = TIFFWriteRawStrip(tif, 0, const_cast<char *>(jpeg.constData()), tmsize_t(jpeg.size())) >= 0;
    // Written explicitly so that a failure reaches the result, since TIFFClose returns nothing.
    ok = ok && TIFFWriteDirectory(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// --- JPEG ------------------------------------------------------------------------------

namespace {

struct JpegFailure
{
    // Has to stay the first member: jpegfail() gets a pointer to it and casts that back to the
    // whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

// Replaces libjpeg's default, which ends the process. An error_exit handler must not return, so it
// jumps back into jpegencode().
void jpegfail(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegFailure *>(cinfo->err)->jump, 1);
}

bool jpegencode(jpeg_compress_struct &c, JpegFailure &failure, const JpegImage &im, unsigned char **out,
                unsigned long *size)
{
    // The error manager and the jump point are in place before jpeg_create_compress, which can
    // itself fail.
    c.err = jpeg_std_error(&failure.mgr);
    failure.mgr.error_exit = jpegfail;
    if (setjmp(failure.jump))
        return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, out, size);
    c.image_width = JDIMENSION(im.width);
    c.image_height = JDIMENSION(im.height);
    c.input_components = im.components;
    c.in_color_space = J_COLOR_SPACE(im.inSpace);
    // Derives its settings from the input colour space and resets the others, so in_color_space
    // comes before it and the quality, arithmetic coding and density after it.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, J_COLOR_SPACE(im.jpegSpace));
    jpeg_set_quality(&c, im.quality, TRUE);
    c.arith_code = im.arithmetic ? TRUE : FALSE;
    // jpeg_set_colorspace turns the JFIF header on for grey and YCbCr, so it can be switched off
    // only after that call.
    if (!im.jfif)
        c.write_JFIF_header = FALSE;
    c.density_unit = UINT8(im.densityUnit);
    c.X_density = UINT16(im.xDensity);
    c.Y_density = UINT16(im.yDensity);
    jpeg_start_compress(&c, TRUE);
    // Extra markers are accepted only between jpeg_start_compress and the first scanline.
    // JPEG_APP0 + 1 is APP1, the marker EXIF lives in.
    if (!im.exif.isEmpty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(im.exif.constData()),
                          unsigned(im.exif.size()));
    const int stride = im.width * im.components;
    // libjpeg advances next_scanline itself, by the one row handed over in each round.
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            reinterpret_cast<JSAMPROW>(const_cast<char *>(im.pixels.constData())) + size_t(c.next_scanline) * stride;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

} // namespace

QByteArray encodeJpeg(const JpegImage &image)
{
    if (image.pixels.size() < qsizetype(image.width) * image.height * image.components)
        return {};
    jpeg_compress_struct c;
    // Zeroed so that jpeg_destroy_compress finds no memory manager, and does nothing, if creation
    // failed before setting one up.
    std::memset(&c, 0, sizeof c);
    JpegFailure failure;
    unsigned char *out = nullptr;
    unsigned long size = 0;
    const bool ok = jpegencode(c, failure, image, &out, &size);
    // The bytes are copied out first, as the buffer came from jpeg_mem_dest, which leaves it to
    // the caller to free.
    QByteArray bytes = ok ? QByteArray(reinterpret_cast<const char *>(out), qsizetype(size)) : QByteArray();
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

// Lays out a TIFF header, one directory of three entries and the two rationals it points to.
// Offsets count from the TIFF header and not from the "Exif" prefix, which is therefore added
// last.
QByteArray exifResolution(double x, double y, int unit, bool big)
{
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    QByteArray tiff = big ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    appendU32(tiff, 8, big);
    appendU16(tiff, 3, big);
    // Header, entry count, three entries of 12 bytes and the link to the next directory: 8 + 2 +
    // 36 + 4 = 50. The second rational follows 8 bytes later, at 58.
    const uint32_t rationals = 8 + 2 + 3 * 12 + 4;
    // XResolution, YResolution: RATIONAL at `rationals`; ResolutionUnit: SHORT in place.
    appendU16(tiff, 0x011a, big), appendU16(tiff, 5, big), appendU32(tiff, 1, big), appendU32(tiff, rationals, big);
    appendU16(tiff, 0x011b, big), appendU16(tiff, 5, big), appendU32(tiff, 1, big), appendU32(tiff, rationals + 8, big);
    // A SHORT sits at the front of the four-byte value field in either byte order, so the two
    // padding bytes come after it.
    appendU16(tiff, 0x0128, big), appendU16(tiff, 3, big), appendU32(tiff, 1, big),
        appendU16(tiff, uint32_t(unit), big), appendU16(tiff, 0, big);
    appendU32(tiff, 0, big);
    // Stored as hundredths over 100, with further decimals cut off: 72.5 becomes 7250 / 100.
    appendU32(tiff, uint32_t(x * 100), big), appendU32(tiff, 100, big);
    appendU32(tiff, uint32_t(y * 100), big), appendU32(tiff, 100, big);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// The same layout as exifResolution() with a single entry, whose value fits in place, so no data
// follows the directory. The orientation is not checked against 1 to 8, which allows values
// outside that range.
QByteArray exifOrientation(int orientation, bool big)
{
    QByteArray tiff = big ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    appendU32(tiff, 8, big);
    appendU16(tiff, 1, big);
    appendU16(tiff, 0x0112, big), appendU16(tiff, 3, big), appendU32(tiff, 1, big),
        appendU16(tiff, uint32_t(orientation), big), appendU16(tiff, 0, big);
    appendU32(tiff, 0, big);
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Looks for the first FF C0 or FF C2 pair, so progressive files are covered as well as baseline
// ones. It steps byte by byte and does not follow segment lengths, so no earlier segment, such as
// an EXIF block, may contain such a pair. The result is empty when none is found.
QByteArray withJpegSize(QByteArray jpeg, uint16_t width, uint16_t height)
{
    for (qsizetype i = 2; i + 9 < jpeg.size(); ++i) {
        if (uchar(jpeg[i]) == 0xff && (uchar(jpeg[i + 1]) == 0xc0 || uchar(jpeg[i + 1]) == 0xc2)) {
            // After the marker come two length bytes and one precision byte, which puts the height
            // at 5 and the width behind it at 7.
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width);
            return jpeg;
        }
    }
    return {};
}

// --- PNG -------------------------------------------------------------------------------

namespace {

// libpng requires that an error handler does not return; this jumps to the point set in
// pngencode().
void pngfail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngquiet(png_structp, png_const_charp) {}

void pngappend(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Nothing to flush in memory, but the function is needed: given a null pointer, libpng would use
// its own flush, which takes the QByteArray for a FILE.
void pngflush(png_structp) {}

bool pngencode(png_structp png, png_infop info, const PngImage &im, QByteArray *out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, pngappend, pngflush);
    png_set_IHDR(png, info, png_uint_32(im.width), png_uint_32(im.height), im.bitDepth, im.colourType,
                 im.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!im.palette.empty()) {
        std::vector<png_color> colours(im.palette.size() / 3);
        for (size_t i = 0; i < colours.size(); ++i)
            colours[i] = {im.palette[3 * i], im.palette[3 * i + 1], im.palette[3 * i + 2]};
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
    }
    if (!im.paletteAlpha.empty())
        png_set_tRNS(png, info, im.paletteAlpha.data(), int(im.paletteAlpha.size()), nullptr);
    // -1 stands for no transparency because 0, black, is a valid transparent grey.
    if (im.transparentGrey >= 0) {
        png_color_16 grey{};
        grey.gray = png_uint_16(im.transparentGrey);
        png_set_tRNS(png, info, nullptr, 0, &grey);
    }
    if (im.xPixelsPerMetre)
        png_set_pHYs(png, info, im.xPixelsPerMetre, im.yPixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // PNG stores 16-bit samples big-endian. The swap is a transformation of the rows and is
    // requested after png_write_info, as libpng expects.
    if (im.bitDepth == 16)
        png_set_swap(png); // rows are given little-endian
    std::vector<png_bytep> rows(static_cast<size_t>(im.height));
    const int stride = pngRowBytes(im);
    for (int y = 0; y < im.height; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<char *>(im.rows.constData())) + size_t(y) * stride;
    // Takes the whole image at once because an interlaced picture is passed over several times;
    // libpng runs those passes itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

} // namespace

// Grey and palette images have one channel and take the default. Rows round up to whole bytes: a
// 1-bit image 10 wide needs 2, a 16-bit RGB image 5 wide needs 30.
int pngRowBytes(const PngImage &image)
{
    int channels = 1;
    switch (image.colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        break;
    }
    return (image.width * channels * image.bitDepth + 7) / 8;
}

QByteArray encodePng(const PngImage &image)
{
    if (image.rows.size() < qsizetype(pngRowBytes(image)) * image.height)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngfail, pngquiet);
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    const bool ok = pngencode(png, info, image, &out);
    png_destroy_write_struct(&png, &info);
    return ok ? out : QByteArray();
}

QByteArray withPngSize(QByteArray png, uint32_t width, uint32_t height)
{
    // signature (8), IHDR length (4), "IHDR" (4), data (13), CRC (4)
    if (png.size() < 33)
        return {};
    putBig32(png, 16, width);
    putBig32(png, 20, height);
    // The CRC covers the chunk type and its data, 4 + 13 = 17 bytes from offset 12, and is stored
    // right behind them at 29. It has to be computed after both sizes are in place.
    putBig32(png, 29, crc32(reinterpret_cast<const unsigned char *>(png.constData()) + 12, 17));
    return png;
}

QByteArray withTiffSize(QByteArray tiff, uint16_t width, uint16_t height)
{
    if (tiff.size() < 8 || !tiff.startsWith("II"))
        return {};
    auto u16 = [&](qsizetype at) { return uint32_t(uchar(tiff[at])) | uint32_t(uchar(tiff[at + 1])) << 8; };
    // The header's 32-bit directory offset, put together from two 16-bit halves.
    const qsizetype ifd = qsizetype(u16(4) | u16(6) << 16);
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        // Entries are 12 bytes each and follow the two-byte count: with the directory at 8, the
        // second entry starts at 8 + 2 + 12 = 22.
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        const uint32_t tag = u16(entry);
        if (tag == 256 || tag == 257) {
            const uint16_t value = tag == 256 ? width : height;
            // Only the low two bytes of the value field change. That is the whole value of a
            // SHORT; a LONG keeps its upper half, so its old size must have been below 65536.
            tiff[entry + 8] = char(value);
            tiff[entry + 9] = char(value >> 8);
        }
    }
    return tiff;
}

} // namespace sorrelin::imagefixtures
