/*
 * Checks the TIFF decoder on files built from raw samples, in strips and tiles and in several
 * codings and colour kinds. Pixel formulas feed both the file and the expected picture, so many
 * checks come down to writing, decoding and comparing. Byte-level helpers patch finished files,
 * changing directory entries or JPEG frame sizes, to get false sizes, strips past the end and
 * floods of warnings. The tests on those look at errors, reserved memory and a silent stderr
 * instead of pixels. The helpers take little-endian files with 12-byte directory entries.
 */
#include "imaging/tiffdecoder.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagechecks.h"
#include "support/imagefixtures.h"
#include "support/orientedpictures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <cstring>
#include <functional>

#include <unistd.h>

using namespace sorrelin;
namespace ix = sorrelin::imagefixtures;
namespace fx = sorrelin::fixtures;

namespace {

// A pattern with black and white runs of several lengths on every row.
bool blackat(int x, int y)
{
    // Pairs of pixels shift with the row: row 0 starts black at 0, 1, 6 and 7, row 1 at 4, 5, 10
    // and 11. The diagonal adds single pixels, such as x = 1 in row 1.
    return (x / 2 + y) % 3 == 0 || x == y;
}

QByteArray bilevelSamples(int width, int height, bool whiteIsZero)
{
    // Rows are padded to whole bytes: 37 pixels take 5 bytes, with 3 spare bits left at 0.
    const int stride = (width + 7) / 8;
    QByteArray out(stride * height, '\0');
    // A bit is set for black when white is zero, and for white otherwise, so both photometrics
    // carry the same visible picture. The first pixel of a byte is its top bit: x = 10 sets 0x80
    // >> 2 = 0x20 in byte 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (blackat(x, y) == whiteIsZero)
                out[y * stride + x / 8] = char(uchar(out[y * stride + x / 8]) | (0x80 >> (x % 8)));
    return out;
}

// Samples from a per-pixel function giving `channels` values of `bits` (8 or 16) each.
QByteArray samples(int width, int height, int channels, int bits, const std::function<int(int, int, int)> &value)
{
    // Channels are interleaved and rows have no padding, so a 40 x 24 picture of three channels is
    // 2880 bytes at 8 bits and 5760 at 16.
    QByteArray out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v = value(x, y, c);
                if (bits == 16) {
                    // Narrowed to two bytes first, so that the append copies the whole sample and
                    // not part of a wider int.
                    const uint16_t s = uint16_t(v);
                    out.append(reinterpret_cast<const char *>(&s), 2); // native order, as libtiff takes it
                } else {
                    out.append(char(v));
                }
            }
    return out;
}

int grey(int x, int y)
{
    // The mask wraps the sum: x = 39, y = 23 gives 507 + 161 = 668, stored as 156.
    return (x * 13 + y * 7) & 0xff;
}

// Sets a LONG or SHORT value of the first directory of a little-endian TIFF.
QByteArray withTag(QByteArray tiff, uint16_t tag, uint32_t value)
{
    // Reads from the function's own copy of the file, low byte first; the caller's array is left
    // alone.
    auto u16 = [&](qsizetype at) { return uint32_t(uchar(tiff[at])) | uint32_t(uchar(tiff[at + 1])) << 8; };
    // Bytes 4 to 7 of the header hold the offset of the first directory, which opens with a 2-byte
    // entry count followed by the entries.
    const qsizetype ifd = qsizetype(u16(4) | u16(6) << 16);
    for (uint32_t i = 0; i < u16(ifd); ++i) {
        const qsizetype entry = ifd + 2 + qsizetype(i) * 12;
        if (u16(entry) == tag) {
            // The value sits 8 bytes into the entry, after tag, type and count. Type 3 is SHORT
            // and gets 2 bytes, the low half of the value; other types get 4. This suits entries
            // with a single value: when the values don't fit in the field it holds their offset,
            // and that is what would be overwritten.
            for (int b = 0; b < (u16(entry + 2) == 3 ? 2 : 4); ++b)
                tiff[entry + 8 + b] = char(value >> (8 * b));
        }
    }
    // A tag that isn't in the directory leaves the file as it was, since no entry is added.
    return tiff;
}

} // namespace

class TiffDecoderTest : public sorrelin::fixtures::FolderTest
{
};

// The cases all store the same visible picture, so one formula can judge them whatever the coding,
// polarity, bit order or layout.
TEST_F(TiffDecoderTest, BilevelImagesStayOneBitInEveryCodingAndLayout)
{
    struct Case
    {
        const char *name;
        int compression;
        int photometric;
        int fillOrder;
        int tileSize;
        int rowsPerStrip;
    };
    const Case cases[] = {
        {"uncompressed", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, 0},
        {"uncompressed-miniswhite", COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, 5},
        {"g3", COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, 0},
        {"g3-lsb-first", COMPRESSION_CCITTFAX3, PHOTOMETRIC_MINISWHITE, FILLORDER_LSB2MSB, 0, 7},
        {"g4", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, 0},
        {"g4-minisblack", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, 0},
        {"packbits", COMPRESSION_PACKBITS, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 0, 4},
        {"lzw", COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 0, 0},
        {"tiled-g4", COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, FILLORDER_MSB2LSB, 16, 0},
        {"tiled-uncompressed", COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, FILLORDER_MSB2LSB, 16, 0},
    };
    // Chosen to leave partial units at the edges: 16-pixel tiles come to 3 x 2, the last column 5
    // pixels wide and the last row 5 high, and with 5 rows to a strip the last strip has a single
    // row.
    const int width = 37, height = 21;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ix::TiffImage image{.width = width,
                            .height = height,
                            .bitsPerSample = 1,
                            .photometric = c.photometric,
                            .compression = c.compression,
                            .fillOrder = c.fillOrder,
                            .tileSize = c.tileSize,
                            .rowsPerStrip = c.rowsPerStrip};
        image.samples = bilevelSamples(width, height, c.photometric == PHOTOMETRIC_MINISWHITE);
        ASSERT_TRUE(ix::writeTiffImages(path("bilevel.tif"), {image}));

        const auto picture = decodetiff(path("bilevel.tif"), 1);
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        const Picture &p = picture.value();
        // An ASSERT, because pixelIndex below only means something for an indexed image.
        ASSERT_EQ(p.kind(), Picture::Kind::Mono);
        ASSERT_EQ(p.size(), QSize(width, height));
        // Index 0 has to mean black for both photometrics, so MINISWHITE bits passed through
        // unchanged would be caught here. Adding a bool counts the pixels that differ.
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += (p.image().pixelIndex(x, y) == 0) != blackat(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(TiffDecoderTest, EveryReaderKeepsTheStoredOrderAndGivesTheOrientation)
{
    // Each of the three readers: 1-bit rows (G4, whose data goes with the picture), plain 8-bit
    // grey rows, and libtiff's RGBA reader, which would mirror the picture itself if asked to.
    const struct
    {
        const char *name;
        int bits, samples, photometric, compression, orientation;
    } cases[] = {
        {"g4, turned a quarter", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 6},
        {"g4, mirrored", 1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4, 2},
        {"grey, bottom row first", 8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, 4},
        {"rgb, mirrored", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 2},
        {"rgb, turned back", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, 8},
        {"rgb, upside down", 8, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, 3},
    };
    // Not square, so a quarter turn that kept the width and height would show.
    const QImage upright = fx::quadrants(32, 48);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage shown = c.bits == 1      ? upright.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                             : c.samples == 1 ? upright.convertToFormat(QImage::Format_Grayscale8)
                                              : upright;
        // `shown` is the picture as a viewer should see it and `stored` the one that goes into the
        // file. Decoding must give `stored` together with the orientation, and upright() must turn
        // that back into `shown`.
        const QImage stored = fx::storedfororientation(shown, c.orientation);
        ix::TiffImage tiff{.width = stored.width(),
                           .height = stored.height(),
                           .bitsPerSample = c.bits,
                           .samplesPerPixel = c.samples,
                           .photometric = c.photometric,
                           .compression = c.compression,
                           .orientation = c.orientation};
        for (int y = 0; y < stored.height(); ++y) {
            // QImage pads scan lines to 4 bytes, and the rows in the file must not have that: a
            // 1-bit row of 48 pixels is 6 bytes out of a line of 8. The RGB cases copy three bytes
            // a pixel, so `stored` has to be a 24-bit image there.
            const int bytes = c.bits == 1 ? (stored.width() + 7) / 8 : stored.width() * c.samples;
            QByteArray row(reinterpret_cast<const char *>(stored.constScanLine(y)), bytes);
            // MINISWHITE needs 1 for black. If index 0 of the image is black, its bits mean the
            // opposite and are flipped; otherwise they already fit. Only the 1-bit cases have this
            // photometric, so color(0) is asked of indexed images alone.
            if (c.photometric == PHOTOMETRIC_MINISWHITE && stored.color(0) == qRgb(0, 0, 0))
                for (char &b : row)
                    b = char(~b);
            tiff.samples += row;
        }
        ASSERT_TRUE(ix::writeTiffImages(path("oriented.tif"), {tiff}));

        const auto picture = decodetiff(path("oriented.tif"), 1);
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        EXPECT_EQ(picture.value().orientation(), c.orientation);
        // The decoder must not turn the pixels itself, or upright() would turn them a second time.
        EXPECT_TRUE(checks::samergb(picture.value().image(), stored));
        EXPECT_TRUE(checks::samergb(picture.value().upright().image(), shown));
    }
}

TEST_F(TiffDecoderTest, GreyAndColourKindsDecodeToTheirPixels)
{
    struct Case
    {
        const char *name;
        ix::TiffImage image;
        Picture::Kind kind;
        std::function<QRgb(int, int)> expected;
        // Besides bounding the channel error, a value above 2 marks a case as JPEG-coded, for
        // which the comparison below skips the columns round the seam.
        int tolerance;
    };
    // A TIFF palette is three runs of 16-bit values: the reds, then the greens, then the blues.
    // Index 10 gives (10, 245, 5), each times 257 to fill 16 bits.
    std::vector<uint16_t> palette(3 * 256);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i)] = uint16_t(i * 257);
        palette[size_t(256 + i)] = uint16_t((255 - i) * 257);
        palette[size_t(512 + i)] = uint16_t((i / 2) * 257);
    }
    auto paletteIndex = [](int x, int y) { return (x + y * 3) & 0xff; };
    auto g = [](int v) { return qRgb(v, v, v); };
    // Keeps the unmasked formulas within a byte, x * 6 reaching 234 and y * 10 reaching 230. With
    // tiles of 16, both sides end in half a tile.
    const int w = 40, h = 24;
    auto rgb = [](int x, int y) { return qRgb(x * 6, y * 10, 128); };
    // Takes the samples from rgb, the same function the cases name as their expected colour, so
    // file and expectation can't drift apart. At 16 bits, 128 becomes 128 * 257 = 0x8080.
    auto rgbSamples = [&](int bits) {
        return samples(w, h, 3, bits, [&](int x, int y, int c) {
            const QRgb v = rgb(x, y);
            const int s = c == 0 ? qRed(v) : c == 1 ? qGreen(v) : qBlue(v);
            return bits == 16 ? s * 257 : s;
        });
    };
    // Two flat halves, so JPEG's loss stays small away from the seam.
    auto halves = [](int x, int) { return x < 20 ? qRgb(200, 40, 40) : qRgb(30, 90, 220); };

    // For MINISWHITE the expected grey is 255 minus the sample. The grey-alpha case stores black
    // with alpha x * 6, which on white shows as 255 - x * 6; its tolerance of 2, like that of
    // rgba-unassociated, leaves room for rounding in the blend.
    std::vector<Case> cases = {
        {"grey8",
         {.width = w, .height = h, .samples = samples(w, h, 1, 8, [](int x, int y, int) { return grey(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(grey(x, y)); },
         0},
        {"grey8-miniswhite",
         {.width = w,
          .height = h,
          .photometric = PHOTOMETRIC_MINISWHITE,
          .samples = samples(w, h, 1, 8, [](int x, int y, int) { return grey(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(255 - grey(x, y)); },
         0},
        {"grey16",
         {.width = w,
          .height = h,
          .bitsPerSample = 16,
          .samples = samples(w, h, 1, 16, [](int x, int y, int) { return grey(x, y) * 257; })},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(grey(x, y)); },
         1},
        {"grey4",
         {.width = w,
          .height = h,
          .bitsPerSample = 4,
          .samples =
              [&] {
                  // Two pixels to a byte, the left one in the high half: row 0 starts 0x01, 0x23.
                  // The width is even, so no byte is left half filled.
                  QByteArray out;
                  for (int y = 0; y < h; ++y)
                      for (int x = 0; x < w; x += 2)
                          out.append(char(((x + y) & 15) << 4 | ((x + 1 + y) & 15)));
                  return out;
              }()},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(((x + y) & 15) * 17); },
         0},
        {"grey-deflate-tiled",
         {.width = w,
          .height = h,
          .compression = COMPRESSION_ADOBE_DEFLATE,
          .tileSize = 16,
          .samples = samples(w, h, 1, 8, [](int x, int y, int) { return grey(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(grey(x, y)); },
         0},
        {"grey8-lzw-strips-miniswhite",
         {.width = w,
          .height = h,
          .photometric = PHOTOMETRIC_MINISWHITE,
          .compression = COMPRESSION_LZW,
          .rowsPerStrip = 5,
          .samples = samples(w, h, 1, 8, [](int x, int y, int) { return grey(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(255 - grey(x, y)); },
         0},
        {"grey8-tiled-miniswhite",
         {.width = w,
          .height = h,
          .photometric = PHOTOMETRIC_MINISWHITE,
          .tileSize = 16,
          .samples = samples(w, h, 1, 8, [](int x, int y, int) { return grey(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return g(255 - grey(x, y)); },
         0},
        {"grey-alpha",
         {.width = w,
          .height = h,
          .samplesPerPixel = 2,
          .extraSamples = EXTRASAMPLE_UNASSALPHA,
          .samples = samples(w, h, 2, 8, [](int x, int, int c) { return c == 0 ? 0 : x * 6; })},
         Picture::Kind::Grey,
         [&](int x, int) { return g(255 - x * 6); },
         2},
        {"grey-jpeg",
         {.width = w,
          .height = h,
          .compression = COMPRESSION_JPEG,
          .rowsPerStrip = 16,
          .samples = samples(w, h, 1, 8, [](int x, int, int) { return x < 20 ? 60 : 190; })},
         Picture::Kind::Grey,
         [](int x, int) { return x < 20 ? qRgb(60, 60, 60) : qRgb(190, 190, 190); },
         12},
        {"palette8",
         {.width = w,
          .height = h,
          .photometric = PHOTOMETRIC_PALETTE,
          .palette = palette,
          .samples = samples(w, h, 1, 8, [&](int x, int y, int) { return paletteIndex(x, y); })},
         Picture::Kind::Rgb,
         [&](int x, int y) {
             // The same formula that filled the palette, without the factor of 257.
             const int i = paletteIndex(x, y);
             return qRgb(i, 255 - i, i / 2);
         },
         0},
        {"rgb8",
         {.width = w, .height = h, .samplesPerPixel = 3, .photometric = PHOTOMETRIC_RGB, .samples = rgbSamples(8)},
         Picture::Kind::Rgb,
         rgb,
         0},
        {"rgb16",
         {.width = w,
          .height = h,
          .bitsPerSample = 16,
          .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_RGB,
          .samples = rgbSamples(16)},
         Picture::Kind::Rgb,
         rgb,
         1},
        {"rgb-lzw-tiled",
         {.width = w,
          .height = h,
          .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_RGB,
          .compression = COMPRESSION_LZW,
          .tileSize = 16,
          .samples = rgbSamples(8)},
         Picture::Kind::Rgb,
         rgb,
         0},
        {"rgba-unassociated",
         {.width = w,
          .height = h,
          .samplesPerPixel = 4,
          .photometric = PHOTOMETRIC_RGB,
          .extraSamples = EXTRASAMPLE_UNASSALPHA,
          .samples = samples(w, h, 4, 8, [](int x, int, int c) { return c == 3   ? x * 6
                                                                        : c == 0 ? 255
                                                                                 : 0; })},
         Picture::Kind::Rgb,
         [](int x, int) { return qRgb(255, 255 - x * 6, 255 - x * 6); },
         2},
        {"cmyk",
         {.width = w,
          .height = h,
          .samplesPerPixel = 4,
          .photometric = PHOTOMETRIC_SEPARATED,
          .samples = samples(w, h, 4, 8, [](int x, int y, int c) { return c == 0   ? x * 6
                                                                          : c == 3 ? y * 4
                                                                                   : 0; })},
         Picture::Kind::Rgb,
         [](int x, int y) {
             // Black ink scales what the other inks leave. At x = 10, y = 10 cyan is 60 and black
             // 40, so k is 215, red is 195 * 215 / 255 = 164, and green and blue, with no ink of
             // their own, stay at 215.
             const int k = 255 - y * 4;
             return qRgb((255 - x * 6) * k / 255, k, k);
         },
         1},
        {"ycbcr-jpeg",
         {.width = w,
          .height = h,
          .samplesPerPixel = 3,
          .photometric = PHOTOMETRIC_YCBCR,
          .compression = COMPRESSION_JPEG,
          .rowsPerStrip = 16,
          .samples =
              [&] {
                  // Despite the YCbCr photometric, these samples are red, green and blue, and the
                  // expected colour is the same RGB. The conversion therefore has to happen while
                  // the file is written, and the decoder has to undo it.
                  return samples(w, h, 3, 8, [&](int x, int y, int c) {
                      const QRgb v = halves(x, y);
                      return c == 0 ? qRed(v) : c == 1 ? qGreen(v) : qBlue(v);
                  });
              }()},
         Picture::Kind::Rgb,
         halves,
         14},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ix::writeTiffImages(path("kind.tif"), {c.image}));
        const auto picture = decodetiff(path("kind.tif"), 1);
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        const Picture &p = picture.value();
        ASSERT_EQ(p.kind(), c.kind);
        ASSERT_EQ(p.size(), QSize(w, h));
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The edge at x = 20 falls inside the 8-pixel JPEG block from 16 to 23, where the
                // coding smears it, so those columns are left out. The other cases have tolerances
                // of 2 or less and are compared in full.
                if (c.tolerance > 2 && (x >= 16 && x < 24))
                    continue; // the seam of a JPEG-coded picture
                const QRgb got = p.image().pixel(x, y), want = c.expected(x, y);
                worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                  std::abs(qBlue(got) - qBlue(want))});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(TiffDecoderTest, OldStyleJpegImagesDecodeInColour)
{
    ix::JpegImage jpeg{.width = 32, .height = 16, .jfif = false};
    // One flat colour, (200, 40, 40), keeps the JPEG loss small, and a red far from the other two
    // shows whether the colour conversion was done.
    jpeg.pixels = samples(32, 16, 3, 8, [](int, int, int c) { return c == 0 ? 200 : 40; });
    ASSERT_TRUE(ix::writeOldStyleJpegTiff(path("ojpeg.tif"), 32, 16, ix::encodeJpeg(jpeg)));
    const auto picture = decodetiff(path("ojpeg.tif"), 1);
    ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
    EXPECT_EQ(picture.value().kind(), Picture::Kind::Rgb);
    EXPECT_EQ(picture.value().size(), QSize(32, 16));
    // One pixel from the middle stands for the whole flat picture; the margin of 6 allows for the
    // coding and the colour conversion.
    const QRgb centre = picture.value().image().pixel(16, 8);
    EXPECT_NEAR(qRed(centre), 200, 6);
    EXPECT_NEAR(qGreen(centre), 40, 6);
    EXPECT_NEAR(qBlue(centre), 40, 6);
}

TEST_F(TiffDecoderTest, ResolutionIsReadPerAxisAndPerPageWithItsUnit)
{
    struct Case
    {
        float x, y;
        int unit;
        double xdpi, ydpi;
    };
    // 118.11 per centimetre * 2.54 is 299.9994 dpi. Without a unit the lower axis is taken as 72,
    // so 2 to 1 becomes 144 by 72. When one axis is zero, the other serves for both.
    const Case cases[] = {
        {204, 98, RESUNIT_INCH, 204, 98}, // a fax page
        {118.11f, 118.11f, RESUNIT_CENTIMETER, 300, 300},
        {2, 1, RESUNIT_NONE, 144, 72},    // only the ratio
        {0, 150, RESUNIT_INCH, 150, 150}, // one axis given
        {0, 0, RESUNIT_INCH, 72, 72},     // none: 72 dpi
    };
    // The cases become pages of one file, so a resolution carried over from one page to the next
    // would show.
    std::vector<ix::TiffImage> pages;
    for (const Case &c : cases) {
        ix::TiffImage page{.width = 8, .height = 4, .xResolution = c.x, .yResolution = c.y, .resolutionUnit = c.unit};
        page.samples = QByteArray(32, '\x40');
        pages.push_back(page);
    }
    ASSERT_TRUE(ix::writeTiffImages(path("res.tif"), pages));
    TiffDecoder decoder;
    ASSERT_TRUE(decoder.open(path("res.tif")));
    ASSERT_EQ(decoder.pageCount(), int(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Pages count from 1, while the cases count from 0.
        const auto picture = decoder.decode(qint64(i) + 1);
        ASSERT_TRUE(picture.ok());
        EXPECT_NEAR(picture.value().xdpi(), cases[i].xdpi, 0.01);
        EXPECT_NEAR(picture.value().ydpi(), cases[i].ydpi, 0.01);
    }
}

TEST_F(TiffDecoderTest, EveryPageOfAMultiPageFileIsItsOwnImage)
{
    std::vector<ix::TiffImage> pages;
    for (int n = 0; n < 5; ++n) {
        // Size and grey both change with n, from 10 x 20 at grey 0 to 14 x 16 at grey 160, so one
        // page taken for another fails on either.
        ix::TiffImage page{.width = 10 + n, .height = 20 - n};
        page.samples = QByteArray(page.width * page.height, char(n * 40));
        pages.push_back(page);
    }
    ASSERT_TRUE(ix::writeTiffImages(path("five.tif"), pages));
    TiffDecoder decoder;
    ASSERT_TRUE(decoder.open(path("five.tif")));
    for (int n = 1; n <= 5; ++n) {
        const auto picture = decoder.decode(n);
        ASSERT_TRUE(picture.ok());
        // Here n counts from 1, not from 0 as above, so page 3 is 12 x 18 with grey 80.
        EXPECT_EQ(picture.value().size(), QSize(9 + n, 21 - n));
        EXPECT_EQ(qGray(picture.value().image().pixel(0, 0)), (n - 1) * 40);
        // Asked between two decodes on the same decoder, so reading a header must not upset the
        // decoding of the next page.
        EXPECT_EQ(decoder.header(n).value().size, QSize(9 + n, 21 - n));
    }
    EXPECT_EQ(decodetiff(path("five.tif"), 3).value().size(), QSize(12, 18));
    // Just before the first page, just past the last, and negative; each must be refused while the
    // file is open.
    for (qint64 page : {0, 6, -1})
        EXPECT_FALSE(decoder.decode(page).ok()) << page;
}

TEST_F(TiffDecoderTest, DamagedFilesFailWithoutPrintingAnything)
{
    // Compressed data that is cut short or garbled, and a strip that lies past the end.
    auto writeKind = [&](const QString &name, int compression, int bits, int photometric) {
        ix::TiffImage image{
            .width = 64, .height = 64, .bitsPerSample = bits, .photometric = photometric, .compression = compression};
        // The 1-bit pattern is made for white as zero, which matches the MINISWHITE passed for
        // g4.tif below.
        image.samples = bits == 1 ? bilevelSamples(64, 64, true)
                                  : samples(64, 64, 1, 8, [](int x, int y, int) { return grey(x, y); });
        return ix::writeTiffImages(path(name), {image});
    };
    ASSERT_TRUE(writeKind("g4.tif", COMPRESSION_CCITTFAX4, 1, PHOTOMETRIC_MINISWHITE));
    ASSERT_TRUE(writeKind("lzw.tif", COMPRESSION_LZW, 8, PHOTOMETRIC_MINISBLACK));
    ASSERT_TRUE(writeKind("deflate.tif", COMPRESSION_ADOBE_DEFLATE, 8, PHOTOMETRIC_MINISBLACK));
    ASSERT_TRUE(writeKind("jpeg.tif", COMPRESSION_JPEG, 8, PHOTOMETRIC_MINISBLACK));

    QStringList damaged;
    for (const char *name : {"g4.tif", "lzw.tif", "deflate.tif", "jpeg.tif"}) {
        const QByteArray good = fx::fileBytes(path(name));
        QByteArray garbled = good;
        // Bytes 8 to 47 become 0xf7 down to 0xd0. The 8-byte header stays intact, so the file
        // still begins as a TIFF and the failure has to come from what follows.
        for (qsizetype i = 8; i < 8 + 40 && i < garbled.size(); ++i)
            garbled[i] = char(0xff - i);
        const QString base = QString::fromLatin1(name).chopped(4);
        ASSERT_TRUE(fx::writeBytes(path(base + "-garbled.tif"), garbled));
        // The directory is otherwise untouched but sends the reader about 2 GB into a file that is
        // far shorter.
        ASSERT_TRUE(fx::writeBytes(path(base + "-past-end.tif"), withTag(good, TIFFTAG_STRIPOFFSETS, 0x7ffffff0)));
        damaged << base + "-garbled.tif" << base + "-past-end.tif";
    }
    // The length is given because the text contains zero bytes, at which it would otherwise end.
    // The header points to offset 8, which is the end of the file, so there is no directory to
    // read.
    ASSERT_TRUE(fx::writeBytes(path("header-only.tif"), QByteArray("II*\0\x08\0\0\0", 8)));
    ASSERT_TRUE(fx::writeBytes(path("not-a-tiff.tif"), "GIF89a..."));
    damaged << "header-only.tif"
            << "not-a-tiff.tif"
            << "missing.tif";

    // libtiff's global handlers print to stderr; nothing may reach it.
    fflush(stderr);
    const QString errPath = path("stderr.txt");
    // Descriptor 2 itself is redirected, so output through stderr and output straight to the
    // descriptor both end up in the file. The copy kept here is the way back.
    const int saved = dup(2);
    FILE *capture = fopen(QFile::encodeName(errPath).constData(), "w");
    dup2(fileno(capture), 2);
    // Names are gathered here and judged once stderr is restored. An ASSERT failing inside the
    // loop would leave the function with descriptor 2 still pointing at the file.
    QStringList succeeded;
    for (const QString &name : damaged) {
        const auto picture = decodetiff(path(name), 1);
        if (picture.ok())
            succeeded << name;
        else
            EXPECT_FALSE(picture.error().isEmpty());
    }
    // Flushed before switching back, so buffered text counts as captured and doesn't land on the
    // real stderr.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    fclose(capture);
    EXPECT_TRUE(succeeded.isEmpty()) << succeeded.join(", ").toStdString();
    EXPECT_TRUE(fx::fileBytes(errPath).isEmpty()) << fx::fileBytes(errPath).toStdString();
}

// The first directory of a little-endian TIFF moved to the end with `count` private SHORT tags
// added, each of which libtiff warns of when it reads the directory.
QByteArray withUnknownTags(QByteArray tiff, int count)
{
    auto u16 = [&](qsizetype at) { return uint32_t(uchar(tiff[at])) | uint32_t(uchar(tiff[at + 1])) << 8; };
    auto put32 = [](QByteArray &to, qsizetype at, uint32_t v) {
        for (int b = 0; b < 4; ++b)
            to[at + b] = char(v >> (8 * b));
    };
    const qsizetype ifd = qsizetype(u16(4) | u16(6) << 16);
    const uint32_t entries = u16(ifd);
    QByteArray moved;
    // The count field has 2 bytes, so the old entries and the new ones together must stay below
    // 65536.
    const uint32_t total = entries + uint32_t(count);
    moved.append(char(total)).append(char(total >> 8));
    // Entries are copied unchanged. Offsets in them count from the start of the file, and the old
    // data keeps its place, so they still point to the right bytes.
    moved.append(tiff.mid(ifd + 2, qsizetype(entries) * 12));
    for (int i = 0; i < count; ++i) {
        // Tags rise from 65000, which keeps the directory in the ascending order TIFF asks for;
        // 250 of them end at 65249. With more than 536 the number would wrap to 0.
        const uint16_t tag = uint16_t(65000 + i);
        // Type 3 (SHORT), a count of one, and the value 1 held in the entry itself, so no data is
        // needed elsewhere.
        const char entry[12] = {char(tag), char(tag >> 8), 3, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        moved.append(entry, 12);
    }
    // A next-directory offset of 0 ends the chain here, so later pages of the input drop out.
    moved.append(QByteArray(4, '\0'));
    // The size before appending is the offset at which the new directory will start. The old
    // directory stays behind as unused bytes.
    put32(tiff, 4, uint32_t(tiff.size()));
    return tiff + moved;
}

TEST_F(TiffDecoderTest, DamagedDataFailsAfterAnyNumberOfWarnings)
{
    // libtiff's fax decoder reports a bad code and goes on with the next row; only its error
    // tells. Two hundred and fifty warnings before it fill the messages the reader keeps.
    ix::TiffImage fax{.width = 64,
                      .height = 64,
                      .bitsPerSample = 1,
                      .photometric = PHOTOMETRIC_MINISWHITE,
                      .compression = COMPRESSION_CCITTFAX4,
                      .samples = bilevelSamples(64, 64, true)};
    ASSERT_TRUE(ix::writeTiffImages(path("fax.tif"), {fax}));
    QByteArray good = fx::fileBytes(path("fax.tif"));
    QByteArray garbled = good;
    for (qsizetype i = 8; i < 48; ++i)
        garbled[i] = char(0xff - i); // the strip, which libtiff writes after the header
    // With 0 the directory is still moved, so the two rounds differ only in the number of
    // warnings. The good file shows that warnings alone don't fail a page, the garbled one that
    // the error is noticed even after 250 of them.
    for (int warnings : {0, 250}) {
        SCOPED_TRACE(warnings);
        ASSERT_TRUE(fx::writeBytes(path("good.tif"), withUnknownTags(good, warnings)));
        ASSERT_TRUE(fx::writeBytes(path("garbled.tif"), withUnknownTags(garbled, warnings)));
        EXPECT_TRUE(decodetiff(path("good.tif"), 1).ok());
        EXPECT_FALSE(decodetiff(path("garbled.tif"), 1).ok());
    }
}

TEST_F(TiffDecoderTest, BombHeadersAreRefusedBeforeAllocating)
{
    ix::TiffImage image{.width = 16, .height = 16, .compression = COMPRESSION_LZW};
    image.samples = QByteArray(256, '\x10');
    ASSERT_TRUE(ix::writeTiffImages(path("small.tif"), {image}));
    // The data of 256 pixels now claims 3,600,000,000. The header must still be readable with the
    // false size, and the refusal to decode is recognised by its message.
    ASSERT_TRUE(fx::writeBytes(path("bomb.tif"), ix::withTiffSize(fx::fileBytes(path("small.tif")), 60000, 60000)));
    const auto header = tiffheader(path("bomb.tif"), 1);
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.value().size, QSize(60000, 60000));
    const auto picture = decodetiff(path("bomb.tif"), 1);
    ASSERT_FALSE(picture.ok());
    EXPECT_TRUE(picture.error().contains("too large")) << picture.error().toStdString();
}

// The height and width in the SOF marker of the JPEG data in `file` set to `height` x `width`.
QByteArray withJpegFrameSize(QByteArray file, uint16_t width, uint16_t height)
{
    // After the marker come a 2-byte length and a 1-byte precision, so the height is at 5 and 6
    // and the width at 7 and 8, high byte first: 16384 is written 0x40, 0x00. The bound keeps at +
    // 8 inside the file. Each FF C0 pair reached is patched, and a file with none comes back as it
    // was.
    for (qsizetype at = file.indexOf("\xff\xc0"); at >= 0 && at + 9 <= file.size();
         at = file.indexOf("\xff\xc0", at + 1)) {
        file[at + 5] = char(height >> 8);
        file[at + 6] = char(height);
        file[at + 7] = char(width >> 8);
        file[at + 8] = char(width);
    }
    return file;
}

TEST_F(TiffDecoderTest, AFileThatClaimsMorePixelsThanItsDataHoldsFailsBeforeReservingThem)
{
    // 16 x 16 pictures of every road, relabelled 16384 x 16383 (just under the pixel limit) in
    // one strip: a few hundred bytes that claim 268 million pixels.
    const auto kind = [](int compression, int photometric, int samplesPerPixel, int bits = 8) {
        // Width and height aren't set, so the 16 x 16 samples below count on those being
        // TiffImage's defaults.
        ix::TiffImage image{.bitsPerSample = bits,
                            .samplesPerPixel = samplesPerPixel,
                            .photometric = photometric,
                            .compression = compression};
        // The same mid value throughout; the colours don't matter, since decoding has to fail.
        if (photometric == PHOTOMETRIC_PALETTE)
            image.palette.assign(3 * 256, 0x8000);
        image.samples =
            samples(16, 16, samplesPerPixel, bits, [](int x, int y, int c) { return (x * 16 + y + c) % 256; });
        return image;
    };
    const struct
    {
        const char *name;
        ix::TiffImage image;
        uint32_t rowsPerStrip; // claimed
    } lies[] = {
        {"uncompressed grey", kind(COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1), 16383},
        {"uncompressed rgb", kind(COMPRESSION_NONE, PHOTOMETRIC_RGB, 3), 16383},
        {"uncompressed bilevel", kind(COMPRESSION_NONE, PHOTOMETRIC_MINISWHITE, 1, 1), 16383},
        {"lzw grey", kind(COMPRESSION_LZW, PHOTOMETRIC_MINISBLACK, 1), 16383},
        {"deflate rgb", kind(COMPRESSION_ADOBE_DEFLATE, PHOTOMETRIC_RGB, 3), 16383},
        {"packbits palette", kind(COMPRESSION_PACKBITS, PHOTOMETRIC_PALETTE, 1), 16383},
        {"zstd grey", kind(COMPRESSION_ZSTD, PHOTOMETRIC_MINISBLACK, 1), 16383},
        {"zstd rgb", kind(COMPRESSION_ZSTD, PHOTOMETRIC_RGB, 3), 16383},
        {"zstd palette", kind(COMPRESSION_ZSTD, PHOTOMETRIC_PALETTE, 1), 16383},
        {"lzma cmyk, a row a strip", kind(COMPRESSION_LZMA, PHOTOMETRIC_SEPARATED, 4), 1},
        {"jpeg grey", kind(COMPRESSION_JPEG, PHOTOMETRIC_MINISBLACK, 1), 16383},
        {"jpeg ycbcr", kind(COMPRESSION_JPEG, PHOTOMETRIC_YCBCR, 3), 16383},
    };
    for (const auto &lie : lies) {
        SCOPED_TRACE(lie.name);
        // Some codecs are optional in libtiff, and a build without one can't write the test file,
        // so the case is passed over without a failure.
        if (!TIFFIsCODECConfigured(uint16_t(lie.image.compression)))
            continue;
        ix::TiffImage small = lie.image;
        // A claim of one row a strip is written that way from the start. The other cases have the
        // tag raised afterwards, so that a single strip claims the full height.
        small.rowsPerStrip = lie.rowsPerStrip == 1 ? 1 : 0;
        ASSERT_TRUE(ix::writeTiffImages(path("small.tif"), {small}));
        // Only the sizes are relabelled; the strip offsets and byte counts still describe the
        // small data. The JPEG frame is changed along with the directory, so that a mismatch
        // between the two isn't what fails the decode.
        QByteArray claim =
            withTag(withTag(fx::fileBytes(path("small.tif")), TIFFTAG_IMAGEWIDTH, 16384), TIFFTAG_IMAGELENGTH, 16383);
        claim = withJpegFrameSize(withTag(claim, TIFFTAG_ROWSPERSTRIP, lie.rowsPerStrip), 16384, 16383);
        ASSERT_TRUE(fx::writeBytes(path("claim.tif"), claim));

        // A decoder object and not decodetiff, because reservedBytes() has to be read after the
        // failed decode.
        TiffDecoder decoder;
        ASSERT_TRUE(decoder.open(path("claim.tif")));
        const auto picture = decoder.decode(1);
        EXPECT_FALSE(picture.ok());
        // The limit is 4 MiB, while the claimed pixels would need about 268 MB in 8-bit grey and
        // 805 MB in RGB.
        EXPECT_LE(decoder.reservedBytes(), qint64(4) << 20);
    }
}

TEST_F(TiffDecoderTest, TheColourReaderKeepsTheStoredOrderAsLibtiffDoesBandByBand)
{
    // Palette pictures go through the RGBA reader a band at a time and keep the stored order;
    // libtiff's whole-picture reader, asked for the file's own orientation, is the reference.
    const int w = 21, h = 37;
    std::vector<uint16_t> palette(3 * 256);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i)] = uint16_t(i * 257);
        palette[size_t(256 + i)] = uint16_t((255 - i) * 257);
        // 7 and 256 share no factor, so blue takes a different value for each index; index 40
        // gives 280 % 256 = 24.
        palette[size_t(512 + i)] = uint16_t((i * 7 % 256) * 257);
    }
    ix::TiffImage image{.width = w,
                        .height = h,
                        .photometric = PHOTOMETRIC_PALETTE,
                        .compression = COMPRESSION_LZW,
                        .palette = palette,
                        .samples = samples(w, h, 1, 8, [](int x, int y, int) { return (x * 11 + y * 5) % 256; })};
    // The last of these is a quarter turn. w and h still name the stored size there, since nothing
    // is turned on either side of the comparison.
    for (int orientation :
         {ORIENTATION_TOPLEFT, ORIENTATION_TOPRIGHT, ORIENTATION_BOTRIGHT, ORIENTATION_BOTLEFT, ORIENTATION_LEFTBOT}) {
        for (int layout = 0; layout < 3; ++layout) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << ", layout " << layout);
            image.orientation = orientation;
            // Layout 1 gives short strips and layout 2 tiles. Both fields are set in each round
            // because the image is shared, and a value from the round before would otherwise
            // remain.
            image.rowsPerStrip = layout == 1 ? 5 : 0;
            image.tileSize = layout == 2 ? 16 : 0;
            ASSERT_TRUE(ix::writeTiffImages(path("turned.tif"), {image}));
            const auto picture = decodetiff(path("turned.tif"), 1);
            ASSERT_TRUE(picture.ok()) << picture.error().toStdString();

            TIFF *tif = TIFFOpen(QFile::encodeName(path("turned.tif")).constData(), "r");
            ASSERT_TRUE(tif);
            std::vector<uint32_t> raster(size_t(w) * h);
            // Asking for the orientation the file already has means that libtiff flips nothing.
            // The final 1 makes it stop at the first error, so a partly filled raster isn't used
            // as the reference.
            ASSERT_TRUE(TIFFReadRGBAImageOriented(tif, w, h, raster.data(), orientation, 1));
            TIFFClose(tif);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t p = raster[size_t(y) * w + size_t(x)];
                    // qRgb sets alpha to 255, so the decoded pixel has to be opaque as well as of
                    // the same colour.
                    wrong += picture.value().image().pixel(x, y) != qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p));
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(TiffDecoderTest, ADirectoryLoopEndsTheChain)
{
    ASSERT_TRUE(fx::writeTiff(path("loop.tif"), 3));
    ASSERT_TRUE(fx::makeTiffDirectoryLoop(path("loop.tif")));
    TiffDecoder decoder;
    ASSERT_TRUE(decoder.open(path("loop.tif")));
    // The exact count is left open; what matters is that counting ends and doesn't go past the
    // three directories written.
    EXPECT_LE(decoder.pageCount(), 3);
    EXPECT_TRUE(decoder.decode(1).ok());
    // One page past the count has to fail, since following the loop would go on giving pages.
    EXPECT_FALSE(decoder.decode(decoder.pageCount() + 1).ok());
}
