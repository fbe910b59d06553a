// Coded data that a PDF takes as it is (a PNG's zlib stream, a JPEG file), and a TIFF's G4
// strip, which it takes only as libtiff codes the pixels.
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "imaging/tiffdecoder.h"
#include "pdf/pdfoutputdocument.h"
#include "support/foldertest.h"
#include "support/imagechecks.h"
#include "support/imagefixtures.h"
#include "support/pdfchecks.h"

#include <QFile>
#include <QTemporaryDir>

#include <png.h>
#include <qpdf/QPDF.hh>
#include <tiffio.h>
#include <zlib.h>

#include <set>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace ix = sorrelin::imagefixtures;
namespace pc = sorrelin::checks;

namespace {

class PassThroughTest : public sorrelin::fixtures::FolderTest
{
protected:
    // Writes a one-page PDF of `picture` (200 x 150 points unless `size` says); its image's raw
    // stream and DecodeParms, unparsed.
    bool writepdf(const Picture &picture, const QString &out, QByteArray &raw, std::string &parms,
                  QSize size = QSize(200, 150))
    {
        PdfOutputDocument document;
        if (!document.appendPicturePage(picture, size.width(), size.height()).ok() || !document.write(out, {}, {}).ok())
            return false;
        QPDF pdf;
        pdf.processFile(QFile::encodeName(out).constData());
        QPDFObjectHandle page = pdf.getAllPages().at(0);
        auto image = page.getKey("/Resources").getKey("/XObject").getKey("/Im0");
        const auto data = image.getRawStreamData();
        raw = QByteArray(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
        parms = image.getDict().getKey("/DecodeParms").unparse();
        return true;
    }
};

// The IDAT data of a PNG file, joined.
QByteArray idat(const QByteArray &png)
{
    QByteArray data;
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const quint32 length = quint32(quint8(png[at])) << 24 | quint32(quint8(png[at + 1])) << 16 |
                               quint32(quint8(png[at + 2])) << 8 | quint32(quint8(png[at + 3]));
        if (png.mid(at + 4, 4) == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + length;
    }
    return data;
}

// The filter type bytes that lead the rows of inflated predictor data, `rowBytes` a row.
std::set<int> rowfilters(const QByteArray &flate, size_t rowBytes, int height)
{
    std::vector<unsigned char> rows((rowBytes + 1) * size_t(height));
    uLongf size = uLongf(rows.size());
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef *>(flate.constData()), uLong(flate.size())) !=
            Z_OK ||
        size != rows.size())
        return {};
    std::set<int> filters;
    for (int y = 0; y < height; ++y)
        filters.insert(rows[(rowBytes + 1) * size_t(y)]);
    return filters;
}

// The coded data of the first strip of the TIFF at `path`, as stored.
QByteArray filestrip(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return {};
    QByteArray strip(qsizetype(TIFFRawStripSize(tif, 0)), '\0');
    if (strip.isEmpty() || TIFFReadRawStrip(tif, 0, strip.data(), strip.size()) != strip.size())
        strip.clear();
    TIFFClose(tif);
    return strip;
}

// Bits written as '0' and '1' (anything else is left out), first bit highest, the last byte
// filled with zeros.
QByteArray packbits(const char *bits)
{
    QByteArray out;
    int n = 0;
    for (const char *b = bits; *b; ++b) {
        if (*b != '0' && *b != '1')
            continue;
        if (n % 8 == 0)
            out.append('\0');
        if (*b == '1')
            out[out.size() - 1] = char(uchar(out.back()) | (0x80 >> (n % 8)));
        ++n;
    }
    return out;
}

// G4 rows 64 pixels wide, as libtiff decodes them but never writes them: row 0 opens with a
// horizontal pair of empty runs (two changes at 0), then black 10 to 14; row 1 passes over those
// two changes and has black 50 to 53; rows 2 to 7 repeat row 1. poppler moves row 1's pass on to
// 15, which puts its black run past the width ("CCITTFax row is wrong length"), as in scans from
// other coders.
QByteArray emptyrunsg4()
{
    return packbits("001 00110101 0000110111"     // horizontal: white 0, black 0
                    "001 00111 0011"              // horizontal: white 10, black 5
                    "1"                           // vertical 0: white to the end
                    "0001"                        // pass
                    "001 01010011 011"            // horizontal: white 50, black 4
                    "1"                           // vertical 0
                    "111 111 111 111 111 111"     // rows 2 to 7: vertical 0 three times each
                    "000000000001 000000000001"); // end of the data
}

QByteArray bytes(int count, const std::function<int(int)> &value)
{
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        out[i] = char(value(i));
    return out;
}

} // namespace

TEST_F(PassThroughTest, AnOpaqueEightBitPngGoesInAsItIsWithPngPredictors)
{
    const int w = 37, h = 23;
    // Rows that each of PNG's filters suits best, in turn: blank (none), a ramp across (sub),
    // the ramp again (up), half the row above and half flat (Paeth), the row between its
    // neighbours (average).
    const auto mixed = [&](int i) {
        const int x = i % (3 * w) / 3, y = i / (3 * w);
        switch (y % 7) {
        case 0:
            return 0;
        case 1:
        case 2:
            return x * 7;
        case 3:
            return x * 6;
        case 4:
            return x < 18 ? x * 6 : 100;
        case 5:
            return x * 6 + 6;
        default:
            return x * 6;
        }
    };
    const struct
    {
        const char *name;
        ix::PngImage png;
        bool passed;
    } cases[] = {
        {"grey", {.width = w, .height = h, .rows = bytes(w * h, [](int i) { return i * 7; })}, true},
        {"rgb",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_RGB,
          .rows = bytes(3 * w * h, [](int i) { return i * 5 + i / 3; })},
         true},
        {"interlaced rgb",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_RGB,
          .interlaced = true,
          .rows = bytes(3 * w * h, [](int i) { return i * 5; })},
         false},
        {"16-bit grey",
         {.width = w, .height = h, .bitDepth = 16, .rows = bytes(2 * w * h, [](int i) { return i * 3; })},
         false},
        {"grey with tRNS",
         {.width = w, .height = h, .transparentGrey = 7, .rows = bytes(w * h, [](int i) { return i; })},
         false},
        {"1-bit grey",
         {.width = w, .height = h, .bitDepth = 1, .rows = bytes(5 * h, [](int i) { return i * 37; })},
         false},
        {"interlaced, every kind of row",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_RGB,
          .interlaced = true,
          .rows = bytes(3 * w * h, mixed)},
         false},
        {"palette with tRNS",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_PALETTE,
          .palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 250, 250, 250},
          .paletteAlpha = {255, 128},
          .rows = bytes(w * h, [](int i) { return i % 4; })},
         false},
        {"grey with alpha",
         {.width = w,
          .height = h,
          .colourType = PNG_COLOR_TYPE_GRAY_ALPHA,
          .rows = bytes(2 * w * h, [](int i) { return i * 13; })},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = ix::encodePng(c.png);
        ASSERT_FALSE(file.isEmpty());
        const QString in = path(QString::fromUtf8(c.name) + ".png");
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
        f.close();
        const auto decoded = decodepng(in);
        ASSERT_TRUE(decoded.ok());
        const Picture picture = decoded.value();
        EXPECT_EQ(picture.pngData(), c.passed ? idat(file) : QByteArray());

        const QString out = path(QString::fromUtf8(c.name) + ".pdf");
        QByteArray raw;
        std::string parms;
        ASSERT_TRUE(writepdf(picture, out, raw, parms));
        EXPECT_TRUE(pc::qpdfCheck(out));
        if (c.passed) {
            EXPECT_EQ(raw, idat(file));
            const int colours = picture.kind() == Picture::Kind::Rgb ? 3 : 1;
            EXPECT_EQ(parms, "<< /BitsPerComponent 8 /Colors " + std::to_string(colours) + " /Columns " +
                                 std::to_string(w) + " /Predictor 15 >>");
        } else {
            EXPECT_NE(raw, idat(file));
        }
        if (!c.passed && picture.kind() != Picture::Kind::Mono) {
            // Decoded, the pixels are filtered by PNG's predictors again, row by row.
            const int colours = picture.kind() == Picture::Kind::Rgb ? 3 : 1;
            EXPECT_EQ(parms, "<< /BitsPerComponent 8 /Colors " + std::to_string(colours) + " /Columns " +
                                 std::to_string(w) + " /Predictor 15 >>");
            const std::set<int> filters = rowfilters(raw, size_t(w) * size_t(colours), h);
            EXPECT_FALSE(filters.empty());
            if (std::string(c.name).starts_with("interlaced, every")) {
                EXPECT_EQ(filters, (std::set<int>{0, 1, 2, 3, 4}));
            }
        }
        // Whatever way it went in, the PDF shows the decoded pixels.
        const QImage extracted = pc::extractedImage(out, path(QString::fromUtf8(c.name)));
        EXPECT_TRUE(picture.kind() == Picture::Kind::Rgb ? pc::samergb(extracted, picture.image())
                                                         : pc::samegrey(extracted, picture.image()));
    }
}

TEST_F(PassThroughTest, AFaxPageIsLibtiffsG4CodingOfItsPixels)
{
    // Text-like rows: mostly white, a few black runs, so G4 beats Flate by far.
    const int w = 203, h = 97, stride = (w + 7) / 8;
    const auto text = [&](bool whiteIsZero) {
        QByteArray rows(stride * h, whiteIsZero ? '\0' : '\xff');
        for (int y = 10; y < h; y += 12)
            for (int x = 5 + y % 7; x < w - 5; x += 9)
                rows[y * stride + x / 8] = char(uchar(rows[y * stride + x / 8]) ^ (0x80 >> (x % 8)));
        return rows;
    };
    ix::TiffImage g4{.width = w,
                     .height = h,
                     .bitsPerSample = 1,
                     .photometric = PHOTOMETRIC_MINISWHITE,
                     .compression = COMPRESSION_CCITTFAX4,
                     .samples = text(true)};
    ix::TiffImage blackZero = g4;
    blackZero.photometric = PHOTOMETRIC_MINISBLACK;
    blackZero.samples = text(false);
    ix::TiffImage strips = g4;
    strips.rowsPerStrip = 20;
    ix::TiffImage g3 = g4;
    g3.compression = COMPRESSION_CCITTFAX3;
    const ix::TiffImage emptyRuns{.width = 64,
                                  .height = 8,
                                  .bitsPerSample = 1,
                                  .photometric = PHOTOMETRIC_MINISWHITE,
                                  .compression = COMPRESSION_CCITTFAX4,
                                  .codedStrip = emptyrunsg4()};
    const struct
    {
        const char *name;
        ix::TiffImage image;
        bool fileStrip; // the PDF holds the file's own strip, byte for byte
    } cases[] = {{"g4", g4, true},
                 {"g4 miniblack", blackZero, false},
                 {"g4 strips", strips, false},
                 {"g3", g3, false},
                 {"g4 empty horizontal runs", emptyRuns, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = path(QString::fromUtf8(c.name) + ".tif");
        ASSERT_TRUE(ix::writeTiffImages(in, {c.image}));
        const auto decoded = decodetiff(in, 1);
        ASSERT_TRUE(decoded.ok()) << decoded.error().toStdString();
        const Picture picture = decoded.value();
        ASSERT_EQ(picture.kind(), Picture::Kind::Mono);

        // One point a pixel, drawn at four pixels a pixel.
        const QString out = path(QString::fromUtf8(c.name) + ".pdf");
        QByteArray raw;
        std::string parms;
        ASSERT_TRUE(writepdf(picture, out, raw, parms, picture.size()));
        EXPECT_TRUE(pc::qpdfCheck(out));
        EXPECT_EQ(pc::imageList(out).at(0).enc, "ccitt");
        EXPECT_EQ(raw == filestrip(in), c.fileStrip);
        QByteArray complaints;
        const QImage page = pc::renderedGreyPage(out, path(QString::fromUtf8(c.name)), 288, &complaints);
        EXPECT_EQ(pc::wrongMonoPixels(picture.image(), page, 4), 0);
        EXPECT_TRUE(complaints.isEmpty()) << complaints.constData();
    }
}

TEST_F(PassThroughTest, ChangedPixelsDropTheCodedData)
{
    const QByteArray coded("coded");
    const Picture grey = Picture::fromImage(QImage(8, 6, QImage::Format_Grayscale8)).withPngData(coded);
    EXPECT_EQ(grey.scaled(8, 6).pngData(), coded);
    EXPECT_TRUE(grey.scaled(9, 6).pngData().isEmpty());
}

TEST_F(PassThroughTest, AJpegsPixelsAreDecodedOnlyWhenAPageNeedsThem)
{
    const int w = 48, h = 32;
    const QByteArray jpeg =
        ix::encodeJpeg({.width = w, .height = h, .pixels = bytes(3 * w * h, [](int i) { return i % 200; })});
    const QString in = path("photo.jpg");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(jpeg) == jpeg.size());
    f.close();
    const auto decoded = decodejpeg(in);
    ASSERT_TRUE(decoded.ok());
    const QImage pixels = decoded.value().image(); // decoded now, on demand
    ASSERT_EQ(pixels.size(), QSize(w, h));

    int decodes = 0;
    const Picture picture = Picture::deferred(QSize(w, h), Picture::Kind::Rgb, 150, 150, [&] {
                                ++decodes;
                                return pixels;
                            }).withJpegData(jpeg);
    EXPECT_EQ(picture.size(), QSize(w, h));
    EXPECT_FALSE(picture.isNull());
    // The PDF takes the file's bytes: no pixels are made.
    QByteArray raw;
    std::string parms;
    ASSERT_TRUE(writepdf(picture.scaled(w, h), path("photo.pdf"), raw, parms));
    EXPECT_EQ(raw, jpeg);
    EXPECT_EQ(decodes, 0);
    // A resized page needs them, once.
    EXPECT_EQ(picture.scaled(w / 2, h / 2).size(), QSize(w / 2, h / 2));
    EXPECT_EQ(picture.image(), pixels);
    EXPECT_EQ(decodes, 1);

    // Damaged coded data still fails the page when it is read, not when it is shown.
    QFile cut(path("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly) && cut.write(jpeg.left(jpeg.size() * 2 / 3)) > 0);
    cut.close();
    EXPECT_FALSE(decodejpeg(path("cut.jpg")).ok());

    // Pixels of another size or format than promised are no pixels.
    const Picture wrong = Picture::deferred(QSize(w, h), Picture::Kind::Grey, 72, 72, [&] { return pixels; });
    EXPECT_TRUE(wrong.image().isNull());
}
