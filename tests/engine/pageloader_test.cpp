#include "engine/pageloader.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace sorrelin;
namespace ix = sorrelin::imagefixtures;
namespace fx = sorrelin::fixtures;

namespace {

// The samples are one byte per pixel, all of the same value, so a single pixel is enough to tell
// which page was loaded.
ix::TiffImage greyPage(int width, int height, int value, int compression = COMPRESSION_NONE)
{
    ix::TiffImage page{.width = width, .height = height, .compression = compression};
    page.samples = QByteArray(width * height, char(value));
    return page;
}

Picture colourPicture(int width, int height, double dpi = 96)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(qRgb(10, 200, 30));
    return Picture::fromImage(image, dpi, dpi);
}

// Offset of the first strip of image `index`, so a test can damage one page only.
qint64 stripOffset(const QString &path, int index)
{
    // `index` counts from 0 as libtiff does, whereas the loader counts from 1. The result is -1 if
    // the file does not open or has no such image.
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return -1;
    qint64 offset = -1;
    if (TIFFSetDirectory(tif, tdir_t(index)))
        offset = qint64(TIFFGetStrileOffset(tif, 0));
    TIFFClose(tif);
    return offset;
}

} // namespace

class PageLoaderTest : public sorrelin::fixtures::FolderTest
{
protected:
    PageLoader loader;
};

// The sources have different sizes, so the size that comes back tells which file was decoded.
// Loading and measuring are both checked, as they must agree on which endings they accept.
TEST_F(PageLoaderTest, TheEndingChoosesTheDecoderWhateverItsCase)
{
    ASSERT_TRUE(ix::writeTiffImages(path("src.tif"), {greyPage(12, 7, 50)}));
    ASSERT_TRUE(writejpeg(colourPicture(13, 8), path("src.jpg"), {}).ok());
    ASSERT_TRUE(writepng(colourPicture(14, 9), path("src.png")).ok());
    struct Case
    {
        const char *name;
        const char *source;
        QSize size;
    };
    const Case loads[] = {
        {"a.tif", "src.tif", {12, 7}},  {"b.TIFF", "src.tif", {12, 7}}, {"c.Tif", "src.tif", {12, 7}},
        {"d.Jpeg", "src.jpg", {13, 8}}, {"e.jfif", "src.jpg", {13, 8}}, {"f.JPG", "src.jpg", {13, 8}},
        {"g.png", "src.png", {14, 9}},  {"h.PNG", "src.png", {14, 9}},
    };
    for (const Case &c : loads) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::copy(path(c.source), path(c.name)));
        const auto picture = loader.loadpicpage(path(c.name), 1);
        ASSERT_TRUE(picture.ok()) << picture.error().toStdString();
        EXPECT_EQ(picture.value().size(), c.size);
        PictureMeasurement m;
        ASSERT_TRUE(loader.getpicdimension(path(c.name), 1, QString(), 100, m).ok());
        EXPECT_TRUE(m.measured);
        EXPECT_EQ(QSize(int(m.orgWidth), int(m.orgHeight)), c.size);
    }
    // Endings outside the table, a TIFF's content among them, give no picture; a PDF neither.
    for (const char *name : {"i.pict", "j.gif", "k", "l.tif.bak", "m.pdf"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(QFile::copy(path("src.tif"), path(name)));
        const auto picture = loader.loadpicpage(path(name), 1);
        EXPECT_FALSE(picture.ok());
        EXPECT_FALSE(picture.error().isEmpty());
        PictureMeasurement m;
        // Set beforehand to show that the call clears the flag. For an ending it does not handle,
        // measuring succeeds with `measured` false, whereas loading reports an error.
        m.measured = true;
        EXPECT_TRUE(loader.getpicdimension(path(name), 1, QString(), 100, m).ok());
        EXPECT_FALSE(m.measured);
    }
}

TEST_F(PageLoaderTest, EveryPageOfAMultiPageTiffIsItsOwnImage)
{
    std::vector<ix::TiffImage> pages;
    for (int n = 0; n < 5; ++n)
        pages.push_back(greyPage(20 + n, 30 - n, n * 50));
    ASSERT_TRUE(ix::writeTiffImages(path("five.tif"), pages));
    // The order jumps back and forth, so a loader that merely steps forward from the last page
    // would fail.
    for (int n : {3, 1, 5, 2, 4}) {
        SCOPED_TRACE(n);
        const auto picture = loader.loadpicpage(path("five.tif"), n);
        ASSERT_TRUE(picture.ok());
        // Page n was written with index n - 1: page 3 is 20 + 2 = 22 wide, 30 - 2 = 28 high and
        // has grey value 100.
        EXPECT_EQ(picture.value().size(), QSize(19 + n, 31 - n));
        EXPECT_EQ(qGray(picture.value().image().pixel(0, 0)), (n - 1) * 50);
        PictureMeasurement m;
        ASSERT_TRUE(loader.getpicdimension(path("five.tif"), n, QString(), 100, m).ok());
        EXPECT_EQ(m.orgWidth, 19 + n);
    }
    // The file has pages 1 to 5, so the numbers just outside both ends must fail.
    EXPECT_FALSE(loader.loadpicpage(path("five.tif"), 6).ok());
    EXPECT_FALSE(loader.loadpicpage(path("five.tif"), 0).ok());
    PictureMeasurement m;
    EXPECT_FALSE(loader.getpicdimension(path("five.tif"), 6, QString(), 100, m).ok());
    // A tiled row counts as one page: its first image.
    ASSERT_TRUE(loader.getpicdimension(path("five.tif"), 2, QStringLiteral("TILED~yes"), 100, m).ok());
    // Page 2 is 21 wide; 20 is the width of page 1, so the requested number was set aside.
    EXPECT_EQ(m.orgWidth, 20);
}

// These files hold a single image, so the page number is not checked against a count as it is for
// a TIFF.
TEST_F(PageLoaderTest, AJpegOrPngFileGivesItsOneImageForAnyPage)
{
    ASSERT_TRUE(writejpeg(colourPicture(13, 8), path("one.jpg"), {}).ok());
    ASSERT_TRUE(writepng(colourPicture(14, 9), path("one.png")).ok());
    EXPECT_EQ(loader.loadpicpage(path("one.jpg"), 5).value().size(), QSize(13, 8));
    EXPECT_EQ(loader.loadpicpage(path("one.png"), 5).value().size(), QSize(14, 9));
}

// The ending admits the file, but between JPEG and PNG the content picks the decoder.
TEST_F(PageLoaderTest, MisSuffixedJpegAndPngFilesLoadByTheirContent)
{
    ASSERT_TRUE(writepng(colourPicture(14, 9, 300), path("png-with-jpeg-extension.jpg")).ok());
    ASSERT_TRUE(writejpeg(colourPicture(13, 8, 200), path("jpeg-with-png-extension.png"), {}).ok());
    const auto png = loader.loadpicpage(path("png-with-jpeg-extension.jpg"), 1);
    ASSERT_TRUE(png.ok()) << png.error().toStdString();
    EXPECT_EQ(png.value().size(), QSize(14, 9));
    // A picture decoded from PNG has no JPEG bytes to hand on, even though the file is named .jpg.
    EXPECT_TRUE(png.value().jpegData().isEmpty());
    const auto jpeg = loader.loadpicpage(path("jpeg-with-png-extension.png"), 1);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error().toStdString();
    EXPECT_EQ(jpeg.value().size(), QSize(13, 8));
    PictureMeasurement m;
    ASSERT_TRUE(loader.getpicdimension(path("png-with-jpeg-extension.jpg"), 1, QString(), 100, m).ok());
    // PNG stores resolution as whole pixels per metre, so 300 dpi does not come back exactly;
    // hence the tolerance.
    EXPECT_NEAR(m.xdpi, 300, 0.1);
    ASSERT_TRUE(loader.getpicdimension(path("jpeg-with-png-extension.png"), 1, QString(), 100, m).ok());
    EXPECT_NEAR(m.xdpi, 200, 0.1);
}

TEST_F(PageLoaderTest, AFaxPageKeepsItsRealWidthAndHeight)
{
    // Fax resolution differs by axis, 204 across and 98 down. Using one value for both would
    // distort the page's height or width.
    ix::TiffImage fax{.width = 1728,
                      .height = 1100,
                      .bitsPerSample = 1,
                      .photometric = PHOTOMETRIC_MINISWHITE,
                      .compression = COMPRESSION_CCITTFAX4,
                      .xResolution = 204,
                      .yResolution = 98};
    // At one bit per pixel a row takes 1728 / 8 = 216 bytes. With this photometric setting zero
    // bits are white, so the page is blank.
    fax.samples = QByteArray(ix::rowBytes(fax) * fax.height, '\0');
    ASSERT_TRUE(ix::writeTiffImages(path("fax.tif"), {fax}));
    const auto picture = loader.loadpicpage(path("fax.tif"), 1);
    ASSERT_TRUE(picture.ok());
    EXPECT_EQ(picture.value().kind(), Picture::Kind::Mono);
    EXPECT_EQ(picture.value().xdpi(), 204);
    EXPECT_EQ(picture.value().ydpi(), 98);
    PictureMeasurement m;
    ASSERT_TRUE(loader.getpicdimension(path("fax.tif"), 1, QString(), 100, m).ok());
    // Points are pixels * 72 / dpi per axis: about 609.9 wide and 808.2 high.
    EXPECT_NEAR(m.widthPoints, 1728 * 72.0 / 204, 1e-9); // 8.47 inches
    EXPECT_NEAR(m.heightPoints, 1100 * 72.0 / 98, 1e-9); // 11.2 inches
}

// The scaled size is cut, not rounded: 33 percent of 999 is 329.67 and gives 329, and 410 percent
// is 4095.9 and gives 4095. The original size is reported unchanged beside it.
TEST_F(PageLoaderTest, MeasurementScalesByThePercentageTruncated)
{
    ASSERT_TRUE(writejpeg(colourPicture(999, 333), path("wide.jpg"), {}).ok());
    struct Case
    {
        double percent;
        qint64 width, height;
    };
    for (const Case &c : {Case{50, 499, 166}, Case{100, 999, 333}, Case{33, 329, 109}, Case{410, 4095, 1365}}) {
        SCOPED_TRACE(c.percent);
        PictureMeasurement m;
        ASSERT_TRUE(loader.getpicdimension(path("wide.jpg"), 1, QString(), c.percent, m).ok());
        EXPECT_EQ(m.width, c.width);
        EXPECT_EQ(m.height, c.height);
        EXPECT_EQ(m.orgWidth, 999);
        EXPECT_EQ(m.orgHeight, 333);
    }
}

// LZW is used because broken compressed data can be detected; in an uncompressed page the same
// bytes would simply be other grey values.
TEST_F(PageLoaderTest, ADamagedPageFailsAloneAndTheFileStaysReadable)
{
    std::vector<ix::TiffImage> pages;
    for (int n = 0; n < 3; ++n)
        pages.push_back(greyPage(64, 64, 40 + n, COMPRESSION_LZW));
    ASSERT_TRUE(ix::writeTiffImages(path("three.tif"), pages));
    // Index 1 is the second image, the one the loader calls page 2.
    const qint64 offset = stripOffset(path("three.tif"), 1);
    ASSERT_GT(offset, 0);
    QByteArray bytes = fx::fileBytes(path("three.tif"));
    // Overwrites 16 bytes in place, so the file's length and the offsets of the other pages stay
    // as they were.
    for (qint64 i = offset; i < offset + 16; ++i)
        bytes[i] = char(0xff);
    ASSERT_TRUE(fx::writeBytes(path("three.tif"), bytes));

    EXPECT_TRUE(loader.loadpicpage(path("three.tif"), 1).ok());
    EXPECT_FALSE(loader.loadpicpage(path("three.tif"), 2).ok());
    // Loaded after the failure on purpose: the error on page 2 must not spoil later reads. The
    // value 42 is 40 + 2, the third page's grey.
    const auto third = loader.loadpicpage(path("three.tif"), 3);
    ASSERT_TRUE(third.ok());
    EXPECT_EQ(qGray(third.value().image().pixel(5, 5)), 42);
}

// Guards against a loader that keeps an opened file or its page list after the file at that path
// has been replaced.
TEST_F(PageLoaderTest, AFileChangedBetweenPagesIsReadAfresh)
{
    ASSERT_TRUE(ix::writeTiffImages(path("changing.tif"), {greyPage(10, 10, 1), greyPage(11, 11, 2)}));
    ASSERT_EQ(loader.loadpicpage(path("changing.tif"), 2).value().size(), QSize(11, 11));
    // Page 2 gets a new size and page 3 did not exist before, so either one read from the old file
    // would be noticed.
    ASSERT_TRUE(
        ix::writeTiffImages(path("changing.tif"), {greyPage(10, 10, 1), greyPage(30, 31, 2), greyPage(5, 5, 3)}));
    EXPECT_EQ(loader.loadpicpage(path("changing.tif"), 2).value().size(), QSize(30, 31));
    EXPECT_EQ(loader.loadpicpage(path("changing.tif"), 3).value().size(), QSize(5, 5));
    // Once the file is gone, loading and measuring must both fail, not answer from what was read
    // earlier.
    QFile::remove(path("changing.tif"));
    EXPECT_FALSE(loader.loadpicpage(path("changing.tif"), 1).ok());
    PictureMeasurement m;
    EXPECT_FALSE(loader.getpicdimension(path("changing.tif"), 1, QString(), 100, m).ok());
    EXPECT_FALSE(loader.loadpicpage(path("missing.jpg"), 1).ok());
    EXPECT_FALSE(loader.getpicdimension(path("missing.png"), 1, QString(), 100, m).ok());
}
