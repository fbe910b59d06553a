/*
 * Writes small TIFF files with the fixtures, opens each with a TiffReader and checks the reported
 * image count, tiling, sizes and resolution. Well-formed files come first, then ones that are
 * empty, missing, looped or carry absurd sizes. For those the tests ask that the calls return and
 * stay within bounds, with exact values only where the outcome is settled.
 */
#include "imaging/tiffreader.h"
#include "support/fixtures.h"
#include "support/foldertest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

class TiffReaderTest : public sorrelin::fixtures::FolderTest
{
};

TEST_F(TiffReaderTest, CountsImagesAndReadsEachImagesStructure)
{
    ASSERT_TRUE(fx::writeTiff(path("twelve.tif"), 12, {.width = 40, .height = 20}));
    TiffReader reader;
    ASSERT_TRUE(reader.open(path("twelve.tif")));
    EXPECT_EQ(reader.imageCount(), 12);
    EXPECT_FALSE(reader.isTiled());
    // Indexes start at 0, so 11 is the last of the 12 images and 12, one past the end, must give
    // an empty optional.
    auto last = reader.imageInfo(11);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->width, 40u);
    EXPECT_EQ(last->height, 20u);
    EXPECT_FALSE(reader.imageInfo(12).has_value());
    EXPECT_TRUE(reader.errors().isEmpty());
}

TEST_F(TiffReaderTest, ReportsTiledFiles)
{
    ASSERT_TRUE(fx::writeTiff(path("tiled.tif"), 5, {.width = 32, .height = 32, .tiled = true}));
    TiffReader reader;
    ASSERT_TRUE(reader.open(path("tiled.tif")));
    EXPECT_TRUE(reader.isTiled());
    EXPECT_EQ(reader.imageCount(), 5);
    EXPECT_TRUE(reader.imageInfo(0)->tiled);
}

TEST_F(TiffReaderTest, ResolutionKeepsBothAxesAndItsUnit)
{
    struct Case
    {
        fx::TiffPage page;
        double x, y;
        ResolutionUnit unit;
    };
    // The first case leaves resolutionUnit at the fixture's default and expects Inch; the others
    // map 3 to Centimetre and 1 to None. Unequal values such as 204 and 98 would expose swapped
    // axes.
    const Case cases[] = {
        {{.xResolution = 204, .yResolution = 98}, 204, 98, ResolutionUnit::Inch},
        {{.xResolution = 118.11f, .yResolution = 118.11f, .resolutionUnit = 3},
         118.11,
         118.11,
         ResolutionUnit::Centimetre},
        {{.xResolution = 1, .yResolution = 2, .resolutionUnit = 1}, 1, 2, ResolutionUnit::None},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(fx::writeTiff(path("res.tif"), 1, c.page));
        TiffReader reader;
        ASSERT_TRUE(reader.open(path("res.tif")));
        auto info = reader.imageInfo(0);
        ASSERT_TRUE(info.has_value());
        // The page holds 118.11f, a float that differs slightly from the double 118.11, hence the
        // tolerance.
        EXPECT_NEAR(info->xResolution, c.x, 0.01);
        EXPECT_NEAR(info->yResolution, c.y, 0.01);
        EXPECT_EQ(info->unit, c.unit);
    }
}

TEST_F(TiffReaderTest, FilesLibtiffCannotOpenReportNoImagesQuietly)
{
    ASSERT_TRUE(fx::writeBytes(path("empty.tif"), ""));
    ASSERT_TRUE(fx::writeBytes(path("text.tif"), "II*\0garbage that is not a directory"));
    // The explicit length keeps the zero byte, where a C string would end. The last four bytes put
    // the first directory at offset 0xFFFFFFFF, far beyond these 8 bytes.
    ASSERT_TRUE(fx::writeBytes(path("bigendian-junk.tif"), QByteArray("MM\0*\xff\xff\xff\xff", 8)));
    for (const char *name : {"empty.tif", "text.tif", "bigendian-junk.tif", "missing.tif"}) {
        TiffReader reader;
        // The result is ignored because the checks below must hold whether or not the open
        // succeeds.
        reader.open(path(name));
        EXPECT_EQ(reader.imageCount(), 0) << name;
        EXPECT_FALSE(reader.isTiled()) << name;
        EXPECT_FALSE(reader.imageInfo(0).has_value()) << name;
    }
    TiffReader reader;
    EXPECT_FALSE(reader.open(path("empty.tif")));
    EXPECT_FALSE(reader.errors().isEmpty());
}

TEST_F(TiffReaderTest, DirectoryLoopEndsTheCount)
{
    ASSERT_TRUE(fx::writeTiff(path("loop.tif"), 3));
    ASSERT_TRUE(fx::makeTiffDirectoryLoop(path("loop.tif")));
    TiffReader reader;
    ASSERT_TRUE(reader.open(path("loop.tif")));
    // The exact count is left open; the loop must not push it past the 3 pages written.
    EXPECT_GE(reader.imageCount(), 1);
    EXPECT_LE(reader.imageCount(), 3);
    for (int i = 0; i < reader.imageCount(); ++i)
        reader.imageInfo(i); // must return, loop or not
}

TEST_F(TiffReaderTest, HugeDeclaredDimensionsAreOnlyReported)
{
    // The header claims a 4-billion-pixel square; reading its structure allocates nothing.
    ASSERT_TRUE(fx::writeTiff(path("huge.tif"), 1, {.width = 16, .height = 16}));
    {
        TIFF *tif = TIFFOpen(path("huge.tif").toLocal8Bit().constData(), "r+");
        ASSERT_NE(tif, nullptr);
        // TIFFSetField is variadic, so the cast fixes the type that libtiff reads back.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(0xFFFFFF00));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(0xFFFFFF00));
        TIFFRewriteDirectory(tif);
        TIFFClose(tif);
    }
    TiffReader reader;
    reader.open(path("huge.tif"));
    // Refusing the file is accepted too, but a width that is reported must come through whole.
    EXPECT_LE(reader.imageCount(), 1);
    if (auto info = reader.imageInfo(0)) {
        EXPECT_EQ(info->width, 0xFFFFFF00u);
    }
}
