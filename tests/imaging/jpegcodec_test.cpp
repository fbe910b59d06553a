/*
 * Runs the JPEG reader and writer on real files in the fixture's folder. The input bytes come from
 * encodeJpeg, which sets colour spaces, densities and Exif blocks directly, or from writejpeg;
 * decodejpeg, decodejpegreduced, jpegsize and jpegheader then read the file back. The cases of a
 * loop overwrite one file name, so each case must write before it reads. An ASSERT on ok() comes
 * before a decoded picture is used, and its failure ends the whole test, later cases included;
 * SCOPED_TRACE names the case that failed.
 */
#include "imaging/jpegcodec.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagefixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <jpeglib.h>

using namespace sorrelin;
namespace ix = sorrelin::imagefixtures;
namespace fx = sorrelin::fixtures;

namespace {

// Repeats `values` once per pixel, so the list must hold one number per component: three for RGB,
// four for CMYK. Numbers above 127 keep their byte pattern through the cast to char.
QByteArray flat(int width, int height, std::initializer_list<int> values)
{
    QByteArray out;
    for (int i = 0; i < width * height; ++i)
        for (int v : values)
            out.append(char(v));
    return out;
}

// The largest error in any one channel, not a sum or an average, so a single bad pixel is enough
// to show. `b` is read at `a`'s coordinates, so both need the same size.
int worstDifference(const QImage &a, const QImage &b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max(
                {worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Red grows with x and green with y, so a pixel's colour tells where it came from. Both stay below
// 255: at width 800 the last column is 799 * 255 / 800 = 254.
Picture gradient(int width, int height, double xdpi, double ydpi)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 100));
    return Picture::fromImage(image, xdpi, ydpi);
}

} // namespace

class JpegCodecTest : public sorrelin::fixtures::FolderTest
{
};

TEST_F(JpegCodecTest, ColourSpacesDecodeToTheirKindAndOnlyYcbcrAndGreyCarryTheirData)
{
    struct Case
    {
        const char *name;
        ix::JpegImage image;
        Picture::Kind kind;
        // For the ink cases this is the colour after inversion: stored 255, 0, 0, 255 means no
        // cyan, full magenta, full yellow and no black, which is red. Likewise 0, 255, 0, 255
        // leaves cyan and yellow, which is green.
        QRgb centre;
        // Whether the picture keeps the file's own bytes beside its pixels. Decoding is not enough
        // for that: "arithmetic" has the same pixels as "ycbcr" and still expects none.
        bool carriesData;
    };
    // Adobe CMYK files store the inks inverted: 255 - ink.
    const Case cases[] = {
        {"ycbcr", {.pixels = flat(16, 16, {200, 40, 40})}, Picture::Kind::Rgb, qRgb(200, 40, 40), true},
        {"grey",
         {.components = 1, .inSpace = JCS_GRAYSCALE, .jpegSpace = JCS_GRAYSCALE, .pixels = flat(16, 16, {90})},
         Picture::Kind::Grey,
         qRgb(90, 90, 90),
         true},
        {"rgb",
         {.jpegSpace = JCS_RGB, .pixels = flat(16, 16, {30, 90, 220})},
         Picture::Kind::Rgb,
         qRgb(30, 90, 220),
         false},
        {"cmyk",
         {.components = 4, .inSpace = JCS_CMYK, .jpegSpace = JCS_CMYK, .pixels = flat(16, 16, {255, 0, 0, 255})},
         Picture::Kind::Rgb,
         qRgb(255, 0, 0),
         false},
        {"ycck",
         {.components = 4, .inSpace = JCS_CMYK, .jpegSpace = JCS_YCCK, .pixels = flat(16, 16, {0, 255, 0, 255})},
         Picture::Kind::Rgb,
         qRgb(0, 255, 0),
         false},
        {"arithmetic",
         {.arithmetic = true, .pixels = flat(16, 16, {200, 40, 40})},
         Picture::Kind::Rgb,
         qRgb(200, 40, 40),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = ix::encodeJpeg(c.image);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(fx::writeBytes(path("kind.jpg"), bytes));
        const auto picture = decodejpeg(path("kind.jpg"));
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        EXPECT_EQ(picture.value().kind(), c.kind);
        EXPECT_EQ(picture.value().size(), QSize(16, 16));
        const QRgb got = picture.value().image().pixel(8, 8);
        EXPECT_NEAR(qRed(got), qRed(c.centre), 4);
        EXPECT_NEAR(qGreen(got), qGreen(c.centre), 4);
        EXPECT_NEAR(qBlue(got), qBlue(c.centre), 4);
        // A null QByteArray equals an empty one, so this holds whichever of them the picture
        // returns.
        EXPECT_EQ(picture.value().jpegData(), c.carriesData ? bytes : QByteArray());
    }
}

TEST_F(JpegCodecTest, ResolutionComesFromJfifElseFromExif)
{
    struct Case
    {
        const char *name;
        ix::JpegImage image;
        // Dots per inch after conversion: 118 per cm is 118 * 2.54 = 299.72, and 40 per cm is
        // 101.6. JFIF unit 0 gives only the shape of a pixel, so Exif is asked next, and 72 is the
        // answer when neither has a resolution.
        double xdpi, ydpi;
    };
    const Case cases[] = {
        {"jfif-inch", {.xDensity = 300, .yDensity = 150}, 300, 150},
        {"jfif-cm", {.densityUnit = 2, .xDensity = 118, .yDensity = 118}, 299.72, 299.72},
        {"jfif-aspect-only", {.densityUnit = 0, .xDensity = 1, .yDensity = 1}, 72, 72},
        {"exif-inch", {.jfif = false, .exif = ix::exifResolution(204, 98, 2)}, 204, 98},
        {"exif-big-endian-cm", {.jfif = false, .exif = ix::exifResolution(40, 40, 3, true)}, 101.6, 101.6},
        {"jfif-aspect-then-exif", {.densityUnit = 0, .exif = ix::exifResolution(240, 240, 2)}, 240, 240},
        {"nothing", {.jfif = false}, 72, 72},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ix::JpegImage image = c.image;
        image.pixels = flat(16, 16, {10, 20, 30});
        ASSERT_TRUE(fx::writeBytes(path("res.jpg"), ix::encodeJpeg(image)));
        const auto picture = decodejpeg(path("res.jpg"));
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        EXPECT_NEAR(picture.value().xdpi(), c.xdpi, 0.01);
        EXPECT_NEAR(picture.value().ydpi(), c.ydpi, 0.01);
        const auto header = jpegheader(path("res.jpg"));
        ASSERT_TRUE(header.ok());
        // The header may give zero where the file names no resolution, while the decoded picture
        // falls back to 72; the same fallback here lets one expected value serve both.
        EXPECT_NEAR(header.value().xdpi > 0 ? header.value().xdpi : 72, c.xdpi, 0.01);
    }
}

TEST_F(JpegCodecTest, TheExifOrientationGoesWithTheStoredPixels)
{
    QByteArray cutShort = ix::exifOrientation(6);
    cutShort.chop(10); // IFD0's one entry runs past the block
    QByteArray asLong = ix::exifOrientation(6);
    // Six bytes of Exif signature, then eight of TIFF header and two of entry count, lead to the
    // entry; its type follows the two-byte tag. The block is little-endian, so the first byte of
    // the type holds its value.
    asLong[6 + 10 + 2] = 4; // the entry's type: LONG, not SHORT
    const struct
    {
        const char *name;
        QByteArray exif;
        int orientation;
    } cases[] = {
        {"none", {}, 1},
        {"resolution only", ix::exifResolution(300, 300, 2), 1},
        {"turned a quarter", ix::exifOrientation(6), 6},
        {"mirrored, big-endian", ix::exifOrientation(7, true), 7},
        {"turned back", ix::exifOrientation(8), 8},
        {"zero", ix::exifOrientation(0), 1},
        {"beyond 8", ix::exifOrientation(9, true), 1},
        {"cut short", cutShort, 1},
        {"not a SHORT", asLong, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sides differ so that a decoder which turned the pixels would give 16 x 32 and fail
        // the size check below.
        ix::JpegImage image{.width = 32, .height = 16, .jfif = false, .exif = c.exif};
        image.pixels = flat(32, 16, {200, 40, 40});
        const QByteArray bytes = ix::encodeJpeg(image);
        ASSERT_TRUE(fx::writeBytes(path("o.jpg"), bytes));
        const auto picture = decodejpeg(path("o.jpg"));
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        EXPECT_EQ(picture.value().orientation(), c.orientation);
        EXPECT_EQ(picture.value().size(), QSize(32, 16)); // as stored
        EXPECT_EQ(picture.value().jpegData(), bytes);
        const auto reduced = decodejpegreduced(path("o.jpg"), 8);
        ASSERT_TRUE(reduced.ok());
        EXPECT_EQ(reduced.value().orientation(), c.orientation);
    }
}

TEST_F(JpegCodecTest, WrittenFilesReadBackWithTheirKindSizeAndDensity)
{
    QImage greyImage(30, 20, QImage::Format_Grayscale8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            greyImage.setPixel(x, y, qRgb(x * 8, x * 8, x * 8));
    // A hard edge at column 15 falls inside the 8 x 8 blocks that start at column 8, where JPEG
    // loss is greatest. The limit of 40 below leaves room for that.
    QImage monoImage(30, 20, QImage::Format_Mono);
    monoImage.fill(1);
    for (int x = 0; x < 15; ++x)
        for (int y = 0; y < 20; ++y)
            monoImage.setPixel(x, y, 0);

    struct Case
    {
        const char *name;
        Picture picture;
        Picture::Kind readBack;
    };
    const Case cases[] = {
        {"rgb", gradient(64, 48, 300, 300), Picture::Kind::Rgb},
        {"grey", Picture::fromImage(greyImage, 150, 75), Picture::Kind::Grey},
        {"mono-as-grey", Picture::fromImage(monoImage, 204, 98), Picture::Kind::Grey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writejpeg(c.picture, path("out.jpg"), {.quality = 95}).ok());
        const auto back = decodejpeg(path("out.jpg"));
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_EQ(back.value().kind(), c.readBack);
        EXPECT_EQ(back.value().size(), c.picture.size());
        // JFIF stores densities as whole numbers, so rounding may cost up to half a dot.
        EXPECT_NEAR(back.value().xdpi(), c.picture.xdpi(), 0.5);
        EXPECT_NEAR(back.value().ydpi(), c.picture.ydpi(), 0.5);
        EXPECT_LE(worstDifference(back.value().image(), c.picture.image()), 40);
        EXPECT_EQ(jpegsize(path("out.jpg")).value(), c.picture.size());
    }
}

TEST_F(JpegCodecTest, SettingsReachTheFile)
{
    const Picture picture = gradient(128, 96, 72, 72);
    struct Case
    {
        const char *name;
        JpegSettings settings;
        bool progressive;
    };
    const Case cases[] = {
        {"baseline-islow", {.quality = 75}, false},
        {"progressive-optimised-float",
         {.quality = 75, .progressive = true, .optimizeCoding = true, .dctMethod = 2},
         true},
        {"ifast", {.quality = 75, .dctMethod = 1}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writejpeg(picture, path("s.jpg"), c.settings).ok());
        const QByteArray bytes = fx::fileBytes(path("s.jpg"));
        // Searching the whole file works because the coder puts a zero after each 0xFF in the scan
        // data, so a frame marker cannot turn up there by chance.
        EXPECT_EQ(bytes.contains("\xff\xc2"), c.progressive);  // SOF2
        EXPECT_EQ(bytes.contains("\xff\xc0"), !c.progressive); // SOF0
        EXPECT_TRUE(decodejpeg(path("s.jpg")).ok());
    }
    ASSERT_TRUE(writejpeg(picture, path("low.jpg"), {.quality = 10}).ok());
    ASSERT_TRUE(writejpeg(picture, path("high.jpg"), {.quality = 100}).ok());
    EXPECT_LT(fx::fileBytes(path("low.jpg")).size(), fx::fileBytes(path("high.jpg")).size());
    // Settings beyond their range must not make the write fail; what they are turned into is not
    // checked.
    ASSERT_TRUE(writejpeg(picture, path("odd.jpg"), {.quality = 500, .dctMethod = 9}).ok());
}

TEST_F(JpegCodecTest, DamagedTruncatedAndBombFilesFail)
{
    ix::JpegImage image{.width = 64, .height = 64};
    for (int i = 0; i < 64 * 64; ++i)
        image.pixels.append(char(i * 7)).append(char(i / 64 * 4)).append(char(i % 64 * 4));
    const QByteArray good = ix::encodeJpeg(image);
    ASSERT_TRUE(fx::writeBytes(path("good.jpg"), good));
    // The undamaged file has to decode first, or the failures below would prove nothing about the
    // damage.
    ASSERT_TRUE(decodejpeg(path("good.jpg")).ok());

    ASSERT_TRUE(fx::writeBytes(path("truncated.jpg"), good.left(good.size() * 2 / 3)));
    ASSERT_TRUE(fx::writeBytes(path("header-only.jpg"), good.left(200)));
    ASSERT_TRUE(fx::writeBytes(path("soi-only.jpg"), good.left(2)));
    ASSERT_TRUE(fx::writeBytes(path("empty.jpg"), ""));
    ASSERT_TRUE(fx::writeBytes(path("text.jpg"), "this is not a picture"));
    QByteArray markers = good;
    for (qsizetype i = good.size() / 2; i < good.size() / 2 + 64; ++i)
        markers[i] = char(0xff); // fill bytes where entropy-coded data should be
    ASSERT_TRUE(fx::writeBytes(path("scrambled.jpg"), markers));
    // Stuffed 0xFF bytes: sixteen 1 bits in a row, which no Huffman code is. In the middle of
    // the data, and in its last blocks, which a check that stops early would not reach.
    for (const auto &[name, from] :
         {std::pair{"bad-huffman-codes.jpg", good.size() / 2 & ~qsizetype(1)},
          std::pair{"bad-huffman-codes-at-the-end.jpg", (good.size() - 22) & ~qsizetype(1)}}) {
        // Overwrites ten byte pairs and keeps the length. The later start leaves the end marker
        // whole: in a file of 1001 bytes it is 979 rounded down to 978, so bytes 978 to 997 change
        // and the marker at 999 and 1000 stays. The decoder must therefore notice the bad codes
        // themselves.
        QByteArray codes = good;
        for (qsizetype i = from; i < from + 20; i += 2)
            codes[i] = char(0xff), codes[i + 1] = 0;
        ASSERT_TRUE(fx::writeBytes(path(name), codes));
    }
    for (const char *name :
         {"truncated.jpg", "header-only.jpg", "soi-only.jpg", "empty.jpg", "text.jpg", "scrambled.jpg",
          "bad-huffman-codes.jpg", "bad-huffman-codes-at-the-end.jpg", "missing.jpg"}) {
        // "missing.jpg" is never written, so a file that cannot be opened has to fail with a
        // message too.
        const auto picture = decodejpeg(path(name));
        EXPECT_FALSE(picture.ok()) << name;
        EXPECT_FALSE(picture.error().isEmpty()) << name;
    }
    EXPECT_FALSE(jpegsize(path("text.jpg")).ok());

    // Only the size in the header is changed: 60000 x 60000 is 3.6 billion pixels, over 10 GB at
    // three bytes each. jpegsize still reports it, but decoding must refuse. The message is
    // checked because so little data for so many pixels could fail for another reason.
    ASSERT_TRUE(fx::writeBytes(path("bomb.jpg"), ix::withJpegSize(good, 60000, 60000)));
    EXPECT_EQ(jpegsize(path("bomb.jpg")).value(), QSize(60000, 60000));
    const auto bomb = decodejpeg(path("bomb.jpg"));
    ASSERT_FALSE(bomb.ok());
    EXPECT_TRUE(bomb.error().contains("too large")) << bomb.error().toStdString();
}

TEST_F(JpegCodecTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    const Picture picture = gradient(16, 16, 72, 72);
    EXPECT_FALSE(writejpeg(picture, path("no/such/folder/out.jpg"), {}).ok());
    EXPECT_FALSE(writejpeg(Picture(), path("null.jpg"), {}).ok());
    EXPECT_FALSE(QFile::exists(path("null.jpg")));

    // A folder where the file should go: nothing is written, and the failure is reported.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.jpg"));
    EXPECT_FALSE(writejpeg(picture, path("taken.jpg"), {}).ok());
    EXPECT_TRUE(QFileInfo(path("taken.jpg")).isDir());
    // QDir::Files leaves out the folder taken.jpg, so the list must be empty; a partly written
    // file with an ordinary name would appear in it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(JpegCodecTest, ReducedDecodeKeepsTheLongSideItIsAskedFor)
{
    ASSERT_TRUE(writejpeg(gradient(800, 600, 300, 300), path("photo.jpg"), {}).ok());
    struct Case
    {
        // Asking for 150 gives a quarter, 200 wide, because an eighth would be only 100. Asking
        // for 548 gives full size, since half is 400. An eighth is the floor, even for 10, and
        // nothing is enlarged for 2000.
        int longSide;
        QSize expected;
    };
    // The smallest of 1/1, 1/2, 1/4 and 1/8 whose larger side still reaches the ask.
    const Case cases[] = {{548, QSize(800, 600)}, {400, QSize(400, 300)}, {150, QSize(200, 150)},
                          {100, QSize(100, 75)},  {10, QSize(100, 75)},   {2000, QSize(800, 600)}};
    for (const Case &c : cases) {
        const auto reduced = decodejpegreduced(path("photo.jpg"), c.longSide);
        ASSERT_TRUE(reduced.ok()) << reduced.error().toStdString();
        EXPECT_EQ(reduced.value().size(), c.expected) << c.longSide;
        // The file's bytes describe the full-size picture, so a reduced one must not carry them.
        EXPECT_TRUE(reduced.value().jpegData().isEmpty() || reduced.value().size() == QSize(800, 600));
    }
    const auto quarter = decodejpegreduced(path("photo.jpg"), 200);
    ASSERT_TRUE(quarter.ok());
    // Resolution shrinks with the pixels, 300 * 200 / 800 = 75, so the printed size stays the
    // same.
    EXPECT_DOUBLE_EQ(quarter.value().xdpi(), 75);
    // Row 149 is the last of the quarter-size picture and stands for rows 596 to 599 of the
    // original, where green is 253 or 254. A decode that stopped early or shifted rows would miss
    // it.
    EXPECT_NEAR(qGreen(quarter.value().image().pixel(100, 149)), 255 * 596 / 600, 6);

    ASSERT_TRUE(fx::writeBytes(path("junk.jpg"), "not a JPEG"));
    EXPECT_FALSE(decodejpegreduced(path("junk.jpg"), 100).ok());
}
