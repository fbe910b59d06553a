/*
 * Writes TIFFs whose grey values follow a formula, or whose bytes follow a pattern, and reads them
 * back through TiffReader and readtiffpreview. The previews are compared with the formula, or with
 * a second read of the same file under a smaller band bound. TiffBandBound carries the memory
 * limit in and the peak use out, which shows how a strip was read. The reads of a test share one
 * reader, so it is closed before a file it has open is changed.
 */
#include "preview/tiffpreview.h"

#include "imaging/tiffreader.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagefixtures.h"
#include "support/previewfixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ix = sorrelin::imagefixtures;

namespace {

class TiffPreviewTest : public fx::FolderTest
{
protected:
    // Opens the file anew on the shared reader for each call and leaves it open on return. A file
    // that does not open also gives a failed Result, so a test expecting damage to be noticed must
    // first show that the intact file reads.
    Result<QImage> read(const char *name, int index, int step, qint64 cap = 1'000'000, TiffBandBound *bound = nullptr)
    {
        if (!reader.open(path(name)))
            return Result<QImage>::failure(QStringLiteral("does not open"));
        return readtiffpreview(reader, index, step, cap, nullptr, bound);
    }

    TiffReader reader;
};

int grey(const QImage &image, int x, int y)
{
    return qRed(image.pixel(x, y));
}

} // namespace

TEST_F(TiffPreviewTest, KeepsEveryStepthPixelOfEveryStepthRow)
{
    fx::GreyTiff tiff;
    tiff.width = 100;
    tiff.height = 60;
    tiff.rowsPerStrip = 7; // bands cut across strips
    // x and y have different weights, so swapped axes or a shifted row change the value: pixel
    // (99, 59) is 99 + 118 = 217.
    tiff.pixel = [](int x, int y, int) { return (x + 2 * y) & 0xff; };
    ASSERT_TRUE(fx::writeGreyTiff(path("a.tif"), tiff));

    const auto whole = read("a.tif", 0, 1);
    ASSERT_TRUE(whole.ok()) << whole.error().toStdString();
    EXPECT_EQ(whole.value().size(), QSize(100, 60));
    EXPECT_EQ(grey(whole.value(), 99, 59), (99 + 118) & 0xff);

    const auto reduced = read("a.tif", 0, 4);
    ASSERT_TRUE(reduced.ok());
    // Preview pixel (24, 14) is source pixel (96, 56), so its grey is 96 + 112 = 208.
    EXPECT_EQ(reduced.value().size(), QSize(25, 15));
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(24, 14)})
        EXPECT_EQ(grey(reduced.value(), p.x(), p.y()), (4 * p.x() + 8 * p.y()) & 0xff);

    // The pixel cap raises the step before anything is allocated.
    const auto capped = read("a.tif", 0, 1, 400);
    ASSERT_TRUE(capped.ok());
    // At step 3 the preview would be 34 x 20 = 680 pixels, over the cap; step 4 gives 25 x 15 =
    // 375. The width check below allows up to step 5 (20 x 12) and so catches a step raised much
    // too far.
    EXPECT_LE(capped.value().width() * capped.value().height(), 400);
    EXPECT_GE(capped.value().width(), 20);
}

TEST_F(TiffPreviewTest, TilesPagesAndBottomUpFiles)
{
    fx::GreyTiff tiled;
    tiled.width = 80;
    tiled.height = 72; // tiles cross the right and bottom edges
    // (libtiff 4.5 cannot read uncompressed 16 x 16 tiles without memory mapping.)
    tiled.tileSize = 32;
    tiled.pages = 2;
    // A ramp on page 0 and a flat 200 on page 1 tell the pages apart, as the ramp ends at 79.
    tiled.pixel = [](int x, int, int page) { return page == 0 ? x : 200; };
    ASSERT_TRUE(fx::writeGreyTiff(path("tiled.tif"), tiled));
    const auto second = read("tiled.tif", 1, 2);
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(second.value().size(), QSize(40, 36));
    // This is source pixel (78, 70), inside the corner tile that crosses both the right and the
    // bottom edge.
    EXPECT_EQ(grey(second.value(), 39, 35), 200);
    const auto first = read("tiled.tif", 0, 2);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(grey(first.value(), 19, 0), 38);
    // Pages count from 0, so index 2 is past the end of a two-page file.
    EXPECT_FALSE(read("tiled.tif", 2, 1).ok());

    // Stored bottom row first: the picture is still upright, band after band.
    fx::GreyTiff bottomUp;
    bottomUp.width = 8;
    bottomUp.height = 50;
    // 50 rows make 16 full strips and one of two rows; stored bottom first, that short strip holds
    // the top of the picture.
    bottomUp.rowsPerStrip = 3;
    bottomUp.orientation = ORIENTATION_BOTLEFT;
    bottomUp.pixel = [](int, int y, int) { return y * 4; }; // stored row y is picture row 49 - y
    ASSERT_TRUE(fx::writeGreyTiff(path("bottomup.tif"), bottomUp));
    const auto upright = read("bottomup.tif", 0, 1);
    ASSERT_TRUE(upright.ok());
    for (int y : {0, 1, 20, 49})
        EXPECT_EQ(grey(upright.value(), 0, y), (49 - y) * 4) << y;
}

TEST_F(TiffPreviewTest, DamagedDataIsAFailure)
{
    fx::GreyTiff tiff;
    tiff.width = 64;
    tiff.height = 64;
    tiff.compression = COMPRESSION_LZW;
    ASSERT_TRUE(fx::writeGreyTiff(path("bad.tif"), tiff));
    // The intact file must read, so that the failures below can only come from the overwritten
    // bytes.
    ASSERT_TRUE(read("bad.tif", 0, 1).ok());
    reader.close();

    // The strip follows the 8-byte header; its codes become nonsense.
    QFile file(path("bad.tif"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(8));
    file.write(QByteArray(40, char(0xff)));
    file.close();
    EXPECT_FALSE(read("bad.tif", 0, 1).ok());
    reader.close();
    // A row of 64 RGBA pixels takes 256 bytes, so this bound holds four rows. Damage has to be
    // reported on the row-by-row road too, not only when the strip is decoded in one go.
    TiffBandBound rowByRow{.maxBytes = 1024};
    EXPECT_FALSE(read("bad.tif", 0, 1, 1'000'000, &rowByRow).ok());
}

// Single-strip images of the kinds libtiff's RGBA reader converts, read once in one band and
// once with the band bound below their strip: row by row, the picture must be the same.
TEST_F(TiffPreviewTest, AStripLargerThanABandIsReadRowByRowToTheSamePicture)
{
    struct Case
    {
        const char *name;
        ix::TiffImage image;
        int step = 1;
    };
    const auto kind = [](int bits, int samples, int photometric, int compression, int orientation = 0) {
        ix::TiffImage image;
        image.width = 301; // not a whole number of bytes at 1 or 4 bits
        image.height = 203;
        image.bitsPerSample = bits;
        image.samplesPerPixel = samples;
        image.photometric = photometric;
        image.compression = compression;
        image.orientation = orientation;
        return image;
    };
    ix::TiffImage alpha = kind(8, 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE);
    alpha.extraSamples = EXTRASAMPLE_UNASSALPHA;
    ix::TiffImage palette = kind(4, 1, PHOTOMETRIC_PALETTE, COMPRESSION_LZW);
    // A TIFF colour map lists all reds, then all greens, then all blues, here 16 of each. The
    // offset of 21845, a third of 65535, keeps the three channels different, so mixed-up channels
    // would change the colours.
    for (int channel = 0; channel < 3; ++channel)
        for (int n = 0; n < 16; ++n)
            palette.palette.push_back(uint16_t((n * 4099 + channel * 21845) & 0xffff));
    std::vector<Case> cases{
        {"grey, LZW", kind(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW)},
        {"grey, every third pixel", kind(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW), 3},
        {"bilevel, zero is white", kind(1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_PACKBITS)},
        {"RGB with alpha", alpha},
        {"palette of 4 bits", palette},
        {"grey, 16 bits", kind(16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE)},
        {"CMYK", kind(8, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW)},
        {"JPEG, YCbCr", kind(8, 3, PHOTOMETRIC_YCBCR, COMPRESSION_JPEG)},
        {"mirrored", kind(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, ORIENTATION_TOPRIGHT)},
        {"upside down", kind(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, ORIENTATION_BOTLEFT), 2},
        {"upside down and mirrored", kind(8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW, ORIENTATION_BOTRIGHT), 2},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray samples(qsizetype(ix::rowBytes(c.image)) * c.image.height, Qt::Uninitialized);
        // The i / 7 term keeps the pattern from repeating every 256 bytes, so rows read from the
        // wrong place do not match by chance.
        for (qsizetype i = 0; i < samples.size(); ++i)
            samples[i] = char((i * 131 + i / 7) & 0xff);
        c.image.samples = samples;
        ASSERT_TRUE(ix::writeTiffImages(path("strip.tif"), {c.image}));

        TiffBandBound whole;
        const auto band = read("strip.tif", 0, c.step, 1'000'000, &whole);
        ASSERT_TRUE(band.ok()) << band.error().toStdString();
        reader.close();
        // The picture takes 301 * 203 * 4 = 244,412 bytes as RGBA, while 64 KiB holds 54 rows of
        // 1204 bytes.
        TiffBandBound small{.maxBytes = 64 * 1024};
        const auto rows = read("strip.tif", 0, c.step, 1'000'000, &small);
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        // The next case writes strip.tif again, so the reader must not still have it open.
        reader.close();
        // Without this check both reads might take the same road, and their equality would prove
        // nothing.
        EXPECT_GT(whole.peakBytes, small.maxBytes) << "the strip is larger than the small band";
        EXPECT_LE(small.peakBytes, small.maxBytes);
        // The two reads are compared with each other and not with the samples, so lossy JPEG and
        // converted CMYK can be held to exact equality as well.
        EXPECT_EQ(rows.value(), band.value());
    }
}

// 8193 x 8193 grey in one strip: 268.5 MB as RGBA, just beyond the band bound.
TEST_F(TiffPreviewTest, ALargeImageStoredAsOneStripPreviewsWithinTheBandBound)
{
    constexpr int side = 8193;
    // Stops the build if the band bound grows enough to hold this strip whole, since the test
    // would then no longer reach the row-by-row road.
    static_assert(qint64(side) * side * 4 > kTiffBandBytes);
    const auto grey = [](int x, int y) { return ((x / 1000) * 16 + (y / 1000) * 64) & 0xff; };
    ASSERT_TRUE(ix::writeStreamedGreyTiff(path("large.tif"), side, side, COMPRESSION_ADOBE_DEFLATE,
                                          [&](int y, unsigned char *row) {
                                              for (int x = 0; x < side; ++x)
                                                  row[x] = static_cast<unsigned char>(grey(x, y));
                                          }));
    TiffBandBound bound;
    const auto preview = read("large.tif", 0, 4, 16'000'000, &bound);
    ASSERT_TRUE(preview.ok()) << preview.error().toStdString();
    // 8193 / 4 rounds up to 2049, and the last preview pixel falls exactly on source pixel 8192.
    ASSERT_EQ(preview.value().size(), QSize(2049, 2049));
    // Columns 249 and 250 come from source columns 996 and 1000, either side of a change of grey,
    // so sampling even a few pixels off shows. For (1500, 1000) the source is (6000, 4000): 96 +
    // 256 = 352, which wraps to 96.
    for (const QPoint p : {QPoint(0, 0), QPoint(249, 250), QPoint(250, 749), QPoint(1500, 1000), QPoint(2048, 2048)})
        EXPECT_EQ(qRed(preview.value().pixel(p)), grey(4 * p.x(), 4 * p.y())) << p.x() << ", " << p.y();
    EXPECT_LE(bound.peakBytes, kTiffBandBytes);
}
