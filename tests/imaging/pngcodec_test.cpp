/*
 * Checks PNG reading and writing against files made on the spot. For reading, formulas give both
 * the raw samples and the colours wanted; the samples are encoded by the fixture code, written
 * into the test's folder, decoded and compared pixel by pixel. For writing, a QImage goes through
 * writepng and back through decodepng, and two raw header bytes are looked at as well, so a
 * mistake shared by reader and writer would still show. The remaining tests cover resolution,
 * damaged or oversized files, and failed writes, after which the folder must hold no files.
 */
#include "imaging/pngcodec.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagefixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <png.h>

#include <functional>

using namespace sorrelin;
namespace ix = sorrelin::imagefixtures;
namespace fx = sorrelin::fixtures;

namespace {

// Rows of `channels` samples of `bits` (8 or 16; 16 little-endian, see imagefixtures).
QByteArray rows(int width, int height, int channels, int bits, const std::function<int(int, int, int)> &value)
{
    // Samples go out row by row, pixel by pixel, channel by channel, without padding. char(v)
    // keeps only the low byte, so at 16 bits 0x1234 gives 0x34 and then 0x12.
    QByteArray out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const int v = value(x, y, c);
                out.append(char(v));
                if (bits == 16)
                    out.append(char(v >> 8));
            }
    return out;
}

// Packed rows of 1, 2 or 4-bit grey.
QByteArray packed(int width, int height, int bits, const std::function<int(int, int)> &value)
{
    // Rows start on a new byte: 19 pixels take 3 bytes at 1 bit, 5 at 2 bits and 10 at 4 bits. The
    // zero fill matters, since pixels are ORed in and the spare bits at the end of a row are not
    // written.
    const int stride = (width * bits + 7) / 8;
    QByteArray out(stride * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel takes the highest bits. At 2 bits, x = 5 lands in byte 10 / 8 = 1
            // with shift 8 - 2 - 2 = 4. The value must fit in `bits`, or it would spill into the
            // pixel on its left.
            const int shift = 8 - bits - (x * bits) % 8;
            out[y * stride + x * bits / 8] = char(uchar(out[y * stride + x * bits / 8]) | (value(x, y) << shift));
        }
    return out;
}

// The colour a PNG reader must give for each pixel of the test patterns below.
using Expected = std::function<QRgb(int, int)>;

QRgb grey(int v)
{
    return qRgb(v, v, v);
}

} // namespace

// path() and dir, which the tests below use to place their files, come from the base class.
class PngCodecTest : public sorrelin::fixtures::FolderTest
{
};

TEST_F(PngCodecTest, EveryColourTypeAndDepthDecodesToItsKindOnWhite)
{
    // Nineteen is no multiple of 8, so 1-bit rows end in a partly used byte. The size also keeps
    // the unmasked formulas within a byte: x * 13 reaches 234 and y * 30 reaches 180.
    const int w = 19, h = 7;
    // The cases below capture this lambda and the next by reference, so both must stay in scope as
    // long as the cases are used.
    auto g8 = [](int x, int y) { return (x * 13 + y * 31) & 0xff; };
    auto bit = [](int x, int y) { return (x + y) % 3 == 0 ? 0 : 1; };
    std::vector<uint8_t> palette, paletteAlpha;
    // Gives (0, 255, 30), (80, 175, 30), (160, 95, 30) and (240, 15, 30); the alpha list makes the
    // second fully transparent and the third about half so.
    for (int i = 0; i < 4; ++i)
        palette.insert(palette.end(), {uint8_t(i * 80), uint8_t(255 - i * 80), uint8_t(30)});
    paletteAlpha = {255, 0, 128, 255};

    struct Case
    {
        const char *name;
        ix::PngImage image;
        Picture::Kind kind;
        Expected expected;
        // Largest difference allowed in red, green or blue; the cases that blend partial alpha
        // allow 1 for rounding.
        int tolerance;
    };
    // Low depths are stretched to the full range, so 2-bit 3 becomes 3 * 85 = 255 and 4-bit 15
    // becomes 15 * 17 = 255. Only grey1 comes back as Mono: with black made transparent, the same
    // bits turn Grey, and white throughout. Black with alpha a on white gives 255 - a, which is
    // what the grey-alpha case expects.
    const std::vector<Case> cases = {
        {"grey1",
         {.width = w, .height = h, .bitDepth = 1, .rows = packed(w, h, 1, bit)},
         Picture::Kind::Mono,
         [&](int x, int y) { return grey(bit(x, y) * 255); },
         0},
        {"grey2",
         {.width = w, .height = h, .bitDepth = 2, .rows = packed(w, h, 2, [](int x, int) { return x % 4; })},
         Picture::Kind::Grey,
         [](int x, int) { return grey(x % 4 * 85); },
         0},
        {"grey4",
         {.width = w, .height = h, .bitDepth = 4, .rows = packed(w, h, 4, [](int x, int) { return x % 16; })},
         Picture::Kind::Grey,
         [](int x, int) { return grey(x % 16 * 17); },
         0},
        {"grey8",
         {.width = w, .height = h, .rows = rows(w, h, 1, 8, [&](int x, int y, int) { return g8(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return grey(g8(x, y)); },
         0},
        {"grey16",
         {.width = w,
          .height = h,
          .bitDepth = 16,
          .rows = rows(w, h, 1, 16, [&](int x, int y, int) { return g8(x, y) * 257; })},
         Picture::Kind::Grey,
         [&](int x, int y) { return grey(g8(x, y)); },
         0},
        {"grey8-interlaced",
         {.width = w,
          .height = h,
          .interlaced = true,
          .rows = rows(w, h, 1, 8, [&](int x, int y, int) { return g8(x, y); })},
         Picture::Kind::Grey,
         [&](int x, int y) { return grey(g8(x, y)); },
         0},
        {"grey1-transparent-black",
         {.width = w, .height = h, .bitDepth = 1, .transparentGrey = 0, .rows = packed(w, h, 1, bit)},
         Picture::Kind::Grey,
         [](int, int) { return grey(255); },
         0},
        {"grey-alpha",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_GRAY_ALPHA,
          .rows = rows(w, h, 2, 8, [](int x, int, int c) { return c == 0 ? 0 : x * 13; })},
         Picture::Kind::Grey,
         [](int x, int) { return grey(255 - x * 13); },
         1},
        {"palette",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .palette = palette,
          .rows = rows(w, h, 1, 8, [](int x, int, int) { return x % 4; })},
         Picture::Kind::Rgb,
         [](int x, int) { return qRgb(x % 4 * 80, 255 - x % 4 * 80, 30); },
         0},
        {"palette-with-alpha",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .palette = palette,
          .paletteAlpha = paletteAlpha,
          .rows = rows(w, h, 1, 8, [](int x, int, int) { return x % 4; })},
         Picture::Kind::Rgb,
         [](int x, int) {
             const int i = x % 4;
             if (i == 1)
                 return qRgb(255, 255, 255);
             // Alpha 128 is a shade over half of 255, so the plain average (207, 175, 142) is less
             // than 1 away from the exact blend.
             if (i == 2)
                 return qRgb((160 + 255) / 2, (95 + 255) / 2, (30 + 255) / 2);
             return qRgb(i * 80, 255 - i * 80, 30);
         },
         1},
        {"rgb8",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_RGB,
          .rows = rows(w, h, 3, 8, [](int x, int y, int c) { return c == 0   ? x * 13
                                                                    : c == 1 ? y * 30
                                                                             : 77; })},
         Picture::Kind::Rgb,
         [](int x, int y) { return qRgb(x * 13, y * 30, 77); },
         0},
        {"rgb16",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_RGB,
          .bitDepth = 16,
          .rows = rows(w, h, 3, 16,
                       [](int x, int y, int c) {
                           // Times 257 repeats the byte, 77 becoming 0x4d4d, so bringing 16 bits
                           // down to 8 gives 77 again. As both halves are equal, these samples say
                           // nothing about byte order.
                           return (c == 0 ? x * 13 : c == 1 ? y * 30 : 77) * 257;
                       })},
         Picture::Kind::Rgb,
         [](int x, int y) { return qRgb(x * 13, y * 30, 77); },
         0},
        {"rgba",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_RGB_ALPHA,
          .rows = rows(w, h, 4, 8, [](int x, int, int c) { return c == 3   ? x * 13
                                                                  : c == 2 ? 255
                                                                           : 0; })},
         Picture::Kind::Rgb,
         [](int x, int) { return qRgb(255 - x * 13, 255 - x * 13, 255); },
         1},
    };
    // The cases share kind.png, so each write must succeed before decoding, or the picture of the
    // case before would be read. A failed ASSERT ends the whole test, while a failed EXPECT lets
    // the later cases run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = ix::encodePng(c.image);
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_TRUE(fx::writeBytes(path("kind.png"), bytes));
        const auto picture = decodepng(path("kind.png"));
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        const Picture &p = picture.value();
        EXPECT_EQ(p.kind(), c.kind);
        ASSERT_EQ(p.size(), QSize(w, h));
        // Holds for the cases with alpha too: transparency must already be blended away in the
        // decoded image.
        EXPECT_FALSE(p.image().hasAlphaChannel());
        // Keeping just the worst channel difference gives one figure per case in place of a
        // failure for each pixel.
        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb got = p.image().pixel(x, y), want = c.expected(x, y);
                worst = std::max({worst, std::abs(qRed(got) - qRed(want)), std::abs(qGreen(got) - qGreen(want)),
                                  std::abs(qBlue(got) - qBlue(want))});
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_F(PngCodecTest, ResolutionComesFromPhysInMetres)
{
    ix::PngImage image{.width = 4, .height = 4, .xPixelsPerMetre = 11811, .yPixelsPerMetre = 3858};
    image.rows = QByteArray(16, '\x20');
    ASSERT_TRUE(fx::writeBytes(path("phys.png"), ix::encodePng(image)));
    const auto picture = decodepng(path("phys.png"));
    ASSERT_TRUE(picture.ok());
    EXPECT_NEAR(picture.value().xdpi(), 300, 0.1);
    EXPECT_NEAR(picture.value().ydpi(), 98, 0.1);
    const auto header = pngheader(path("phys.png"));
    ASSERT_TRUE(header.ok());
    EXPECT_EQ(header.value().size, QSize(4, 4));
    EXPECT_NEAR(header.value().xdpi, 300, 0.1);

    // With zero on both axes, the reader is expected to fall back on 72 dpi.
    image.xPixelsPerMetre = image.yPixelsPerMetre = 0;
    ASSERT_TRUE(fx::writeBytes(path("plain.png"), ix::encodePng(image)));
    EXPECT_EQ(decodepng(path("plain.png")).value().xdpi(), 72);
}

TEST_F(PngCodecTest, WrittenFilesKeepTheirKindPixelsAndResolution)
{
    // At 21 pixels a mono row fills 2 bytes and 5 bits of a third, so padding at the row's end is
    // exercised as well.
    QImage mono(21, 9, QImage::Format_Mono);
    // setPixel on a Mono image takes an index into this table, so 0 in the loop below is black and
    // 1 is white; the other two images take a colour.
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    QImage greyImage(21, 9, QImage::Format_Grayscale8);
    QImage rgb(21, 9, QImage::Format_RGB888);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 21; ++x) {
            mono.setPixel(x, y, (x * y) % 3 == 0 ? 0 : 1);
            greyImage.setPixel(x, y, grey(x * 12));
            rgb.setPixel(x, y, qRgb(x * 12, y * 28, 200));
        }
    struct Case
    {
        const char *name;
        Picture picture;
        int bitDepth;
        int colourType;
    };
    const Case cases[] = {
        {"mono", Picture::fromImage(mono, 204, 98), 1, PNG_COLOR_TYPE_GRAY},
        {"grey", Picture::fromImage(greyImage, 150, 150), 8, PNG_COLOR_TYPE_GRAY},
        {"rgb", Picture::fromImage(rgb, 300, 300), 8, PNG_COLOR_TYPE_RGB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writepng(c.picture, path("out.png")).ok());
        const QByteArray bytes = fx::fileBytes(path("out.png"));
        // Guards the two reads below. The signature takes 8 bytes, the chunk length and type 8
        // more, and width and height another 8, which puts the bit depth at 24 and the colour type
        // at 25.
        ASSERT_GT(bytes.size(), 26);
        EXPECT_EQ(int(uchar(bytes[24])), c.bitDepth);   // IHDR bit depth
        EXPECT_EQ(int(uchar(bytes[25])), c.colourType); // IHDR colour type
        const auto back = decodepng(path("out.png"));
        ASSERT_TRUE(back.ok()) << back.error().toStdString();
        EXPECT_EQ(back.value().kind(), c.picture.kind());
        // QImage's == is false for different formats, so both sides are brought to RGB32 and only
        // the colours count.
        EXPECT_EQ(back.value().image().convertToFormat(QImage::Format_RGB32),
                  c.picture.image().convertToFormat(QImage::Format_RGB32));
        // PNG holds whole pixels per metre, and one of those is 0.0254 dpi, so 0.05 leaves room
        // for the rounding.
        EXPECT_NEAR(back.value().xdpi(), c.picture.xdpi(), 0.05);
        EXPECT_NEAR(back.value().ydpi(), c.picture.ydpi(), 0.05);
        EXPECT_EQ(pngsize(path("out.png")).value(), c.picture.size());
    }
}

TEST_F(PngCodecTest, DamagedTruncatedAndBombFilesFail)
{
    ix::PngImage image{.width = 64, .height = 64, .colourType = PNG_COLOR_TYPE_RGB};
    image.rows = rows(64, 64, 3, 8, [](int x, int y, int c) { return (x * 7 + y * 3 + c * 50) & 0xff; });
    const QByteArray good = ix::encodePng(image);
    ASSERT_TRUE(fx::writeBytes(path("good.png"), good));
    // Shows that the undamaged file decodes, so the failures below come from the damage.
    ASSERT_TRUE(decodepng(path("good.png")).ok());

    QByteArray badCrc = good;
    // XOR with a non-zero value is certain to change the byte, whatever it held.
    badCrc[good.size() / 2] = char(badCrc[good.size() / 2] ^ 0x55); // inside IDAT
    ASSERT_TRUE(fx::writeBytes(path("bad-crc.png"), badCrc));
    ASSERT_TRUE(fx::writeBytes(path("truncated.png"), good.left(good.size() / 2)));
    ASSERT_TRUE(fx::writeBytes(path("signature-only.png"), good.left(8)));
    ASSERT_TRUE(fx::writeBytes(path("empty.png"), ""));
    ASSERT_TRUE(fx::writeBytes(path("text.png"), "not a png at all"));
    // missing.png is never written, which covers a file that can't be opened.
    for (const char *name :
         {"bad-crc.png", "truncated.png", "signature-only.png", "empty.png", "text.png", "missing.png"}) {
        const auto picture = decodepng(path(name));
        EXPECT_FALSE(picture.ok()) << name;
        EXPECT_FALSE(picture.error().isEmpty()) << name;
    }

    // The header now claims 3,600,000,000 pixels, more than a signed 32-bit int can hold, over the
    // data of a 64 x 64 picture. Reading the size alone must still work; decoding must refuse with
    // its own message.
    ASSERT_TRUE(fx::writeBytes(path("bomb.png"), ix::withPngSize(good, 60000, 60000)));
    EXPECT_EQ(pngsize(path("bomb.png")).value(), QSize(60000, 60000));
    const auto bomb = decodepng(path("bomb.png"));
    ASSERT_FALSE(bomb.ok());
    EXPECT_TRUE(bomb.error().contains("too large")) << bomb.error().toStdString();
}

TEST_F(PngCodecTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    QImage rgb(4, 4, QImage::Format_RGB888);
    rgb.fill(Qt::red);
    const Picture picture = Picture::fromImage(rgb);
    // Three ways to fail: a folder that doesn't exist, a default-constructed picture, and a target
    // name taken by a folder.
    EXPECT_FALSE(writepng(picture, path("no/such/folder/out.png")).ok());
    EXPECT_FALSE(writepng(Picture(), path("null.png")).ok());
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken.png"));
    EXPECT_FALSE(writepng(picture, path("taken.png")).ok());
    EXPECT_TRUE(QFileInfo(path("taken.png")).isDir());
    // taken.png is a folder and isn't listed here, so whatever is listed was left by a failed
    // write. This works because the test writes no file of its own.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}
