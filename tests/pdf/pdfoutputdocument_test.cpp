/*
 * Builds PDFs with PdfOutputDocument from pictures and from pages of other PDFs, writes them to
 * disk and examines the results with outside tools and PdfDocument. The helpers at the top make
 * repeatable test pictures and a write call that fails on demand. Most tests follow one path:
 * append pages, check the Status, write to a path in the test's folder, then inspect the file.
 * Others make a write fail and check that the earlier file is unchanged and no temporary stays
 * behind. A document can be written repeatedly and go on growing, and it keeps the sources of its
 * pages alive until it is destroyed.
 */
#include "imaging/pdfimagestreams.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfoutputdocument.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagechecks.h"
#include "support/imagefixtures.h"
#include "support/pdfchecks.h"
#include "system/filesink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include <jpeglib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace pc = sorrelin::checks;
namespace ix = sorrelin::imagefixtures;

namespace {

// Index 0 is black and 1 is white, so in the mono pictures below a set bit means paper.
const QList<QRgb> kBlackWhite{qRgb(0, 0, 0), qRgb(255, 255, 255)};

// A scan of text, roughly: white paper with short black strokes at uneven places.
QImage textlikemono(int width, int height)
{
    std::mt19937 rng(4711);
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable(kBlackWhite);
    image.fill(1);
    // The limits keep strokes inside the picture: dy reaches 7 at most and dx 2, while y + 8 and x
    // + 6 are still within bounds. The conditions draw a new random number at each test, which
    // makes the stroke lengths and widths uneven.
    for (int y = 4; y + 8 < height; y += 11)
        for (int x = 3 + int(rng() % 5); x + 6 < width; x += 4 + int(rng() % 9))
            for (int dy = int(rng() % 3); dy < 6 + int(rng() % 3); ++dy)
                for (int dx = 0; dx < 1 + int(rng() % 3); ++dx)
                    image.setPixel(x + dx, y + dy, 0);
    return image;
}

// Dithered noise, which fax coding does badly.
QImage noisemono(int width, int height)
{
    // Each pixel is an independent random bit, so there are no long runs for fax coding to
    // shorten.
    std::mt19937 rng(12345);
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable(kBlackWhite);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, rng() & 1);
    return image;
}

QImage greyramp(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    // Values wrap at 256: x = 40, y = 0 gives 280, stored as 24. The slopes differ in x and y, so
    // a swapped or shifted row would show.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 3) & 0xFF);
    return image;
}

// A grey scan, roughly: light paper with noise and dark strokes; large enough to be deflated in chunks.
QImage noisygrey(int width, int height)
{
    std::mt19937 rng(808);
    QImage image(width, height, QImage::Format_Grayscale8);
    // Dark strokes, 30 to 69, fill the first 9 of every 45 rows, except in the first 13 of every
    // 52 columns; everything else is paper between 215 and 244.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.scanLine(y)[x] = uchar((y / 9) % 5 == 0 && (x / 13) % 4 != 0 ? 30 + rng() % 40 : 215 + rng() % 30);
    return image;
}

QImage colours(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    // Each channel follows its own rule, so swapped channels are noticed: x = 10, y = 20 gives red
    // 50, green 180 and blue 200.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelColor(x, y, QColor((x * 5) & 0xFF, (y * 9) & 0xFF, (x * y) & 0xFF));
    return image;
}

QByteArray jpegof(const QImage &image)
{
    // Anything other than Grayscale8 is encoded as three-component colour, mono pictures included.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const int components = grey ? 1 : 3;
    const QImage rows = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    // Rows are copied one by one because QImage pads each scan line to a multiple of four bytes:
    // 33 RGB pixels take 99 bytes but occupy 100. The encoder gets the pixels without that
    // padding.
    QByteArray pixels;
    for (int y = 0; y < rows.height(); ++y)
        pixels.append(reinterpret_cast<const char *>(rows.constScanLine(y)), qsizetype(rows.width()) * components);
    return ix::encodeJpeg({.width = rows.width(),
                           .height = rows.height(),
                           .components = components,
                           .inSpace = grey ? JCS_GRAYSCALE : JCS_RGB,
                           .jpegSpace = grey ? JCS_GRAYSCALE : JCS_YCbCr,
                           .pixels = pixels,
                           .quality = 90});
}

// A picture as a JPEG decoder gives it: the decoded pixels with the file's data.
Picture jpegpicture(const QImage &image)
{
    // The same bytes are decoded and attached, so pixels and JPEG data belong together; encoding
    // the picture a second time would break that.
    const QByteArray bytes = jpegof(image);
    return Picture::fromImage(QImage::fromData(bytes, "JPEG"), 150, 150).withJpegData(bytes);
}

// A device that takes the first bytes of a file, then fails every write with g_failWith.
std::atomic<int> g_failWith{0};
// Bytes the device still accepts. It is shared by all writes until a test sets it again, so one
// write can use up what the next would have had.
std::atomic<long> g_allowed{0};

// Has the signature and the error convention of ::write, so it can stand in for it in FileSink.
ssize_t failingwrite(int fd, const void *data, size_t length)
{
    const long left = g_allowed.load();
    if (left <= 0) {
        errno = g_failWith.load();
        return -1;
    }
    // May write less than asked: with 2000 left and 4096 wanted it writes 2000 and returns that.
    // The caller sees the error only when it comes back for the rest.
    const ssize_t done = ::write(fd, data, std::min<size_t>(length, size_t(left)));
    if (done > 0)
        g_allowed -= done;
    return done;
}

} // namespace

class PdfWriterTest : public sorrelin::fixtures::FolderTest
{
protected:
    // Hidden files are listed too, because the temporaries of a write start with a dot. Folders
    // are left out, and the names come sorted, so tests can compare with a fixed list.
    QStringList leftovers() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// One picture with the colour, bit depth and encoding that pc::imageList must report for it once
// it is in a PDF.
struct PictureCase
{
    const char *name;
    Picture picture;
    const char *colour;
    int bits;
    const char *encoding;
};

TEST_F(PdfWriterTest, PicturesGoInLosslesslyInTheirOwnKind)
{
    // Not a multiple of 16 in every picture size below, and sizes differ between cases, so a
    // mixed-up width or height cannot pass.
    const QImage jpegSource = colours(64, 48);
    const Picture rgbJpeg = jpegpicture(jpegSource);
    const Picture greyJpeg = jpegpicture(greyramp(40, 30));
    // JPEG data that does not match the pixels it came with is not trusted.
    const Picture strayJpeg = Picture::fromImage(colours(30, 20)).withJpegData(jpegof(colours(31, 20)));
    // The grey JPEG case only means something if the decoded picture was recognised as grey, so
    // this is settled first.
    ASSERT_EQ(greyJpeg.kind(), Picture::Kind::Grey);

    // Text-like mono is expected as fax data and noise as an ordinary image stream, so the
    // encoding depends on the content and not just on the kind. The stray JPEG is 31 pixels wide
    // against 30 in the picture, and must go in from its pixels.
    const std::vector<PictureCase> cases{
        {"text-like 1-bit", Picture::fromImage(textlikemono(203, 97), 204, 98), "gray", 1, "ccitt"},
        {"noise 1-bit", Picture::fromImage(noisemono(64, 40)), "gray", 1, "image"},
        {"grey", Picture::fromImage(greyramp(70, 33)), "gray", 8, "image"},
        {"large noisy grey", Picture::fromImage(noisygrey(1701, 1903)), "gray", 8, "image"},
        {"rgb", Picture::fromImage(colours(45, 37)), "rgb", 8, "image"},
        {"rgb jpeg", rgbJpeg, "rgb", 8, "jpeg"},
        {"grey jpeg", greyJpeg, "gray", 8, "jpeg"},
        {"stray jpeg", strayJpeg, "rgb", 8, "image"},
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString::fromUtf8(c.name) + ".pdf");
        PdfOutputDocument document;
        // The page is 300 by 200 points for every picture, so the pixel sizes checked below cannot
        // come from the page size.
        ASSERT_TRUE(document.appendPicturePage(c.picture, 300, 200).ok());
        ASSERT_TRUE(document.write(out, {}, {}).ok());
        EXPECT_TRUE(pc::qpdfCheck(out));

        const auto images = pc::imageList(out);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].width, c.picture.width());
        EXPECT_EQ(images[0].height, c.picture.height());
        EXPECT_EQ(images[0].color, c.colour);
        EXPECT_EQ(images[0].bpc, c.bits);
        EXPECT_EQ(images[0].enc, c.encoding);

        const QString folder = path(QString::fromUtf8(c.name));
        // Wrapped in QByteArray to compare the text; two plain char pointers would be compared by
        // address.
        if (QByteArray(c.encoding) == "jpeg") {
            EXPECT_EQ(pc::extractedJpeg(out, folder), c.picture.jpegData())
                << "the JPEG data must be embedded as it is";
        } else {
            // Other encodings may store the data in any form, so here the decoded pixels count and
            // not the bytes.
            const QImage extracted = pc::extractedImage(out, folder);
            if (c.picture.kind() == Picture::Kind::Rgb)
                EXPECT_TRUE(pc::samergb(extracted, c.picture.image()));
            else
                EXPECT_TRUE(pc::samegrey(extracted, c.picture.image()));
        }
    }
}

TEST_F(PdfWriterTest, CcittDataDecodesToTheSameBlackAndWhite)
{
    // Through poppler's rendering too: at four pixels a picture pixel, each block's centre
    // shows that pixel.
    const QImage mono = textlikemono(301, 97);
    PdfOutputDocument document;
    // One point for each pixel. Rendered at 288 dpi, a point of 1/72 inch becomes 288 / 72 = 4
    // pixels, which is the scale passed to wrongMonoPixels.
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(mono), 301, 97).ok());
    ASSERT_TRUE(document.write(path("fax.pdf"), {}, {}).ok());
    // Stops the test if the picture was not fax coded, since the comparison below would then prove
    // nothing about that coding.
    ASSERT_EQ(pc::imageList(path("fax.pdf")).at(0).enc, "ccitt");
    EXPECT_EQ(pc::wrongMonoPixels(mono, pc::renderedGreyPage(path("fax.pdf"), path("fax"), 288), 4), 0);
}

TEST_F(PdfWriterTest, PagesTakeTheirSizeInPointsWhateverThePicture)
{
    // A page size in points and the start of the text pdfinfo prints for it.
    struct Size
    {
        double width, height;
        const char *shown;
    };
    // Whole, fractional and very uneven sizes, all with the same 20 by 10 picture, so neither
    // rounding nor the picture's shape may leak into the page.
    const std::vector<Size> sizes{
        {612, 792, "612 x 792 pts"}, {419.5, 595.25, "419.5 x 595.25 pts"}, {2.125, 10000, "2.125 x 10000 pts"}};
    PdfOutputDocument document;
    for (const Size &size : sizes)
        ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(greyramp(20, 10)), size.width, size.height).ok());
    EXPECT_EQ(document.pageCount(), 3);
    ASSERT_TRUE(document.write(path("sizes.pdf"), {}, {}).ok());
    EXPECT_TRUE(pc::qpdfCheck(path("sizes.pdf")));
    // Compared by prefix, since pdfinfo adds the name of a known paper size after the numbers, as
    // in "612 x 792 pts (letter)".
    const auto info = pc::pdfInfo(path("sizes.pdf"), true);
    EXPECT_EQ(info.value("Pages"), "3");
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_TRUE(info.value(QStringLiteral("Page %1 size").arg(i + 1)).startsWith(sizes[i].shown))
            << info.value(QStringLiteral("Page %1 size").arg(i + 1)).toStdString();
}

TEST_F(PdfWriterTest, UnusablePagesAreRefusedAndLeaveTheDocumentAsItWas)
{
    PdfOutputDocument document;
    const Picture picture = Picture::fromImage(greyramp(8, 8));
    ASSERT_TRUE(document.appendPicturePage(picture, 100, 100).ok());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs a case of its own: every ordered comparison with it is false, so a test such as
    // "width <= 0" would let it through.
    const std::vector<std::pair<double, double>> bad{{0, 100}, {100, -1}, {nan, 100}, {100, inf}};
    for (const auto &[w, h] : bad)
        EXPECT_FALSE(document.appendPicturePage(picture, w, h).ok()) << w << " x " << h;
    EXPECT_FALSE(document.appendPicturePage(Picture(), 100, 100).ok());
    // Still the one good page after four bad sizes and an empty picture; the written file must
    // agree.
    EXPECT_EQ(document.pageCount(), 1);
    ASSERT_TRUE(document.write(path("one.pdf"), {}, {}).ok());
    EXPECT_EQ(pc::pdfInfo(path("one.pdf")).value("Pages"), "1");
}

TEST_F(PdfWriterTest, InformationIsWrittenAndEmptyTextsLeftOut)
{
    PdfOutputDocument document;
    // The title goes beyond ASCII to check the text encoding. The author is set but empty and the
    // keywords are not set at all; both must be absent from the file, not present with an empty
    // value.
    document.setInfo(
        {.title = "Quarterly – Ü", .subject = "Scans", .author = "", .creator = "Sorrelin", .producer = "Sorrelin"});
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(colours(4, 4)), 72, 72).ok());
    ASSERT_TRUE(document.write(path("info.pdf"), {}, {}).ok());
    const auto info = pc::pdfInfo(path("info.pdf"));
    EXPECT_EQ(info.value("Title"), "Quarterly – Ü");
    EXPECT_EQ(info.value("Subject"), "Scans");
    EXPECT_EQ(info.value("Creator"), "Sorrelin");
    EXPECT_EQ(info.value("Producer"), "Sorrelin");
    EXPECT_FALSE(info.contains("Author"));
    EXPECT_FALSE(info.contains("Keywords"));
    // No date was set above, so the document adds this one by itself.
    EXPECT_TRUE(info.contains("CreationDate"));
}

// The settings in the order user password, owner password, copying allowed, printing allowed.
struct SecurityCase
{
    const char *name;
    PdfSecurity security;
};

TEST_F(PdfWriterTest, PasswordsEncryptWithAes256AndTheAskedPermissions)
{
    // Covers both passwords, each one alone, and copying and printing allowed separately, so that
    // exchanged flags or passwords would show.
    const std::vector<SecurityCase> cases{
        {"both, nothing allowed", {"user pw", "owner pw", false, false}},
        {"both, copy allowed", {"user pw", "owner pw", true, false}},
        {"owner only, print allowed", {"", "owner pw", false, true}},
        {"user only", {"user pw", "", true, true}},
    };
    for (const SecurityCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QString::fromUtf8(c.name) + ".pdf");
        PdfOutputDocument document;
        ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(textlikemono(50, 50)), 50, 50).ok());
        const Status written = document.write(out, c.security, {});
        ASSERT_TRUE(written.ok()) << written.error().toStdString();

        // Empty in the owner-only case, where the file opens without a password but still shows
        // its restrictions.
        const QString opener = c.security.userPassword;
        EXPECT_TRUE(pc::qpdfCheck(out, opener.isEmpty() ? c.security.ownerPassword : opener));
        const QString asUser = pc::showEncryption(out, opener);
        // Revision 6 together with AESv3 is the AES-256 scheme; either line alone would not pin it
        // down.
        EXPECT_TRUE(asUser.contains("R = 6")) << asUser.toStdString();
        EXPECT_TRUE(asUser.contains("file encryption method: AESv3"));
        EXPECT_TRUE(asUser.contains("Supplied password is user password"));
        EXPECT_TRUE(asUser.contains(QStringLiteral("extract for any purpose: ") +
                                    (c.security.allowCopy ? "allowed" : "not allowed")));
        EXPECT_TRUE(asUser.contains(QStringLiteral("print high resolution: ") +
                                    (c.security.allowPrint ? "allowed" : "not allowed")));
        // Expected in every case: only copying and printing are ever restricted, whatever the two
        // flags say.
        EXPECT_TRUE(asUser.contains("modify anything: allowed"));

        if (!c.security.ownerPassword.isEmpty()) {
            EXPECT_TRUE(
                pc::showEncryption(out, c.security.ownerPassword).contains("Supplied password is owner password"));
        }
        if (!opener.isEmpty()) {
            EXPECT_EQ(PdfDocument::open(out).kind(), FailureKind::Locked);
            // Without an owner password of its own, the file still keeps its restrictions.
            EXPECT_FALSE(pc::showEncryption(out, QString()).contains("Supplied password is owner password"));
            // A reader that enters the owner password is free of the restrictions. With only a
            // user password given, that password must therefore not count as the owner's too.
            EXPECT_FALSE(pc::showEncryption(out, opener).contains("owner password"));
        }
    }
}

TEST_F(PdfWriterTest, NoPasswordWritesAPlainFile)
{
    PdfOutputDocument document;
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(greyramp(5, 5)), 10, 10).ok());
    // Permissions are stored in the encryption dictionary, so without any password allowPrint =
    // false has nowhere to go and the file stays plain.
    ASSERT_TRUE(document.write(path("plain.pdf"), {.allowCopy = true, .allowPrint = false}, {}).ok());
    EXPECT_TRUE(pc::showEncryption(path("plain.pdf")).contains("File is not encrypted"));
}

TEST_F(PdfWriterTest, WritingAgainReplacesTheFileWithEveryPageSoFar)
{
    PdfOutputDocument document;
    // Each round adds a page to the same document and writes all pages again over the previous
    // file, so after round 3 the file has three pages, not 1 + 2 + 3.
    for (int page = 1; page <= 3; ++page) {
        ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(colours(10, 10 * page)), 100, 100 * page).ok());
        ASSERT_TRUE(document.write(path("growing.pdf"), {"u", "o", false, false}, {}).ok());
        EXPECT_TRUE(pc::qpdfCheck(path("growing.pdf"), "u"));
        EXPECT_EQ(PdfDocument::open(path("growing.pdf"), "u").valueOr(nullptr)->pageCount(), page);
    }
    // Three writes and a single file: every temporary was renamed or removed.
    EXPECT_EQ(leftovers(), QStringList{"growing.pdf"});
}

TEST_F(PdfWriterTest, RefusedOrFailedWritesLeaveThePathAsItWas)
{
    ASSERT_TRUE(fx::writePdf(path("input.pdf"), {.pages = 2}));
    // Stands for an earlier output; the last write of this test may replace it, as it is not an
    // input.
    ASSERT_TRUE(fx::writeBytes(path("earlier.pdf"), "earlier contents"));
    ASSERT_TRUE(QFile::link(path("input.pdf"), path("link.pdf")));
    // A hard link has a canonical path of its own, unlike the symbolic link above. Comparing paths
    // with the inputs would miss it; only the file's identity shows that it is input.pdf.
    ASSERT_EQ(::link(QFile::encodeName(path("input.pdf")).constData(), QFile::encodeName(path("hard.pdf")).constData()),
              0);
    QDir(dir.path()).mkdir("folder.pdf");
    const QByteArray input = fx::fileBytes(path("input.pdf"));
    const QStringList inputs{QFileInfo(path("input.pdf")).canonicalFilePath()};

    PdfOutputDocument document;
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(greyramp(5, 5)), 10, 10).ok());
    // Four names for the same file, all to be refused. The last one passes through a folder that
    // this test does not create.
    for (const char *name : {"input.pdf", "link.pdf", "hard.pdf", "./sub/../input.pdf"})
        EXPECT_FALSE(document.write(path(name), {}, inputs).ok()) << name;
    // A folder as target, a missing parent folder and an empty name; these have nothing to do with
    // inputs and must fail as well.
    EXPECT_FALSE(document.write(path("folder.pdf"), {}, {}).ok());
    EXPECT_FALSE(document.write(path("missing/out.pdf"), {}, {}).ok());
    EXPECT_FALSE(document.write(QString(), {}, {}).ok());
    EXPECT_EQ(fx::fileBytes(path("input.pdf")), input);

    // A document pages were taken from is an input, whether or not the caller says so.
    auto source = PdfDocument::open(path("input.pdf")).valueOr(nullptr);
    ASSERT_TRUE(document.appendPage(source, 0).ok());
    // The input list is empty here, so the refusal can only come from the document remembering
    // where its page came from.
    EXPECT_FALSE(document.write(path("input.pdf"), {}, {}).ok());
    EXPECT_EQ(fx::fileBytes(path("input.pdf")), input);

    // The same document still writes after all the refusals, so a failed write leaves it usable.
    ASSERT_TRUE(document.write(path("earlier.pdf"), {}, inputs).ok());
    EXPECT_TRUE(pc::qpdfCheck(path("earlier.pdf")));
    // folder.pdf exists but is not listed, because leftovers() gives files only.
    QStringList expected{"earlier.pdf", "hard.pdf", "input.pdf", "link.pdf"};
    EXPECT_EQ(leftovers(), expected) << "no temporary file stays behind";
}

TEST_F(PdfWriterTest, AFailingDeviceFailsTheWriteAndLeavesNothingBehind)
{
    // The sink fails inside QPDFWriter::write, at the start or in the middle of the file, and
    // once more when qpdf finishes its pipelines; the write reports it and the earlier file
    // stays as it was.
    ASSERT_TRUE(fx::writeBytes(path("earlier.pdf"), "earlier contents"));
    PdfOutputDocument document;
    // Random bits hardly compress: 600 rows of 75 bytes are 45000 bytes, far beyond the 2000 the
    // device accepts, so that limit is hit in the middle of the file.
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(noisemono(600, 600)), 100, 100).ok());
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(colours(300, 300)), 100, 100).ok());
    // Disk full, input/output error, quota exceeded and file too large. The error number must
    // survive up to the Status, whose text is checked below.
    for (const int error : {ENOSPC, EIO, EDQUOT, EFBIG}) {
        // 0 fails the very first write; 2000 lets the file begin and then fails.
        for (const long allowed : {0L, 2000L}) {
            g_failWith = error;
            g_allowed = allowed;
            // Both writes below draw on the same g_allowed. The first one uses it up, so the
            // encrypted one meets a device that fails from its first byte.
            FileSink::setwritecallfortests(failingwrite);
            const Status written = document.write(path("earlier.pdf"), {}, {});
            const Status fresh = document.write(path("fresh.pdf"), {"u", "o", false, false}, {});
            // The hook applies to every FileSink, so it is taken out before the checks, and no
            // later write can run into it.
            FileSink::setwritecallfortests(nullptr);
            EXPECT_FALSE(written.ok()) << std::strerror(error);
            EXPECT_FALSE(fresh.ok()) << std::strerror(error);
            EXPECT_TRUE(written.error().contains(QString::fromLocal8Bit(std::strerror(error))))
                << written.error().toStdString();
            EXPECT_EQ(fx::fileBytes(path("earlier.pdf")), "earlier contents");
            // fresh.pdf must not appear either: a failed first write leaves no file, not an
            // incomplete one.
            EXPECT_EQ(leftovers(), QStringList{"earlier.pdf"}) << std::strerror(error) << " after " << allowed;
        }
    }
    // After sixteen failed writes the same document still produces a valid file.
    ASSERT_TRUE(document.write(path("earlier.pdf"), {}, {}).ok());
    EXPECT_TRUE(pc::qpdfCheck(path("earlier.pdf")));
}

TEST(FileSinkTest, ARealFullDeviceFailsInsideQpdfWithoutEndingTheProcess)
{
    // /dev/full fails every write with ENOSPC, also those qpdf makes while it cleans up.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QPDF pdf;
    pdf.emptyPDF();
    // The smallest page that will do: the test is about the failing output, not the content.
    const auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 10 10] >>");
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
    FileSink sink(fd);
    QPDFWriter writer(pdf);
    // The sink is not owned by the writer, so it must outlive it; it is declared first and
    // therefore destroyed last.
    writer.setOutputPipeline(&sink);
    // The sink must keep the error to itself and not throw, since an exception from a pipeline
    // during qpdf's cleanup could end the process. The caller learns of the failure from error()
    // afterwards.
    EXPECT_NO_THROW(writer.write());
    EXPECT_EQ(sink.error(), ENOSPC);
    ::close(fd);
}

TEST_F(PdfWriterTest, AWriteLeavesOtherTemporariesBesideItsTargetAlone)
{
    // A process killed in the middle of a write leaves its hidden temporary beside the target;
    // a run removes those once for each folder it writes into, not at every write.
    const qint64 ended = fx::endedprocessid();
    // The name is made of a dot, the target's name, a process id and 16 hexadecimal digits. This
    // one carries the id of a process that has ended, the next one that of the running test.
    const QString killed = QStringLiteral(".out.pdf.%1-00000000000003fa.tmp").arg(ended);
    const QString running = QStringLiteral(".out.pdf.%1-0000000000000077.tmp").arg(::getpid());
    ASSERT_TRUE(fx::writeBytes(path(killed), "half"));
    ASSERT_TRUE(fx::writeBytes(path(running), "in the making"));

    PdfOutputDocument document;
    ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(greyramp(5, 5)), 10, 10).ok());
    ASSERT_TRUE(document.write(path("out.pdf"), {}, {}).ok());
    QStringList expected{killed, running, "out.pdf"};
    // Process ids differ from run to run, so the order of the two hidden names is not known
    // beforehand; sorting matches the order in which leftovers() lists them.
    expected.sort();
    EXPECT_EQ(leftovers(), expected);
}

TEST_F(PdfWriterTest, PagesOfOtherDocumentsAreCopiedAsTheyStandAndKeptAlive)
{
    ASSERT_TRUE(fx::writePdf(path("three.pdf"), {.pages = 3, .width = 300, .height = 400}));
    ASSERT_TRUE(fx::writePdf(path("locked.pdf"), {.pages = 1, .userPassword = "secret", .ownerPassword = "owner"}));
    PdfOutputDocument document;
    {
        auto three = PdfDocument::open(path("three.pdf")).valueOr(nullptr);
        auto locked = PdfDocument::open(path("locked.pdf"), "secret").valueOr(nullptr);
        ASSERT_TRUE(three && locked);
        // Out of order and with the last page twice, so the output must follow the calls and not
        // the source, and a repeated page must not be dropped.
        for (int index : {2, 0, 1, 2})
            ASSERT_TRUE(document.appendPage(three, index).ok()) << index;
        ASSERT_TRUE(document.appendPage(locked, 0).ok());
        // One past the end, a negative index and a null document are refused, and none of them
        // adds a page: 4 + 1 = 5 below.
        EXPECT_FALSE(document.appendPage(three, 3).ok());
        EXPECT_FALSE(document.appendPage(three, -1).ok());
        EXPECT_FALSE(document.appendPage(std::shared_ptr<PdfDocument>(), 0).ok());
    } // only the output document holds the sources now
    EXPECT_EQ(document.pageCount(), 5);
    ASSERT_TRUE(document.write(path("copied.pdf"), {}, {}).ok());
    EXPECT_TRUE(pc::qpdfCheck(path("copied.pdf")));

    const pc::ToolRun text = pc::runTool("pdftotext", {"-layout", path("copied.pdf"), "-"});
    // pdftotext ends each page with a form feed, so the split would leave an empty last part;
    // SkipEmptyParts drops it.
    const QStringList pages = text.text().split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 5);
    // Indexes 2, 0, 1, 2 read as pages 3, 1, 2, 3; the final "Page 1" is the only page of
    // locked.pdf.
    const QStringList expected{"Page 3", "Page 1", "Page 2", "Page 3", "Page 1"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages[i].trimmed(), expected[i]) << i;
    EXPECT_TRUE(pc::pdfInfo(path("copied.pdf"), true).value("Page 1 size").startsWith("300 x 400 pts"));
    // The encryption of a source is not carried over; only the settings passed to write() decide.
    EXPECT_TRUE(pc::showEncryption(path("copied.pdf")).contains("File is not encrypted"));
}

TEST_F(PdfWriterTest, PagesOfAnotherQpdfNeedTheirOwner)
{
    auto owner = std::make_shared<QPDF>();
    owner->emptyPDF();
    auto page = QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 144 72] /Resources << >> >>");
    // The stream is created in owner, which therefore must exist whenever the page's contents are
    // read.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(owner.get(), "0 0 1 rg 0 0 72 72 re f"));
    QPDFPageDocumentHelper(*owner).addPage(QPDFPageObjectHelper(owner->makeIndirectObject(page)), false);
    const QPDFPageObjectHelper helper = owner->getAllPages().at(0);

    // A valid QPDF that has nothing to do with the page. Holding on to it would not keep the
    // page's data alive, so naming it as the owner must be refused, just as naming none.
    auto stranger = std::make_shared<QPDF>();
    stranger->emptyPDF();
    PdfOutputDocument document;
    EXPECT_FALSE(document.appendPage(helper, stranger).ok());
    EXPECT_FALSE(document.appendPage(helper, nullptr).ok());
    ASSERT_TRUE(document.appendPage(helper, owner).ok());
    // Drops the test's own reference, so the write works only if the document took a share of the
    // ownership in appendPage.
    owner.reset();
    ASSERT_TRUE(document.write(path("foreign.pdf"), {}, {}).ok());
    EXPECT_TRUE(pc::qpdfCheck(path("foreign.pdf")));
    EXPECT_TRUE(pc::pdfInfo(path("foreign.pdf"), true).value("Page 1 size").startsWith("144 x 72 pts"));
}

TEST(PdfImageStreamsTest, JpegDataIsEmbeddedOnlyWhenItsFrameMatches)
{
    const QByteArray rgb = jpegof(colours(33, 21));
    const QByteArray grey = jpegof(greyramp(33, 21));
    EXPECT_TRUE(pdfimagestreams::jpegembeddable(rgb, {33, 21}, 3));
    EXPECT_TRUE(pdfimagestreams::jpegembeddable(grey, {33, 21}, 1));
    // Wrong component count, then a width off by one. Embedding either would give an image
    // dictionary that contradicts its data.
    EXPECT_FALSE(pdfimagestreams::jpegembeddable(rgb, {33, 21}, 1));
    EXPECT_FALSE(pdfimagestreams::jpegembeddable(rgb, {32, 21}, 3));
    // 20 bytes cannot hold a whole frame header: the start marker takes 2 and a three-component
    // frame segment 19, which makes 21.
    EXPECT_FALSE(pdfimagestreams::jpegembeddable(rgb.left(20), {33, 21}, 3));
    // A scan header with no frame before it, so there is no size to compare. The explicit length
    // is needed because the data contains a zero byte, where a plain C string would end.
    EXPECT_FALSE(pdfimagestreams::jpegembeddable(QByteArray("\xFF\xD8\xFF\xDA\x00\x02", 6), {33, 21}, 3));
    EXPECT_FALSE(pdfimagestreams::jpegembeddable(QByteArray(), {33, 21}, 3));
    QByteArray lossless = rgb;
    // Finds the baseline frame marker. It cannot stand at 0, where the start marker is, hence the
    // check for more than 0.
    const qsizetype sof = lossless.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    // Turns the marker into that of a lossless frame. Size and component count still match, so the
    // refusal must come from the kind of frame.
    lossless[sof + 1] = char(0xC3);
    EXPECT_FALSE(pdfimagestreams::jpegembeddable(lossless, {33, 21}, 3));
}

TEST_F(PdfWriterTest, UnreadableSourcePagesFailAsPagesOrFailTheWrite)
{
    std::string content;
    // Each line is 23 to 25 bytes long, which gives roughly 495,000 bytes of content for each
    // page, far more than the 200 bytes the file is cut to later.
    for (int i = 0; i < 20000; ++i)
        content += "0 0 1 rg " + std::to_string(i % 500) + " 10 5 5 re f\n";
    ASSERT_TRUE(fx::writeBoxedPdf(path("source.pdf"), {{.content = content}, {.content = content}}));
    PdfOutputDocument document;
    auto source = PdfDocument::open(path("source.pdf")).valueOr(nullptr);
    ASSERT_TRUE(source);
    ASSERT_TRUE(document.appendPage(source, 0).ok());
    ASSERT_TRUE(document.appendPage(source, 1).ok());
    ASSERT_TRUE(document.write(path("out.pdf"), {}, {}).ok());
    const QByteArray earlier = fx::fileBytes(path("out.pdf"));

    // The source's page contents are read at every write; cut them off under the document.
    QFile cut(path("source.pdf"));
    // The source is still open in the document; the cut leaves its object table pointing past the
    // end of the file.
    ASSERT_TRUE(cut.resize(200));
    const Status again = document.write(path("out.pdf"), {}, {});
    EXPECT_FALSE(again.ok());
    // The failed read must come back as a Status with a text, and not as an exception from qpdf.
    EXPECT_FALSE(again.error().isEmpty());
    EXPECT_EQ(fx::fileBytes(path("out.pdf")), earlier);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ(leftovers(), (QStringList{"out.pdf", "source.pdf"}));

    // A page whose contents cannot be read is refused when it is added, as a page.
    PdfOutputDocument later;
    // A good page goes in first, so that the refused one can be shown to leave the document both
    // unchanged and writable.
    ASSERT_TRUE(later.appendPicturePage(Picture::fromImage(greyramp(4, 4)), 10, 10).ok());
    EXPECT_FALSE(later.appendPage(source, 1).ok());
    EXPECT_EQ(later.pageCount(), 1);
    EXPECT_TRUE(later.write(path("later.pdf"), {}, {}).ok());
}

TEST_F(PdfWriterTest, PictureDataWaitsInAPrivateFolderThatGoesWithTheDocument)
{
    // Null when the variable is not set, which differs from set but empty; the end of the test
    // relies on that to restore the exact state.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    QTemporaryDir privateTmp;
    // Has to happen before the document is made, as the temporary folder is looked up from TMPDIR.
    // The empty folder makes whatever appears in it the document's own.
    qputenv("TMPDIR", privateTmp.path().toLocal8Bit());
    const auto folders = [&] {
        return QDir(privateTmp.path()).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    {
        PdfOutputDocument document;
        ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(colours(30, 30)), 30, 30).ok());
        ASSERT_TRUE(document.appendPicturePage(Picture::fromImage(greyramp(30, 30)), 30, 30).ok());
        const auto spool = folders();
        // Two pictures share one folder and, as checked below, one file in it.
        ASSERT_EQ(spool.size(), 1);
        struct stat mode;
        ASSERT_EQ(::stat(QFile::encodeName(spool[0].filePath()).constData(), &mode), 0);
        // The mask leaves the permission bits alone; 0700 gives access to the owner and nobody
        // else, whatever the pictures show.
        EXPECT_EQ(mode.st_mode & 0777, 0700u);
        const QStringList files = QDir(spool[0].filePath()).entryList(QDir::Files | QDir::Hidden);
        ASSERT_EQ(files.size(), 1);
        ASSERT_EQ(::stat(QFile::encodeName(spool[0].filePath() + '/' + files[0]).constData(), &mode), 0);
        EXPECT_EQ(mode.st_mode & 0777, 0600u) << "the picture data is private too";
        ASSERT_TRUE(document.write(path("spooled.pdf"), {}, {}).ok());
        EXPECT_TRUE(pc::qpdfCheck(path("spooled.pdf")));
    }
    // The document went out of scope just above, and its folder must go with it, not at the end of
    // the process.
    EXPECT_TRUE(folders().isEmpty());
    // TMPDIR belongs to the whole process, so it is put back for the tests that follow; setting it
    // to an empty text would not be the same as removing it.
    if (savedTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmp);
}
