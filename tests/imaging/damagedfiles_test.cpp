#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "imaging/tiffdecoder.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <png.h>
#include <tiffio.h>

#include <functional>
#include <random>

using namespace sorrelin;
namespace ix = sorrelin::imagefixtures;
namespace fx = sorrelin::fixtures;

namespace {

QByteArray pattern(int size)
{
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = char((i * 37) ^ (i >> 5));
    return out;
}

} // namespace

// Seeded byte damage of valid files of each decoder: every result is a picture or a failure
// with a reason, never a crash (run under the sanitizer build too).
TEST(DamagedFiles, SeededByteDamageGivesAPictureOrAFailure)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source");

    ix::TiffImage g4{.width = 48,
                     .height = 40,
                     .bitsPerSample = 1,
                     .photometric = PHOTOMETRIC_MINISWHITE,
                     .compression = COMPRESSION_CCITTFAX4};
    g4.samples = pattern(ix::rowBytes(g4) * 40);
    ix::TiffImage tiledRgb{.width = 40,
                           .height = 40,
                           .samplesPerPixel = 3,
                           .photometric = PHOTOMETRIC_RGB,
                           .compression = COMPRESSION_LZW,
                           .tileSize = 16};
    tiledRgb.samples = pattern(40 * 40 * 3);
    ix::TiffImage jpegTiff{.width = 32,
                           .height = 32,
                           .samplesPerPixel = 3,
                           .photometric = PHOTOMETRIC_YCBCR,
                           .compression = COMPRESSION_JPEG,
                           .rowsPerStrip = 16};
    jpegTiff.samples = pattern(32 * 32 * 3);
    ix::JpegImage progressive{.width = 40, .height = 24};
    progressive.pixels = pattern(40 * 24 * 3);
    ix::PngImage png{.width = 30, .height = 20, .colourType = PNG_COLOR_TYPE_RGB_ALPHA, .interlaced = true};
    png.rows = pattern(30 * 20 * 4);

    struct Format
    {
        const char *name;
        std::function<bool()> write;
        std::function<bool(const QString &)> decode; // true: a picture came back
    };
    const Format formats[] = {
        {"g4",
         [&] {
             return ix::writeTiffImages(source, {g4, g4});
         },
         [](const QString &p) {
             TiffDecoder d;
             return d.open(p) && d.decode(2).ok();
         }},
        {"tiled-rgb", [&] { return ix::writeTiffImages(source, {tiledRgb}); },
         [](const QString &p) { return decodetiff(p, 1).ok(); }},
        {"jpeg-tiff", [&] { return ix::writeTiffImages(source, {jpegTiff}); },
         [](const QString &p) { return decodetiff(p, 1).ok(); }},
        {"jpeg", [&] { return fx::writeBytes(source, ix::encodeJpeg(progressive)); },
         [](const QString &p) { return decodejpeg(p).ok(); }},
        {"png", [&] { return fx::writeBytes(source, ix::encodePng(png)); },
         [](const QString &p) { return decodepng(p).ok(); }},
    };
    std::mt19937 rng(12345);
    for (const Format &f : formats) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.write());
        const QByteArray good = fx::fileBytes(source);
        ASSERT_TRUE(f.decode(source));
        int failures = 0;
        for (int round = 0; round < 150; ++round) {
            QByteArray damaged = good;
            const int flips = 1 + int(rng() % 8);
            for (int i = 0; i < flips; ++i)
                damaged[qsizetype(rng() % quint32(damaged.size()))] = char(rng());
            if (round % 5 == 0)
                damaged.truncate(qsizetype(rng() % quint32(damaged.size())));
            const QString damagedPath = dir.filePath("damaged");
            ASSERT_TRUE(fx::writeBytes(damagedPath, damaged));
            failures += f.decode(damagedPath) ? 0 : 1;
        }
        EXPECT_GT(failures, 0); // the damage was noticed at least sometimes
    }
}
