// qf as a black box: real PDFs in, checked with qpdf, pdftotext and qpdf's library.
#include "filtersettings.h"
#include "pdftools/pdftools.h"
#include "recompress.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagepdf.h"
#include "support/pdfchecks.h"
#include "system/resources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// A 4 x 4 inch page whose image has `dpi` pixels per inch.
fx::ImagePdfOptions squarePage(int dpi, fx::ImageFilter filter = fx::ImageFilter::Flate, int pages = 1)
{
    // PDF units are 72 to the inch, so 288 points are 4 inches and the image needs 4 * dpi pixels
    // a side. At 300 dpi that is 1200 pixels; a level that allows 150 dpi must bring it down to
    // 600. The widths expected in the tests below all come from this sum.
    fx::ImagePdfOptions o;
    o.pages = pages;
    o.pageWidth = o.pageHeight = 288;
    o.imageWidth = o.imageHeight = 4 * dpi;
    o.filter = filter;
    return o;
}

// A 4 x 4 inch page filled by one grey 8-bit image of `pixels` square: `data` under `filter`
// and `parms`, or unfiltered data that the writer compresses when `filter` is null.
void writeGreyImagePdf(const QString &path, int pixels, const std::string &data,
                       QPDFObjectHandle filter = QPDFObjectHandle::newNull(),
                       QPDFObjectHandle parms = QPDFObjectHandle::newNull())
{
    QPDF pdf;
    pdf.emptyPDF();
    auto image = QPDFObjectHandle::newStream(&pdf, data);
    // Data that comes with a filter is already encoded and must be stored with the parameters that
    // decode it. With a null filter the stream stays raw, so that the writer can compress it.
    if (!filter.isNull())
        image.replaceStreamData(data, filter, parms);
    auto dict = image.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(pixels));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(pixels));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 288 288] /Resources << /XObject << >> >> >>");
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    // An image fills the unit square, and the matrix stretches that to the whole 288-point page.
    // The resolution shown is therefore pixels / 4: 2400 pixels give 600 dpi.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 288 0 0 288 0 0 cm /Im0 Do Q\n"));
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    // QPDFWriter keeps the file name until it has written: the bytes must outlive it.
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    writer.setCompressStreams(true);
    writer.write();
}

// One flat grey image, Flate-compressed.
void writeFlatImagePdf(const QString &path, int pixels)
{
    // The sides are widened before they are multiplied, so the product is not worked out in int.
    // Each pixel is one byte of the same grey, which Flate shrinks to almost nothing.
    writeGreyImagePdf(path, pixels, std::string(size_t(pixels) * size_t(pixels), '\x80'));
}

// One grey image whose rows are under PNG's predictors (filter byte 0), Flate-compressed:
// what a PNG file's own data gives.
void writePngRowsImagePdf(const QString &path, int pixels)
{
    std::string rows;
    for (int y = 0; y < pixels; ++y) {
        // Each row starts with its own filter byte, so it is pixels + 1 bytes long. Type 0 means
        // the samples follow as they are: row 1 is 0, then 1, 4, 7 and so on.
        rows += '\0';
        for (int x = 0; x < pixels; ++x)
            rows += char((x * 3 + y) & 0xff);
    }
    Pl_Buffer buffer("rows");
    Pl_Flate deflate("deflate", &buffer, Pl_Flate::a_deflate);
    deflate.write(reinterpret_cast<unsigned char const *>(rows.data()), rows.size());
    // Flushes what deflate still holds and marks the buffer as complete; Pl_Buffer refuses to hand
    // out its data before that.
    deflate.finish();
    const auto compressed = buffer.getBufferSharedPointer();
    // Predictor 15 lets the byte at the start of each row choose the PNG filter. /Columns has to
    // equal the pixels in a row: a reader splits the data into rows of Columns + 1 bytes, and a
    // wrong count would shift every row after the first.
    writeGreyImagePdf(path, pixels,
                      std::string(reinterpret_cast<const char *>(compressed->getBuffer()), compressed->getSize()),
                      QPDFObjectHandle::newName("/FlateDecode"),
                      QPDFObjectHandle::parse("<< /Predictor 15 /Colors 1 /BitsPerComponent 8 /Columns " +
                                              std::to_string(pixels) + " >>"));
}

// Runs the built qf program on files in the test's own folder and hands back its exit code. The
// tests below rely on these codes: 0 for an output written, 2 for a usage error, 4 for an input
// that cannot be opened, and 5 for "nothing to change" when --unchanged-exit is given.
class QfTest : public sorrelin::fixtures::FolderTest
{
protected:
    // Leaves the description behind as level<N>.qfilter in the test folder. A test may pass that
    // file to qfRaw afterwards, as the one on larger files than level one does.
    int qf(const QString &input, const QString &level, const QString &output)
    {
        const QString filter = path(QStringLiteral("level%1.qfilter").arg(level));
        fx::writeBytes(filter, qpdfencryptor::filterdescription(level.toInt()).toUtf8() + '\n');
        return qfRaw({input, filter, output});
    }
    // Passes the arguments on as they are, so a test can add options, leave an argument out or
    // name files that do not exist.
    int qfRaw(const QStringList &arguments)
    {
        return ck::runTool(resourcesfolder() + QStringLiteral("/qf"), arguments).exitCode;
    }
};

} // namespace

TEST_F(QfTest, ImageHeavyPdfAtLevelNineComesOutSmallerAndSound)
{
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(300, fx::ImageFilter::Flate, 2)));
    ASSERT_EQ(qf(path("in.pdf"), "9", path("out.pdf")), 0);

    // Going from 1200 to 600 pixels a side leaves a quarter of the pixels, and the JPEG coding
    // comes on top of that, so a quarter of the input size is a loose bound.
    EXPECT_LT(fx::fileSize(path("out.pdf")), fx::fileSize(path("in.pdf")) / 4);
    EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
    EXPECT_EQ(ck::pageCount(path("out.pdf")), 2);
    const QString text = ck::pdfText(path("out.pdf"));
    EXPECT_TRUE(text.contains("Page 1") && text.contains("Page 2")) << text.toStdString();
    const auto images = ck::imageStreams(path("out.pdf"));
    ASSERT_EQ(images.size(), 2u);
    for (const auto &image : images) {
        EXPECT_EQ(image.filter, "/DCTDecode");
        EXPECT_EQ(image.width, 600); // 150 dpi over 4 inches
        EXPECT_EQ(image.height, 600);
    }
}

// The three inputs lie differently against the levels' resolutions of 600, 300 and 150 dpi. 700
// dpi is above all of them, 100 dpi is below all of them, and 300 dpi is above those of levels 7
// to 9 only. Together they cover images that are resampled, coded again or only compressed.
TEST_F(QfTest, RunningAgainOnItsOwnOutputChangesNoImageStream)
{
    const struct
    {
        int dpi;
        fx::ImageFilter filter;
    } inputs[] = {{300, fx::ImageFilter::Flate}, {700, fx::ImageFilter::Dct}, {100, fx::ImageFilter::None}};
    for (const auto &input : inputs) {
        ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(input.dpi, input.filter)));
        for (int level = 1; level <= 9; ++level) {
            const QString l = QString::number(level);
            ASSERT_EQ(qf(path("in.pdf"), l, path("once.pdf")), 0);
            ASSERT_EQ(qf(path("once.pdf"), l, path("twice.pdf")), 0);
            ASSERT_EQ(qf(path("twice.pdf"), l, path("thrice.pdf")), 0);
            const auto once = ck::imageStreams(path("once.pdf"));
            // The first output is compared with the third, not the second, so a change that only
            // shows up in a later pass is caught too.
            const auto thrice = ck::imageStreams(path("thrice.pdf"));
            ASSERT_EQ(once.size(), thrice.size());
            for (size_t i = 0; i < once.size(); ++i) {
                EXPECT_EQ(once[i].raw, thrice[i].raw) << "level " << level << " dpi " << input.dpi;
                EXPECT_EQ(once[i].width, thrice[i].width);
            }
        }
    }
}

TEST_F(QfTest, LoadsQtGuiOnlyThroughItsScalingModule)
{
    // qf runs after every written page: its start must not pull in Qt Gui, GL, D-Bus and fonts.
    const auto linked =
        ck::runTool(QStringLiteral("ldd"), {resourcesfolder() + QStringLiteral("/qf")}, {.mergeChannels = true});
    // If ldd failed it would name no library at all, and the checks that follow would pass without
    // having tested anything.
    ASSERT_EQ(linked.exitCode, 0);
    for (const char *library : {"libQt6Gui", "libEGL", "libGL", "libQt6DBus", "libfontconfig", "libX11"})
        EXPECT_FALSE(linked.out.contains(library)) << library;
    const auto module = ck::runTool(QStringLiteral("ldd"), {resourcesfolder() + QStringLiteral("/qfscale.so")},
                                    {.mergeChannels = true});
    // The counterpart to the checks above: the module does link Qt Gui, which also shows that ldd
    // prints the library under the name searched for.
    EXPECT_TRUE(module.out.contains("libQt6Gui")) << module.out.toStdString();
}

TEST_F(QfTest, UnchangedExitWritesNothingWhenNoImageChanges)
{
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(300, fx::ImageFilter::Flate)));
    const auto filter = [&](const char *level) {
        const QString file = path(QStringLiteral("level%1.qfilter").arg(level));
        fx::writeBytes(file, qpdfencryptor::filterdescription(std::atoi(level)).toUtf8() + '\n');
        return file;
    };
    // Level "1" keeps a 300-dpi Flate image as it is: exit 5 and no output, nothing beside it.
    EXPECT_EQ(qfRaw({"--unchanged-exit", path("in.pdf"), filter("1"), path("same.pdf")}), 5);
    EXPECT_FALSE(QFileInfo::exists(path("same.pdf")));
    // Hidden files are listed as well, so a temporary file with "same" in its name would be found,
    // not just the output itself.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("same").size(), 0);
    // Level "9" downsamples it: written as without the option.
    EXPECT_EQ(qfRaw({"--unchanged-exit", path("in.pdf"), filter("9"), path("smaller.pdf")}), 0);
    EXPECT_TRUE(ck::qpdfCheck(path("smaller.pdf")));
    EXPECT_LT(fx::fileSize(path("smaller.pdf")), fx::fileSize(path("in.pdf")));
    // Rows under PNG's predictors are kept like plain Flate at a lossless level, and downsampled
    // like it above the resolution.
    writePngRowsImagePdf(path("pngrows.pdf"), 1200);
    // 1200 pixels over 4 inches are 300 dpi, within the 600 of level 1 but above the 150 of level
    // 9. Hence exit 5 here, and a width of 600 in the next run.
    EXPECT_EQ(qfRaw({"--unchanged-exit", path("pngrows.pdf"), filter("1"), path("same.pdf")}), 5);
    EXPECT_EQ(qfRaw({"--unchanged-exit", path("pngrows.pdf"), filter("9"), path("rows9.pdf")}), 0);
    EXPECT_EQ(ck::imageStreams(path("rows9.pdf")).at(0).width, 600);
    // Without the option an unchanged file is still written, and an unknown option is a usage error.
    EXPECT_EQ(qf(path("in.pdf"), "1", path("copy.pdf")), 0);
    EXPECT_TRUE(ck::qpdfCheck(path("copy.pdf")));
    EXPECT_EQ(qfRaw({"--other", path("in.pdf"), filter("1"), path("x.pdf")}), 2);
}

TEST_F(QfTest, JpegAtOrBelowTheResolutionAndTheLevelsQualityIsLeftByteForByte)
{
    // The limits are inclusive. The first case sits exactly on both, 150 dpi and quality 10 at
    // level 9, and the third exactly on quality 81. The second is below both. The last has a high
    // quality, but a lossless level has no JPEG quality to bring it down to.
    const struct
    {
        int dpi, quality;
        const char *level; // its JPEG quality: "3" 81, "5" 55, "9" 10; "1" is lossless
    } cases[] = {{150, 10, "9"}, {100, 50, "5"}, {150, 81, "3"}, {150, 95, "1"}};
    for (const auto &c : cases) {
        fx::ImagePdfOptions o = squarePage(c.dpi, fx::ImageFilter::Dct);
        o.jpegQuality = c.quality;
        ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), o));
        ASSERT_EQ(qf(path("in.pdf"), c.level, path("out.pdf")), 0);
        const auto before = ck::imageStreams(path("in.pdf"));
        const auto after = ck::imageStreams(path("out.pdf"));
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].raw, before[0].raw) << c.dpi << " dpi, quality " << c.quality << ", level " << c.level;
    }
}

TEST_F(QfTest, JpegAboveTheLevelsQualityIsEncodedAgainOnce)
{
    // A photo PDF at 150 dpi, within every level's resolution, written at quality 95.
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(150, fx::ImageFilter::Dct, 2)));
    const auto before = ck::imageStreams(path("in.pdf"));
    // Starts at level 2, the first that codes as JPEG. Its quality is 91, already below the
    // input's 95, so each level in the loop has a reason to encode the image again.
    for (int level = 2; level <= 9; ++level) {
        const QString l = QString::number(level);
        ASSERT_EQ(qf(path("in.pdf"), l, path("once.pdf")), 0);
        ASSERT_EQ(qf(path("once.pdf"), l, path("twice.pdf")), 0);
        EXPECT_LT(fx::fileSize(path("once.pdf")), fx::fileSize(path("in.pdf"))) << "level " << level;
        EXPECT_TRUE(ck::qpdfCheck(path("once.pdf")));
        const auto once = ck::imageStreams(path("once.pdf"));
        const auto twice = ck::imageStreams(path("twice.pdf"));
        ASSERT_EQ(once.size(), 2u);
        ASSERT_EQ(twice.size(), 2u);
        for (size_t i = 0; i < once.size(); ++i) {
            EXPECT_EQ(once[i].filter, "/DCTDecode");
            EXPECT_EQ(once[i].width, 600); // the resolution is kept
            EXPECT_NE(once[i].raw, before[i].raw) << "level " << level;
            EXPECT_EQ(twice[i].raw, once[i].raw) << "level " << level; // a second pass changes nothing
        }
        // The pixel count stays the same here, so the whole saving has to come from the quality.
        // Only the drop from 95 to 10 is held to a quarter of the size.
        if (level == 9) {
            EXPECT_LT(fx::fileSize(path("once.pdf")), fx::fileSize(path("in.pdf")) / 4);
        }
    }
}

TEST_F(QfTest, JpegAboveTheResolutionIsDownsampledOnce)
{
    // 400 dpi make 1600 pixels, and level 4 allows 300 dpi, which leaves 1200.
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(400, fx::ImageFilter::Dct)));
    ASSERT_EQ(qf(path("in.pdf"), "4", path("out.pdf")), 0);
    const auto after = ck::imageStreams(path("out.pdf"));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].filter, "/DCTDecode");
    EXPECT_EQ(after[0].width, 1200); // 300 dpi
    EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
}

TEST_F(QfTest, LevelOneKeepsImagesLosslessAndOnlyDownsamples)
{
    // 300 dpi are within level 1's 600, so the Flate data must come through byte for byte and not
    // merely decode to the same pixels.
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(300)));
    ASSERT_EQ(qf(path("in.pdf"), "1", path("out.pdf")), 0);
    auto images = ck::imageStreams(path("out.pdf"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].filter, "/FlateDecode");
    EXPECT_EQ(images[0].raw, ck::imageStreams(path("in.pdf"))[0].raw);

    // 900 dpi make 3600 pixels, more than level 1 allows. The image is resampled to 2400, yet the
    // result has to stay Flate because this level does not use JPEG.
    ASSERT_TRUE(fx::writeImagePdf(path("fine.pdf"), squarePage(900)));
    ASSERT_EQ(qf(path("fine.pdf"), "1", path("fineout.pdf")), 0);
    images = ck::imageStreams(path("fineout.pdf"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].filter, "/FlateDecode");
    EXPECT_EQ(images[0].width, 2400); // 600 dpi
}

TEST_F(QfTest, DownsampledImagesTakeTheSmallerOfJpegAndFlate)
{
    // Photo-like pixels: the JPEG is far smaller. A flat picture: Flate is.
    ASSERT_TRUE(fx::writeImagePdf(path("photo.pdf"), squarePage(600)));
    // 2400 pixels are 600 dpi, the same as the photo. Both inputs are resampled alike, and only
    // their content decides which coding is smaller.
    writeFlatImagePdf(path("flat.pdf"), 2400);
    const struct
    {
        const char *input;
        const char *filter;
    } cases[] = {{"photo.pdf", "/DCTDecode"}, {"flat.pdf", "/FlateDecode"}};
    for (const auto &c : cases) {
        ASSERT_EQ(qf(path(c.input), "9", path("out.pdf")), 0) << c.input;
        const auto images = ck::imageStreams(path("out.pdf"));
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].filter, c.filter) << c.input;
        EXPECT_EQ(images[0].width, 600) << c.input; // 150 dpi over 4 inches
        EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
    }
}

TEST_F(QfTest, UnfilteredStreamsComeOutFlateCompressed)
{
    // 100 dpi are below every level's resolution, so the width stays at 400 and the file can only
    // shrink through compression.
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(100, fx::ImageFilter::None)));
    ASSERT_EQ(qf(path("in.pdf"), "1", path("out.pdf")), 0);
    const auto images = ck::imageStreams(path("out.pdf"));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].filter, "/FlateDecode");
    EXPECT_EQ(images[0].width, 400);
    EXPECT_LT(fx::fileSize(path("out.pdf")), fx::fileSize(path("in.pdf")));
}

TEST_F(QfTest, HigherLevelsNeverGiveLargerFiles)
{
    // 150 dpi are within the resolution of all levels, so no pixels are dropped and the sizes
    // depend on the JPEG quality alone.
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(150)));
    // Starting from the input's size means that level 2 may not give a larger file than the input
    // either.
    qint64 previous = fx::fileSize(path("in.pdf"));
    qint64 levelTwo = 0;
    for (int level = 2; level <= 9; ++level) {
        const QString out = path(QStringLiteral("out%1.pdf").arg(level));
        ASSERT_EQ(qf(path("in.pdf"), QString::number(level), out), 0);
        const qint64 size = fx::fileSize(out);
        EXPECT_LE(size, previous) << "level " << level;
        previous = size;
        if (level == 2)
            levelTwo = size;
    }
    // After the loop this is the size at level 9. Quality 10 against 91 has to save more than
    // half, which rules out levels that all give the same file.
    EXPECT_LT(previous, levelTwo / 2);
}

// No level gives a larger file than level "1": a new coding is kept only when it is smaller
// than the one it would replace, for an unfiltered image the Flate coding the writer gives it.
// A second pass at the same level then changes nothing.
TEST_F(QfTest, NoLevelGivesALargerFileThanLevelOneAndASecondPassChangesNothing)
{
    // The tiny flat images are the hard case: a JPEG's headers and tables can outweigh the few
    // bytes that Flate needs for them. The photo is the ordinary case, where JPEG wins.
    const struct
    {
        const char *name;
        fx::ImagePdfOptions options;
    } inputs[] = {{"tiny flat grey images, unfiltered", fx::tinyFlatGreyPages(10)},
                  {"a photo at 150 dpi", squarePage(150)}};
    for (const auto &input : inputs) {
        SCOPED_TRACE(input.name);
        ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), input.options));
        ASSERT_EQ(qf(path("in.pdf"), "1", path("one.pdf")), 0);
        for (int level = 2; level <= 9; ++level) {
            const QString l = QString::number(level);
            ASSERT_EQ(qf(path("in.pdf"), l, path("out.pdf")), 0);
            EXPECT_LE(fx::fileSize(path("out.pdf")), fx::fileSize(path("one.pdf"))) << "level " << level;
            // Uses the description that the qf() call above has just written for this level. Exit
            // 5 shows that the output holds nothing qf would change again.
            EXPECT_EQ(qfRaw({"--unchanged-exit", path("out.pdf"), path(QStringLiteral("level%1.qfilter").arg(l)),
                             path("again.pdf")}),
                      5)
                << "level " << level;
        }
    }
}

// What the write step asks before it runs qf: whether qf may change an image a page shows.
// Where it says no, qf changes nothing; where qf changes something, it said yes.
TEST_F(QfTest, APageThatMayNotChangeIsLeftAsItIs)
{
    fx::ImagePdfOptions bitonal = squarePage(300);
    bitonal.bitsPerComponent = 1;
    fx::ImagePdfOptions masked = squarePage(300);
    masked.softMask = true;
    fx::ImagePdfOptions lowJpeg = squarePage(150, fx::ImageFilter::Dct);
    // Below level 5's quality of 55, so coding it again could only lose detail.
    lowJpeg.jpegQuality = 20;
    // The same image can go either way depending on the level. Flate at 300 dpi is left alone by
    // level 1, may become a JPEG at level 5 and is above the resolution at level 9. Unfiltered
    // data may change even at the lossless level, because it gets Flate coding. One-bit and
    // soft-masked images are left alone though 300 dpi is twice what level 9 allows.
    const struct
    {
        const char *name;
        fx::ImagePdfOptions options;
        const char *level;
        bool mayChange;
    } cases[] = {
        {"Flate at 300 dpi, lossless", squarePage(300), "1", false},
        {"Flate at 300 dpi, JPEG", squarePage(300), "5", true},
        {"Flate at 300 dpi, above the resolution", squarePage(300), "9", true},
        {"unfiltered", squarePage(100, fx::ImageFilter::None), "1", true},
        {"a JPEG at quality 95", squarePage(150, fx::ImageFilter::Dct), "5", true},
        {"a JPEG at quality 95, lossless", squarePage(150, fx::ImageFilter::Dct), "1", false},
        {"a JPEG at quality 20", lowJpeg, "5", false},
        {"1 bit", bitonal, "9", false},
        {"soft-masked", masked, "9", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at level " + c.level);
        ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), c.options));
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path("in.pdf")).constData());
        const auto filter =
            sorrelin::qf::parsefiltersettings(qpdfencryptor::filterdescription(std::atoi(c.level)).toStdString());
        ASSERT_TRUE(filter);
        // The question is put to the library with the same settings that the program then reads
        // from the file, so the two answers can be compared for each case.
        EXPECT_EQ(sorrelin::qf::pagemaychange(pdf.getAllPages().at(0), *filter), c.mayChange);
        const QString description = path("filter.qfilter");
        fx::writeBytes(description, qpdfencryptor::filterdescription(std::atoi(c.level)).toUtf8() + '\n');
        // An earlier case may have written this file; each run starts without it.
        QFile::remove(path("out.pdf"));
        EXPECT_EQ(qfRaw({"--unchanged-exit", path("in.pdf"), description, path("out.pdf")}), c.mayChange ? 0 : 5);
    }
}

TEST_F(QfTest, LeavesImagesItMustNotTouchAlone)
{
    // 600 dpi are four times what level 9 allows, so an ordinary image would certainly be
    // resampled. If these stay the same, it is because of their kind and not their size.
    fx::ImagePdfOptions bitonal = squarePage(600);
    bitonal.bitsPerComponent = 1;
    fx::ImagePdfOptions indexed = squarePage(600);
    indexed.indexed = true;
    fx::ImagePdfOptions masked = squarePage(600);
    masked.softMask = true;
    for (const auto &options : {bitonal, indexed, masked}) {
        ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), options));
        ASSERT_EQ(qf(path("in.pdf"), "9", path("out.pdf")), 0);
        const auto before = ck::imageStreams(path("in.pdf"));
        const auto after = ck::imageStreams(path("out.pdf"));
        // The loop below indexes both lists with one counter, so their lengths must agree first.
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(after[i].raw, before[i].raw);
            EXPECT_EQ(after[i].width, before[i].width);
        }
        EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
    }
}

TEST_F(QfTest, KeepsEncryptionPermissionsAndInformationOfAnOpenableInput)
{
    // With only an owner password the file opens without any password, but under restrictions.
    // That is the input qf can read and whose protection it has to carry over.
    fx::ImagePdfOptions o = squarePage(300);
    o.ownerPassword = QStringLiteral("owner secret");
    o.allowPrint = false;
    o.allowCopy = false;
    // Characters outside ASCII show that the title survives as text, not just as the same number
    // of bytes.
    o.title = QStringLiteral("Quarterly – Ü");
    o.author = QStringLiteral("Ann");
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), o));
    ASSERT_EQ(qf(path("in.pdf"), "9", path("out.pdf")), 0);

    QPDF pdf;
    // Opened without a password: the output must not have become harder to open than the input.
    pdf.processFile(QFile::encodeName(path("out.pdf")).constData());
    EXPECT_TRUE(pdf.isEncrypted());
    EXPECT_FALSE(pdf.allowPrintLowRes());
    EXPECT_FALSE(pdf.allowExtractAll());
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Quarterly – Ü");
    EXPECT_EQ(info.getKey("/Author").getUTF8Value(), "Ann");
    EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
    EXPECT_LT(fx::fileSize(path("out.pdf")), fx::fileSize(path("in.pdf")));
}

TEST_F(QfTest, FailsWithoutLeavingAnOutput)
{
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(100)));
    fx::ImagePdfOptions locked = squarePage(100);
    locked.userPassword = QStringLiteral("user");
    ASSERT_TRUE(fx::writeImagePdf(path("locked.pdf"), locked));
    ASSERT_TRUE(fx::writeBytes(path("bad.qfilter"), "<plist><dict/></plist>\n"));
    ASSERT_TRUE(fx::writeBytes(path("notpdf.pdf"), "%PDF-1.4 nothing else"));
    fx::writeBytes(path("good.qfilter"), qpdfencryptor::filterdescription(5).toUtf8() + '\n');

    // One cause of failure in each row: a description without filter data, a missing description,
    // a password needed, a broken PDF, a missing PDF, the input named as its own output, and no
    // output named at all.
    const QStringList runs[] = {
        {path("in.pdf"), path("bad.qfilter"), path("out.pdf")},
        {path("in.pdf"), path("missing.qfilter"), path("out.pdf")},
        {path("locked.pdf"), path("good.qfilter"), path("out.pdf")},
        {path("notpdf.pdf"), path("good.qfilter"), path("out.pdf")},
        {path("missing.pdf"), path("good.qfilter"), path("out.pdf")},
        {path("in.pdf"), path("good.qfilter"), path("in.pdf")},
        {path("in.pdf"), path("good.qfilter")},
    };
    // Read before the runs, because one of them names the input as its output and must not alter
    // it.
    const QByteArray input = fx::fileBytes(path("in.pdf"));
    for (const QStringList &arguments : runs) {
        EXPECT_NE(qfRaw(arguments), 0) << arguments.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(path("out.pdf")));
        EXPECT_EQ(fx::fileBytes(path("in.pdf")), input);
    }
    // Here the output's folder does not exist, so the failure comes from the writing side while
    // input and description are both good.
    EXPECT_NE(qfRaw({path("in.pdf"), path("good.qfilter"), path("no such folder/out.pdf")}), 0);
    const QStringList left = fx::entries(dir.path());
    // A leading dot would point to a hidden working file that a failed run left in the folder.
    for (const QString &name : left)
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

TEST_F(QfTest, PasswordStdinOpensALockedInputAndWritesItUnprotected)
{
    // 300 dpi are above level 9's 150, so there is an image to change and a successful run ends
    // with 0 despite --unchanged-exit.
    fx::ImagePdfOptions o = squarePage(300, fx::ImageFilter::Flate, 2);
    o.userPassword = QStringLiteral("user pw");
    o.ownerPassword = QStringLiteral("owner pw");
    ASSERT_TRUE(fx::writeImagePdf(path("locked.pdf"), o));
    const QString filter = path("level9.qfilter");
    fx::writeBytes(filter, qpdfencryptor::filterdescription(9).toUtf8() + '\n');
    // The passwords go in through standard input, one to a line, and do not appear among the
    // program's arguments.
    const auto run = [&](const QByteArray &input, const QString &output) {
        return ck::runTool(resourcesfolder() + QStringLiteral("/qf"),
                           {"--unchanged-exit", "--password-stdin", path("locked.pdf"), filter, output},
                           {.standardInput = input})
            .exitCode;
    };
    // Without the option, or with no line that opens it, the input cannot be read.
    EXPECT_EQ(qfRaw({"--unchanged-exit", path("locked.pdf"), filter, path("none.pdf")}), 4);
    EXPECT_EQ(run("wrong\n", path("none.pdf")), 4);
    EXPECT_FALSE(QFileInfo::exists(path("none.pdf")));
    // The first line that opens it does; the output needs no password.
    ASSERT_EQ(run("wrong\nuser pw\n", path("out.pdf")), 0);
    EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
    EXPECT_EQ(ck::pageCount(path("out.pdf")), 2);
    EXPECT_LT(fx::fileSize(path("out.pdf")), fx::fileSize(path("locked.pdf")));
}

// An image that carries the mark of the settings qf runs with is passed over, so a file of
// such images is left unchanged; a mark of other settings, or an image now shown smaller than
// the resolution allows, is recompressed as if unmarked.
TEST_F(QfTest, PassesOverImagesMarkedWithTheSameSettings)
{
    // Builds the mark from the same description text that qf is given, so both sides work from
    // equal settings. Levels 1 to 9 all parse, so there is a result to dereference.
    const auto markof = [](const char *level) {
        return sorrelin::qf::settingsmark(
            *sorrelin::qf::parsefiltersettings(qpdfencryptor::filterdescription(std::atoi(level)).toStdString()));
    };
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), squarePage(300)));
    // At 300 dpi the image is within level 2's 600 and level 5's 300, so a matching mark is enough
    // to pass it over. With mark "5" at level 2 the settings differ. With "9" at level 9 the mark
    // matches, but 300 dpi are above 150 and the image is still resampled.
    const struct
    {
        const char *mark; // nullptr: none
        const char *level;
        int exit;
    } cases[] = {{nullptr, "2", 0}, {"2", "2", 5}, {"5", "5", 5}, {"5", "2", 0}, {"9", "9", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mark ? c.mark : "none") + " at level " + c.level);
        {
            // The inner block ends the writer and the document before qf opens the file they
            // wrote.
            QPDF pdf;
            pdf.processFile(QFile::encodeName(path("in.pdf")).constData());
            // getImages returns a temporary map, so the handle is copied out of it. The copy still
            // refers to the document's own stream, and a key set through it ends up in the written
            // file.
            QPDFObjectHandle image = QPDFPageObjectHelper(pdf.getAllPages().at(0)).getImages().begin()->second;
            if (c.mark)
                image.getDict().replaceKey(sorrelin::qf::settingsMarkKey, QPDFObjectHandle::newName(markof(c.mark)));
            const QByteArray name = QFile::encodeName(path("marked.pdf"));
            QPDFWriter writer(pdf, name.constData());
            writer.write();
        }
        QFile::remove(path("out.pdf"));
        const QString filter = path("filter.qfilter");
        fx::writeBytes(filter, qpdfencryptor::filterdescription(std::atoi(c.level)).toUtf8() + '\n');
        EXPECT_EQ(qfRaw({"--unchanged-exit", path("marked.pdf"), filter, path("out.pdf")}), c.exit);
        // Exit 5 writes no output, so there is nothing further to look at.
        if (c.exit != 0)
            continue;
        // qf marks what it made, and finds nothing to do on it again; readers see a plain image.
        const auto made = ck::imageStreams(path("out.pdf"));
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].filter, "/DCTDecode");
        EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
        EXPECT_TRUE(ck::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path("out.pdf")})
                        .text()
                        .contains("jpeg"));
        QPDF out;
        out.processFile(QFile::encodeName(path("out.pdf")).constData());
        // The new mark must be that of the level qf ran with, not the one the input carried: in
        // the case of "5" at level 2 it has to be replaced.
        EXPECT_EQ(QPDFPageObjectHelper(out.getAllPages().at(0))
                      .getImages()
                      .begin()
                      ->second.getDict()
                      .getKey(sorrelin::qf::settingsMarkKey)
                      .getName(),
                  markof(c.level));
        // The image now carries the right mark and is within the resolution, so the same settings
        // find nothing to do.
        EXPECT_EQ(qfRaw({"--unchanged-exit", path("out.pdf"), filter, path("again.pdf")}), 5);
    }
}
