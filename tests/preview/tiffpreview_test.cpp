/*
 * Writes small grey TIFFs, reads them through readtiffpreview with a step and a pixel cap, and
 * compares the pixels with the formula that made them. The cases cover strips, tiles, a second
 * page, a bottom-up file and damaged data. The reads of one test share the fixture's reader, so a
 * test closes it before changing a file on disk.
 */
#include "preview/tiffpreview.h"

#include "platform/tiffreader.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/previewfixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

class TiffPreviewTest : public fx::FolderTest
{
protected:
    // Opens the file anew for each call. A file that does not open comes back as a failed Result,
    // like one that cannot be read, so a test checks ok() in both cases.
    Result<QImage> read(const char *name, int index, int step, qint64 cap = 1'000'000)
    {
        if (!reader.open(path(name)))
            return Result<QImage>::failure(QStringLiteral("does not open"));
        return readtiffpreview(reader, index, step, cap);
    }

    TiffReader reader;
};

// A grey pixel has equal channels, so red alone gives its value.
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
    tiff.pixel = [](int x, int y, int) { return (x + 2 * y) & 0xff; };
    ASSERT_TRUE(fx::writeGreyTiff(path("a.tif"), tiff));

    const auto whole = read("a.tif", 0, 1);
    ASSERT_TRUE(whole.ok()) << whole.error().toStdString();
    EXPECT_EQ(whole.value().size(), QSize(100, 60));
    EXPECT_EQ(grey(whole.value(), 99, 59), (99 + 118) & 0xff);

    const auto reduced = read("a.tif", 0, 4);
    ASSERT_TRUE(reduced.ok());
    EXPECT_EQ(reduced.value().size(), QSize(25, 15));
    // Reduced pixel (24, 14) is pixel (96, 56) of the file: 96 + 112 = 208.
    for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(24, 14)})
        EXPECT_EQ(grey(reduced.value(), p.x(), p.y()), (4 * p.x() + 8 * p.y()) & 0xff);

    // The pixel cap raises the step before anything is allocated.
    const auto capped = read("a.tif", 0, 1, 400);
    ASSERT_TRUE(capped.ok());
    // Step 3 would still keep at least 33 x 20 = 660 pixels; step 4 gives 25 x 15 = 375. The lower
    // bound on the width catches a step raised too far.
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
    tiled.pixel = [](int x, int, int page) { return page == 0 ? x : 200; };
    ASSERT_TRUE(fx::writeGreyTiff(path("tiled.tif"), tiled));
    const auto second = read("tiled.tif", 1, 2);
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(second.value().size(), QSize(40, 36));
    // This is pixel (78, 70) of the file, inside the corner tile that runs past both edges.
    EXPECT_EQ(grey(second.value(), 39, 35), 200);
    const auto first = read("tiled.tif", 0, 2);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(grey(first.value(), 19, 0), 38);
    EXPECT_FALSE(read("tiled.tif", 2, 1).ok());

    // Stored bottom row first: the picture is still upright, band after band.
    fx::GreyTiff bottomUp;
    bottomUp.width = 8;
    bottomUp.height = 50;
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
    // The intact file must read first, so that the failure below can only come from the damage.
    ASSERT_TRUE(read("bad.tif", 0, 1).ok());
    reader.close();

    // The strip follows the 8-byte header; its codes become nonsense.
    QFile file(path("bad.tif"));
    // ReadWrite keeps the contents; WriteOnly alone would empty the file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(8));
    file.write(QByteArray(40, char(0xff)));
    file.close();
    EXPECT_FALSE(read("bad.tif", 0, 1).ok());
}
