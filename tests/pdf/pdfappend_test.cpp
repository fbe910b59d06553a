/*
 * Checks that a PDF growing page by page can be updated by appending to the file on disk, and that
 * the result equals a file written in one go. PdfOutputDocument gets a page, writes, and reports
 * through appendedOnDisk() which way it took; the tests confirm that against the file's bytes and
 * with qpdf. Further tests change the file, the protection or the version between writes to force
 * a whole write. The last one calls the pdfappend functions directly, damages the appended part in
 * one place at a time and expects the check to refuse it.
 */
#include "pdf/pdfappend.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfoutputdocument.h"
#include "pdf/pdfupdatecheck.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <cstdio>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace pc = sorrelin::checks;

namespace {

// The same seed gives the same picture on every run, so a failure can be repeated and two calls of
// pictures() return equal pages.
QImage noisy(int width, int height, QImage::Format format, unsigned seed)
{
    std::mt19937 rng(seed);
    QImage image(width, height, format);
    if (format == QImage::Format_Mono) {
        // Index 0 is black and 1 is white, so about one pixel in seven is black.
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, (rng() % 7) != 0);
        return image;
    }
    // Fills whole lines, padding included: at 33 pixels an RGB888 line has 99 bytes of colour in
    // 100 bytes of memory.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.bytesPerLine(); ++x)
            image.scanLine(y)[x] = uchar(rng());
    return image;
}

// The pictures of a short mixed scan: fax, grey and colour pages, one large enough to be deflated in chunks.
std::vector<Picture> pictures()
{
    return {
        Picture::fromImage(noisy(64, 80, QImage::Format_Mono, 1), 200, 200),
        Picture::fromImage(noisy(50, 70, QImage::Format_Grayscale8, 2), 300, 300),
        Picture::fromImage(noisy(33, 21, QImage::Format_RGB888, 3), 72, 72),
        Picture::fromImage(noisy(700, 900, QImage::Format_Grayscale8, 4), 300, 300),
    };
}

struct Written
{
    std::vector<std::string> images; // each page's image, as stored (decrypted)
    std::vector<std::string> boxes;
    std::vector<std::string> contents;
    std::string info;
};

// A file that does not open gives an empty result and no failure here, so the caller has to check
// the number of images before comparing two results.
Written contentsof(const QString &path, const QString &password)
{
    Written written;
    const auto opened = PdfDocument::open(path, password);
    if (!opened.ok())
        return written;
    for (int i = 0; i < opened.value()->pageCount(); ++i) {
        QPDFPageObjectHelper page = *opened.value()->page(i);
        // Takes the first image of the page, so each page must draw at least one.
        auto image = page.getImages().begin()->second;
        std::string dict;
        // /Length is left out because the bytes it describes are compared themselves. The keys
        // come sorted, so equal dictionaries give equal text.
        for (const auto &key : image.getDict().getKeys())
            if (key != "/Length")
                dict += key + " " + image.getDict().getKey(key).unparseResolved() + " ";
        // Decrypted but still compressed, so the two ways of writing must store the very same
        // compressed data, under any protection.
        const auto data = image.getRawStreamData();
        written.images.push_back(dict +
                                 std::string(reinterpret_cast<const char *>(data->getBuffer()), data->getSize()));
        written.boxes.push_back(page.getMediaBox().unparse());
        // Decoded, unlike the image, so here the drawing commands count and not how they are
        // packed.
        const auto drawn = page.getObjectHandle().getKey("/Contents").getStreamData(qpdf_dl_generalized);
        written.contents.push_back(std::string(reinterpret_cast<const char *>(drawn->getBuffer()), drawn->getSize()));
    }
    written.info = opened.value()->qpdf()->getTrailer().getKey("/Info").unparseResolved();
    return written;
}

} // namespace

// The opener is the password the checks open the file with. With an owner password alone, the file
// also opens without any.
struct AppendCase
{
    const char *name;
    PdfSecurity security;
    const char *opener;
};

TEST(PdfAppendTest, PagesAppendedToTheWrittenFileMatchAWholeWrite)
{
    const std::vector<AppendCase> cases{
        {"plain", {}, ""},
        {"user and owner", {"user pw", "owner pw", false, true}, "user pw"},
        {"owner only", {"", "owner pw", true, false}, "owner pw"},
    };
    for (const AppendCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString appended = dir.filePath("appended.pdf");
        const QString whole = dir.filePath("whole.pdf");
        PdfOutputDocument document;
        document.setInfo({"Title", "Subject", "Author", "Creator", "Producer"});
        QByteArray before;
        int page = 0;
        for (const Picture &picture : pictures()) {
            ++page;
            // The two numbers differ from page to page, 101 and 199 up to 104 and 196, so the
            // comparison of the page boxes would show a swapped or repeated page.
            ASSERT_TRUE(document.appendPicturePage(picture, 100 + page, 200 - page).ok());
            // The last argument permits appending. The closing write below leaves it out and gets
            // a whole file from the same document.
            const Status written = document.write(appended, c.security, {}, true);
            ASSERT_TRUE(written.ok()) << written.error().toStdString();
            const QByteArray now = fx::fileBytes(appended);
            // Past the first write, the file grows by the new page only.
            if (page > 1) {
                EXPECT_TRUE(now.startsWith(before)) << page;
            }
            // The first write has no file to add to, so it is a whole one.
            EXPECT_EQ(document.appendedOnDisk(), page > 1);
            before = now;
            EXPECT_TRUE(pc::qpdfCheck(appended, c.opener)) << page;
            const auto opened = PdfDocument::open(appended, c.opener);
            ASSERT_TRUE(opened.ok()) << page;
            EXPECT_EQ(opened.value()->pageCount(), page);
            // Opening without a password must fail as locked only where a user password is set.
            // The owner-only case has an opener too, yet its empty user password lets anyone open
            // the file.
            EXPECT_EQ(PdfDocument::open(appended).kind() == FailureKind::Locked,
                      *c.opener != 0 && c.security.userPassword.size() > 0);
            if (!c.security.ownerPassword.isEmpty()) {
                // Looked at after every page, so an update that lost or changed the encryption
                // would show at once.
                const QString shown = pc::showEncryption(appended, c.opener);
                EXPECT_TRUE(shown.contains("R = 6")) << shown.toStdString();
                EXPECT_TRUE(shown.contains("stream encryption method: AESv3")) << shown.toStdString();
                EXPECT_TRUE(pc::showEncryption(appended, c.security.ownerPassword)
                                .contains("Supplied password is owner password"));
            }
        }
        ASSERT_TRUE(document.write(whole, c.security, {}).ok());
        EXPECT_FALSE(document.appendedOnDisk());
        const Written a = contentsof(appended, c.opener), w = contentsof(whole, c.opener);
        // Guards the comparisons below, which two empty results would pass as well.
        EXPECT_EQ(a.images.size(), 4u);
        EXPECT_EQ(a.images, w.images);
        EXPECT_EQ(a.boxes, w.boxes);
        EXPECT_EQ(a.contents, w.contents);
        EXPECT_EQ(a.info, w.info);
        // The image list is asked for without a password, so this covers the plain and the
        // owner-only file.
        if (c.security.userPassword.isEmpty()) {
            EXPECT_EQ(pc::imageList(appended).size(), 4u);
        }
    }
}

TEST(PdfAppendTest, AnythingButNewPagesOnTheSameFileWritesItWhole)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.pdf");
    ASSERT_TRUE(fx::writePdf(dir.filePath("input.pdf"), {.pages = 1, .annotated = true}));
    const auto input = PdfDocument::open(dir.filePath("input.pdf")).valueOr(nullptr);
    {
        // The same page in a document of a later version, which the written header does not allow.
        const QByteArray newerName = QFile::encodeName(dir.filePath("newer.pdf")); // QPDFWriter keeps the pointer
        QPDFWriter newer(*input->qpdf(), newerName.constData());
        newer.setMinimumPDFVersion("1.7");
        newer.write();
    }
    const auto later = PdfDocument::open(dir.filePath("newer.pdf")).valueOr(nullptr);
    const Picture picture = pictures()[1];
    const PdfSecurity plain;

    // Each step first runs before on the document or the file, then writes with its security;
    // appends tells whether that write may extend the file.
    struct Step
    {
        const char *name;
        std::function<void(PdfOutputDocument &)> before;
        PdfSecurity security;
        bool appends;
    };
    // The order matters, since all steps share one document and one file. The later version forces
    // a whole write, after which the next picture can be appended again. In the same way the
    // changed protection forces one, and the last step repeats that protection without a new page,
    // which is written whole too.
    const std::vector<Step> steps{
        {"a picture page", [&](PdfOutputDocument &d) { ASSERT_TRUE(d.appendPicturePage(picture, 50, 50).ok()); }, plain,
         true},
        {"the file replaced",
         [&](PdfOutputDocument &d) {
             ASSERT_TRUE(d.appendPicturePage(picture, 50, 50).ok());
             // As a recompression replaces it: the same bytes, another file.
             ASSERT_TRUE(QFile::copy(out, out + ".new"));
             // rename() replaces the existing target, which QFile::rename() refuses to do.
             ASSERT_EQ(::rename(QFile::encodeName(out + ".new").constData(), QFile::encodeName(out).constData()), 0);
         },
         plain, false},
        {"the file touched at its end",
         [&](PdfOutputDocument &d) {
             ASSERT_TRUE(d.appendPicturePage(picture, 50, 50).ok());
             QFile file(out);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             ASSERT_TRUE(file.seek(file.size() - 2));
             // Overwrites the last two bytes and keeps the file's length, so a comparison of sizes
             // alone would not notice the change.
             ASSERT_EQ(file.write("\n\n"), 2);
         },
         plain, false},
        {"another document's page", [&](PdfOutputDocument &d) { ASSERT_TRUE(d.appendPage(input, 0).ok()); }, plain,
         true},
        {"a page of a later version", [&](PdfOutputDocument &d) { ASSERT_TRUE(d.appendPage(later, 0).ok()); }, plain,
         false},
        {"a picture page after it",
         [&](PdfOutputDocument &d) { ASSERT_TRUE(d.appendPicturePage(picture, 50, 50).ok()); }, plain, true},
        {"another protection",
         [&](PdfOutputDocument &d) { ASSERT_TRUE(d.appendPicturePage(picture, 50, 50).ok()); },
         {"u", "o", false, false},
         false},
        {"nothing new", [](PdfOutputDocument &) {}, {"u", "o", false, false}, false},
    };
    PdfOutputDocument document;
    ASSERT_TRUE(document.appendPicturePage(picture, 50, 50).ok());
    // Gives the first step a written file that it can extend.
    ASSERT_TRUE(document.write(out, plain, {}, true).ok());
    int pages = 1;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.before(document);
        pages = document.pageCount();
        // Read after the step's own changes, so that a file replaced or touched by the step is
        // compared as the writer found it.
        const QByteArray before = fx::fileBytes(out);
        const Status written = document.write(out, step.security, {}, true);
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        const QByteArray now = fx::fileBytes(out);
        // The growth is checked as well, because a whole write giving identical bytes would also
        // start with the old content.
        EXPECT_EQ(now.startsWith(before) && now.size() > before.size(), step.appends);
        EXPECT_EQ(document.appendedOnDisk(), step.appends);
        const QString opener = step.security.userPassword;
        EXPECT_TRUE(pc::qpdfCheck(out, opener));
        EXPECT_EQ(PdfDocument::open(out, opener).valueOr(nullptr)->pageCount(), pages);
    }
    // Hidden files are included, so neither whole writes nor appends may leave a temporary file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"input.pdf", "newer.pdf", "out.pdf"}));
}

TEST(PdfAppendTest, TheSwitchForTestsMakesEveryWriteWhole)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out.pdf");
    // The switch is static and so holds for every document in the process; it has to be turned on
    // again for the tests that follow.
    PdfOutputDocument::setAppendsForTests(false);
    PdfOutputDocument document;
    for (int page = 0; page < 2; ++page) {
        ASSERT_TRUE(document.appendPicturePage(pictures()[2], 50, 50).ok());
        ASSERT_TRUE(document.write(out, {}, {}, true).ok());
        // The second write would otherwise append, being a new picture page on an unchanged file.
        EXPECT_FALSE(document.appendedOnDisk());
    }
    PdfOutputDocument::setAppendsForTests(true);
    EXPECT_EQ(PdfDocument::open(out).valueOr(nullptr)->pageCount(), 2);
}

namespace {

// A page drawing an 8 x 8 grey picture of one shade, added to `pdf`.
void addpicturepage(QPDF &pdf, int shade)
{
    // One byte per pixel: 8 x 8 grey pixels of 8 bits make 64 bytes. Different shades keep the
    // pages apart.
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, std::string(64, char(shade)));
    for (const auto &[key, value] :
         {std::pair{"/Type", "/XObject"}, {"/Subtype", "/Image"}, {"/ColorSpace", "/DeviceGray"}})
        image.getDict().replaceKey(key, QPDFObjectHandle::newName(value));
    // Width, height and bits per component all happen to be 8, so one loop sets the three.
    for (const char *key : {"/Width", "/Height", "/BitsPerComponent"})
        image.getDict().replaceKey(key, QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle page =
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] /Resources << /XObject << >> >> >>");
    page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
    // The matrix stretches the image's unit square over the 100 x 100 page.
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 100 0 0 100 0 0 cm /Im0 Do Q\n"));
    // Added at the end, which lets the caller find the new page as the last one.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
}

// `text` with the first match of `pattern`'s group 1 put through `change`, which keeps its length.
QByteArray changed(const QByteArray &text, const char *pattern, const std::function<QByteArray(QByteArray)> &change)
{
    // Latin-1 turns each byte into one character, so the positions of a match are byte positions
    // even where the update holds binary data.
    const QString latin = QString::fromLatin1(text);
    const QRegularExpressionMatch found = QRegularExpression(QString::fromLatin1(pattern)).match(latin);
    if (!found.hasMatch())
        return {};
    const QByteArray to = change(found.captured(1).toLatin1());
    // A replacement of another length would shift everything after it and damage more than the one
    // place. An empty result, here or without a match, then fails the size check in the test.
    if (to.size() != found.capturedLength(1))
        return {};
    return text.left(found.capturedStart(1)) + to + text.mid(found.capturedEnd(1));
}

QByteArray plusone(const QByteArray &digits)
{
    // Pads with zeros to the old width, so 0000000123 becomes 0000000124. A run of nines grows by
    // a digit, which changed() rejects.
    return QByteArray::number(digits.toLongLong() + 1).rightJustified(digits.size(), '0');
}

} // namespace

// The check after an append reads the update alone, and each way an update can be damaged
// fails it.
TEST(PdfAppendTest, TheUpdateCheckRefusesADamagedUpdate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file.pdf");
    const QByteArray name = QFile::encodeName(path); // QPDFWriter keeps the pointer
    QPDF pdf;
    pdf.emptyPDF();
    addpicturepage(pdf, 1);
    pdfappend::WrittenFile facts;
    {
        QPDFWriter writer(pdf, name.constData());
        writer.write();
        // The writer numbers objects afresh, so the update needs to know which number an object of
        // the source got in the file. That is known only after write(); objects without a number
        // are passed over.
        for (QPDFObjectHandle object : pdf.getAllObjects())
            if (const int number = writer.getRenumberedObjGen(object.getObjGen()).getObj(); number > 0)
                facts.numbers.emplace(object.getObjGen(), number);
    }
    ASSERT_TRUE(pdfappend::readwritten(name.constData(), QString(), facts));
    facts.path = path;
    facts.pages = 1;
    ASSERT_TRUE(pdfappend::recordfile(facts));
    // Copied before the append, because appendpages() is handed facts itself while the check needs
    // the earlier state beside it.
    const pdfappend::BeforeUpdate before{facts.size, facts.startxref, facts.objectCount};
    addpicturepage(pdf, 2);
    ASSERT_TRUE(pdfappend::appendpages({QPDFPageDocumentHelper(pdf).getAllPages().back()}, facts).ok());
    // The intact update must pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(pdfappend::checkupdate(facts, before).ok());
    ASSERT_TRUE(pc::qpdfCheck(path));
    ASSERT_EQ(pc::pageCount(path), 2);

    const QByteArray good = fx::fileBytes(path);
    // The bytes past the old end are the whole update, so no pattern can match in the original
    // part.
    const QByteArray update = good.mid(before.size);
    // Splitting "3 0 R 12 0 R" at the blanks puts the object numbers at 0 and 3, giving "12 0 R 3
    // 0 R": the same length, another order.
    const auto swapped = [](const QByteArray &kids) {
        const QList<QByteArray> refs = kids.split(' ');
        return refs[3] + " 0 R " + refs[0] + " 0 R";
    };
    // Every entry changes one spot and keeps the length. For /ID the first digit becomes 0, or 1
    // if it was 0 already, so it differs in any case.
    const struct
    {
        const char *name;
        QByteArray damaged;
    } damages[] = {
        {"an entry one byte off", changed(update, "xref\n\\d+ 1\n(\\d{10}) ", plusone)},
        {"a stream's length one more", changed(update, "endstream\nendobj\n\\d+ 0 obj\n(\\d+)\nendobj", plusone)},
        {"an object not ended", changed(update, "(endobj)", [](QByteArray) { return QByteArray("endobz"); })},
        {"the pages miscounted", changed(update, "/Count (\\d+)", plusone)},
        {"the pages in another order", changed(update, "/Kids \\[(\\d+ 0 R \\d+ 0 R)", swapped)},
        {"/Size one more", changed(update, "/Size (\\d+)", plusone)},
        {"/Root elsewhere", changed(update, "/Root (\\d+)", plusone)},
        {"/Prev elsewhere", changed(update, "/Prev (\\d+)", plusone)},
        {"/ID another", changed(update, "/ID \\[<(.)", [](QByteArray c) { return QByteArray(c == "0" ? "1" : "0"); })},
    };
    for (const auto &damage : damages) {
        SCOPED_TRACE(damage.name);
        // Catches a pattern that no longer matches the update; an empty text would otherwise be
        // refused for the wrong reason.
        ASSERT_EQ(damage.damaged.size(), update.size());
        // Each round starts again from the good bytes, so damages do not add up.
        ASSERT_TRUE(fx::writeBytes(path, good.left(before.size) + damage.damaged));
        EXPECT_FALSE(pdfappend::checkupdate(facts, before).ok());
    }
    ASSERT_TRUE(fx::writeBytes(path, good));
    // With the good bytes back the check passes again, so the refusals came from the damage and
    // not from an earlier failed check.
    EXPECT_TRUE(pdfappend::checkupdate(facts, before).ok());
}
