// Photos and scans stored turned or mirrored, with an EXIF or TIFF orientation saying so: every
// output shows them as the camera meant them.
#include "runs_fixture.h"

#include "options/popuplists.h"
#include "support/files.h"
#include "support/imagefixtures.h"
#include "support/orientedpictures.h"
#include "support/pdfchecks.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <tiffio.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;
namespace ix = sorrelin::imagefixtures;
namespace ck = sorrelin::checks;

namespace {

// A phone held upright: a portrait picture, stored sideways for orientations 5 to 8.
constexpr int kWidth = 64, kHeight = 96;

// Inputs, outputs and page folders all get their names here, so they match by construction:
// name(6, ".jpg") is "o6.jpg", name(6, ".PDF") is "o6.PDF" and name(6, "/") is the folder "o6/".
QString name(int orientation, const char *ending)
{
    return QStringLiteral("o%1%2").arg(orientation).arg(QString::fromLatin1(ending));
}

// Page `page` (from 1) as pdftoppm draws it at 72 dpi, its /Rotate applied.
QImage rendered(const QString &pdf, int page, const QString &folder)
{
    // With -singlefile pdftoppm adds ".png" to this base and no page number of its own, so the
    // number has to be in the base for the file to be found again.
    const QString base = QStringLiteral("%1/page%2").arg(folder).arg(page);
    // At 72 dpi one point becomes one pixel, so a page shown as 64 x 96 points must come out as 64
    // x 96 pixels and can be compared with the photo's own size.
    ck::runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                                             QString::number(page), QStringLiteral("-l"), QString::number(page),
                                             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    // If pdftoppm wrote nothing this is a null image. Nothing is reported here; it is the caller's
    // checks of size and colours that notice.
    return QImage(base + QStringLiteral(".png"));
}

// The size pdfinfo gives page `page` once its rotation is applied.
QSizeF shownsize(const QMap<QString, QString> &info, int page)
{
    const QSizeF size = ck::pageSize(info, page);
    const int rotation = info.value(QStringLiteral("Page %1 rot").arg(page)).toInt();
    // A quarter turn swaps the sides: a page of 96 x 64 with a rotation of 90 or 270 is shown as
    // 64 x 96, while 0 and 180 leave the size alone.
    return rotation % 180 != 0 ? size.transposed() : size;
}

// The turn each orientation's page takes, where it is only a turn.
int expectedrotation(int orientation)
{
    // The default stands for orientation 1. The mirrored ones, 2, 4, 5 and 7, would fall there
    // too, but no page rotation alone can express them, so the caller does not ask for them.
    switch (orientation) {
    case 3:
        return 180;
    case 6:
        return 90;
    case 8:
        return 270;
    default:
        return 0;
    }
}

// Returns void because the ASSERT macros need it. A failed one leaves this function, not the test
// that called it.
void addphotos(RunFixture &f)
{
    const QImage upright = fx::quadrants(kWidth, kHeight);
    // Rows are added in the order of their orientation, so in a merged file the page number in a
    // failure's trace can be read as the orientation.
    for (int o = 1; o <= 8; ++o) {
        ASSERT_TRUE(fx::writeBytes(f.inputPath(name(o, ".jpg")), fx::orientedJpeg(upright, o)));
        f.add(name(o, ".jpg"));
    }
    // Eight files written are not yet eight rows: this makes sure that each add put one into the
    // list.
    ASSERT_EQ(f.list.count(), 8);
}

} // namespace

TEST(Orientation, PhotoPagesAreTurnedUprightAndKeepTheirJpegDataAsItIs)
{
    RunFixture f;
    addphotos(f);
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());

    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const QString pdf = f.outPath(name(o, ".PDF"));
        EXPECT_TRUE(ck::qpdfCheck(pdf));
        const auto info = ck::pdfInfo(pdf, true);
        // The photo has one pixel to the point here, so the upright page is 64 x 96 points for all
        // eight, although 5 to 8 are stored as 96 x 64.
        EXPECT_EQ(shownsize(info, 1), QSizeF(kWidth, kHeight));
        // The other four need a mirror besides any turn, and how the page is given it is left
        // open: they are judged by the shown size and the drawn colours.
        if (o == 1 || o == 3 || o == 6 || o == 8) {
            EXPECT_EQ(info.value(QStringLiteral("Page 1 rot")).toInt(), expectedrotation(o));
        }
        const QImage page = rendered(pdf, 1, f.dir.path());
        EXPECT_EQ(page.size(), QSize(kWidth, kHeight));
        // The size alone would miss a wrong half turn or a mirror, since both keep 64 x 96. The
        // four colours tell them apart.
        EXPECT_EQ(ck::quadrantcolours(page), ck::kUprightQuadrants);
        // The mirror and the turn are the page's: the photo's data goes in byte for byte.
        QFile input(f.inputPath(name(o, ".jpg")));
        // Stops here if the photo can't be opened, as readAll would then give no bytes and the
        // comparison would mean nothing.
        ASSERT_TRUE(input.open(QIODevice::ReadOnly));
        // Each orientation gets a folder of its own, such as "images6", so that no picture
        // extracted in an earlier round can be taken for this one.
        EXPECT_EQ(ck::extractedJpeg(pdf, f.dir.path() + QStringLiteral("/images") + QString::number(o)),
                  input.readAll());
    }
}

TEST(Orientation, MergedAndResizedPagesTakeTheUprightSize)
{
    // Both sizes are for the upright picture: 50 % of 64 x 96 is 32 x 48. Were the stored size
    // taken instead, orientations 5 to 8 would give 48 x 32.
    const struct
    {
        const char *resizeby, *resizeto, *pagesize;
        QSizeF page;
    } cases[] = {
        {"Percentage", "50", "As Is", {kWidth / 2, kHeight / 2}},
        {"Page Size", "100", "A4", {595, 842}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.resizeby);
        // A new fixture for each case, so that list, options, log and output folder start afresh.
        RunFixture f;
        addphotos(f);
        f.options.mergealltosinglepdf = true;
        // The options hold rows of the popup lists. Looking them up by their text keeps the cases
        // readable and free of row numbers.
        f.options.resizeby = row(resizebyRows(), c.resizeby);
        f.options.resizeto = row(resizetoRows(), c.resizeto);
        f.options.pagesize = row(pagesizeRows(), c.pagesize);
        ASSERT_TRUE(f.run());
        const QString pdf = f.outPath(f.options.singlepdfname);
        // An assertion and not an expectation, because the loop below asks for pages 1 to 8 by
        // number.
        ASSERT_EQ(pagecount(pdf), 8);
        EXPECT_TRUE(ck::qpdfCheck(pdf));
        const auto info = ck::pdfInfo(pdf, true);
        for (int page = 1; page <= 8; ++page) {
            SCOPED_TRACE(page);
            EXPECT_EQ(shownsize(info, page), c.page);
            EXPECT_EQ(ck::quadrantcolours(rendered(pdf, page, f.dir.path())), ck::kUprightQuadrants);
        }
    }
}

TEST(Orientation, PageFilesHoldTheUprightPixels)
{
    // One case keeps the size and one halves it, so the turn is checked both with and without
    // scaling.
    const struct
    {
        const char *format, *resizeby, *resizeto, *ending;
        QSize size;
    } cases[] = {
        {"JPG", "None", "100", ".JPG", {kWidth, kHeight}},
        {"PNG", "Percentage", "50", ".PNG", {kWidth / 2, kHeight / 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        RunFixture f;
        addphotos(f);
        f.options.fileformat = row(fileformatRows(), c.format);
        f.options.resizeby = row(resizebyRows(), c.resizeby);
        f.options.resizeto = row(resizetoRows(), c.resizeto);
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());
        for (int o = 1; o <= 8; ++o) {
            SCOPED_TRACE(o);
            // Page files lie in a folder named after their input, and a single page gets no
            // number: orientation 6 as JPG is "o6/o6.JPG".
            const QImage file(f.outPath(name(o, "/") + name(o, c.ending)));
            EXPECT_EQ(file.size(), c.size);
            EXPECT_EQ(ck::quadrantcolours(file), ck::kUprightQuadrants);
        }
    }
}

namespace {

// Rows of 1-bit samples, 1 for a dark pixel (MINISWHITE).
QByteArray darkbits(const QImage &image)
{
    // TIFF rows start on a byte boundary, so the width is rounded up to whole bytes: 96 pixels
    // take 12 bytes, 97 would take 13.
    const int rowBytes = (image.width() + 7) / 8;
    QByteArray bits(rowBytes * image.height(), '\0');
    // The leftmost pixel is the highest bit of its byte: a dark pixel at x = 10 sets 0x20 in the
    // row's second byte. Light pixels keep the zero the array was filled with.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bits[y * rowBytes + x / 8] = char(bits[y * rowBytes + x / 8] | (0x80 >> (x % 8)));
    return bits;
}

QByteArray rgbrows(const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray rows;
    // Copied row by row because QImage pads each line to a multiple of 4 bytes: a width of 65 has
    // 195 bytes of samples in a line of 196, and the padding must not get into the TIFF.
    for (int y = 0; y < rgb.height(); ++y)
        rows.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 3);
    return rows;
}

QByteArray greyrows(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray rows;
    // Line padding is left out as in rgbrows, here with one byte to the pixel.
    for (int y = 0; y < grey.height(); ++y)
        rows.append(reinterpret_cast<const char *>(grey.constScanLine(y)), grey.width());
    return rows;
}

} // namespace

TEST(Orientation, TiffPagesAreTurnedUprightAndG4DataStaysAsItIs)
{
    // A scanned page with its dark corner at the top left.
    QImage scan(kWidth, kHeight, QImage::Format_RGB888);
    // A new QImage holds undefined pixels, so the white has to be set before the dark corner is
    // drawn.
    scan.fill(Qt::white);
    // One dark corner is enough to tell the orientations apart without colour: within 1 to 4 and
    // within 5 to 8 each stores it in a different corner, and the page size separates the two
    // groups.
    for (int y = 0; y < kHeight / 2; ++y)
        for (int x = 0; x < kWidth / 2; ++x)
            scan.setPixel(x, y, qRgb(0, 0, 0));
    const QImage photo = fx::quadrants(kWidth, kHeight);

    enum class Kind { Rgb, Grey, G4 };
    // In "KWWW" the K is the dark corner at the top left. An encoding of "ccitt" means that the
    // page still holds fax data and not plain samples.
    const struct
    {
        const char *file;
        Kind kind;
        int orientation;
        const char *colours;
        const char *encoding; // as pdfimages -list names it
    } cases[] = {
        {"rgb6.tif", Kind::Rgb, 6, "RGBY", "image"},
        {"grey4.tif", Kind::Grey, 4, "KWWW", "image"},
        {"g4-6.tif", Kind::G4, 6, "KWWW", "ccitt"},
        {"g4-7.tif", Kind::G4, 7, "KWWW", "ccitt"},
    };
    RunFixture f;
    for (const auto &c : cases) {
        const QImage stored = fx::storedfororientation(c.kind == Kind::Rgb ? photo : scan, c.orientation);
        ix::TiffImage tiff;
        // Taken from the stored picture, not from kWidth and kHeight: for orientations 6 and 7 it
        // is 96 x 64.
        tiff.width = stored.width();
        tiff.height = stored.height();
        tiff.orientation = c.orientation;
        // At 72 dpi a pixel is a point, which is what lets the page size below be compared with
        // kWidth and kHeight.
        tiff.xResolution = tiff.yResolution = 72;
        switch (c.kind) {
        case Kind::Rgb:
            tiff.samplesPerPixel = 3;
            tiff.photometric = PHOTOMETRIC_RGB;
            tiff.samples = rgbrows(stored);
            break;
        case Kind::Grey:
            // The 96 rows make 6 strips of 16, so this mirrored page is put together from several
            // strips. The fields not set here keep the defaults of TiffImage.
            tiff.rowsPerStrip = 16;
            tiff.samples = greyrows(stored);
            break;
        case Kind::G4:
            tiff.bitsPerSample = 1;
            // Must agree with darkbits, where a set bit is dark. With the opposite photometric the
            // page would be drawn as its negative.
            tiff.photometric = PHOTOMETRIC_MINISWHITE;
            tiff.compression = COMPRESSION_CCITTFAX4;
            tiff.samples = darkbits(stored);
            break;
        }
        ASSERT_TRUE(ix::writeTiffImages(f.inputPath(QString::fromLatin1(c.file)), {tiff})) << c.file;
        f.add(QString::fromLatin1(c.file));
    }
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());

    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString pdf =
            f.outPath(QString::fromLatin1(c.file).replace(QStringLiteral(".tif"), QStringLiteral(".PDF")));
        EXPECT_TRUE(ck::qpdfCheck(pdf));
        EXPECT_EQ(shownsize(ck::pdfInfo(pdf, true), 1), QSizeF(kWidth, kHeight));
        EXPECT_EQ(ck::quadrantcolours(rendered(pdf, 1, f.dir.path())), std::string(c.colours));
        const auto images = ck::imageList(pdf);
        // Has to hold before images[0] is read, as indexing an empty list is undefined.
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].enc, QString::fromLatin1(c.encoding));
    }
}
