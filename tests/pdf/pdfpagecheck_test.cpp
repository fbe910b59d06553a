// Pages of a PDF input that cannot be measured or used: why each fails.
#include "pdf/pdfdocument.h"
#include "pdf/pdfoutputdocument.h"
#include "pdf/pdfpagecheck.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/notregular.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

const char *const kBoxTooLarge = "The page's media box is too large";
const char *const kHugeInteger = "99999999999999999999999"; // beyond 64 bits: qpdf reads its object as null

// One page, `page` its dictionary's inner keys; `pages` more keys of the page tree's root;
// `more` objects after the page (object 4 on).
bool writeonepage(const QString &path, const std::string &page, const std::string &pages = {},
                  const std::vector<std::string> &more = {})
{
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R] /Count 1 " + pages + " >>",
                                     "<< /Type /Page /Parent 2 0 R /Resources << >> " + page + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return fx::writeRawPdf(path, objects);
}

// A page dictionary inside an object stream (uncompressed): qpdf writes a decimal
// of the same length, which then becomes the integer it cannot hold.
bool writeinobjectstream(const QString &path)
{
    const std::string decimal = std::string(kHugeInteger) + ".0";
    const std::string integer = std::string(kHugeInteger) + "99";
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper(pdf).addPage(
            QPDFPageObjectHelper(pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + decimal + " 200] /Resources << >> >>"))),
            false);
        const QByteArray name = QFile::encodeName(path);
        QPDFWriter writer(pdf, name.constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setQDFMode(true); // leaves the object stream uncompressed
        writer.write();
    } catch (const std::exception &) {
        return false;
    }
    QByteArray bytes = fx::fileBytes(path);
    if (bytes.count(decimal.c_str()) != 1)
        return false;
    return fx::writeBytes(path, bytes.replace(decimal.c_str(), integer.c_str()));
}

} // namespace

class PdfPageCheckTest : public fx::FolderTest
{
};

TEST_F(PdfPageCheckTest, APageTreeEntryThatIsNoPageCannotBeReadNorCopied)
{
    for (const char *kid : {"42", "null", ""}) { // an integer, null, an object the file lacks
        SCOPED_TRACE(kid);
        ASSERT_TRUE(fx::writeDamagedKidPdf(path("damaged-kid.pdf"), kid));
        const auto opened = PdfDocument::open(path("damaged-kid.pdf"));
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        ASSERT_EQ(opened.value()->pageCount(), 2); // qpdf lists the entry
        EXPECT_TRUE(usablepdfpage(*opened.value(), 0).ok());
        EXPECT_EQ(usablepdfpage(*opened.value(), 1).error().toStdString(), "Page 2 cannot be read");
        EXPECT_FALSE(opened.value()->page(1).has_value());
        PdfOutputDocument output;
        EXPECT_FALSE(output.appendPage(opened.value(), 1).ok());
        EXPECT_EQ(output.pageCount(), 0);
    }
}

TEST_F(PdfPageCheckTest, AMediaBoxBeyondAnyPageIsTooLarge)
{
    const std::string integer = kHugeInteger;
    const std::string nested = "/PieceInfo << /MediaBox [0 " + integer + "] >>"; // not the page's own box
    struct Case
    {
        const char *trap;
        std::string page, pages;
        std::vector<std::string> more;
        const char *error; // nullptr: the page is usable
    };
    const std::vector<Case> cases{
        {"huge-integer", "/MediaBox [0 0 " + integer + " 200]", {}, {}, kBoxTooLarge},
        {"huge-negative-integer", "/MediaBox [-" + integer + " 0 300 200]", {}, {}, kBoxTooLarge},
        {"huge-decimal", "/MediaBox [0 0 " + integer + ".0 200]", {}, {}, kBoxTooLarge},
        {"decimal-beyond-double", "/MediaBox [0 0 " + std::string(400, '9') + ".0 200]", {}, {}, kBoxTooLarge},
        {"huge-integer-in-box-object", "/MediaBox 4 0 R", {}, {"[0 0 " + integer + " 200]"}, kBoxTooLarge},
        {"huge-decimal-inherited", "", "/MediaBox [0 0 300 " + integer + ".0]", {}, kBoxTooLarge},
        {"huge-integer-elsewhere", "/MediaBox [0 0 300 200] /Rotate " + integer, {}, {}, "Page 1 cannot be read"},
        {"huge-integer-in-nested-box", "/MediaBox [0 0 300 200] " + nested, {}, {}, "Page 1 cannot be read"},
        {"normal", "/MediaBox [0 0 300 200]", {}, {}, nullptr},
        {"no-box", "", {}, {}, nullptr}, // measured as Letter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trap);
        const QString file = path(QString::fromUtf8(c.trap) + QStringLiteral(".pdf"));
        ASSERT_TRUE(writeonepage(file, c.page, c.pages, c.more));
        const auto opened = PdfDocument::open(file);
        ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
        const auto usable = usablepdfpage(*opened.value(), 0);
        EXPECT_EQ(usable.ok(), c.error == nullptr);
        EXPECT_EQ(usable.error().toStdString(), c.error ? c.error : "");
    }

    ASSERT_TRUE(writeinobjectstream(path("huge-integer-in-object-stream.pdf")));
    const auto opened = PdfDocument::open(path("huge-integer-in-object-stream.pdf"));
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    EXPECT_EQ(usablepdfpage(*opened.value(), 0).error().toStdString(), kBoxTooLarge);
    EXPECT_EQ(usablepdfpage(*opened.value(), 1).error().toStdString(), "The document has no page 2");
}

TEST_F(PdfPageCheckTest, AFileTurnedIntoAFifoAfterOpeningFailsItsPageAtOnce)
{
    // The box is read again from the file by name; by then the file may be something else.
    const QString file = path(QStringLiteral("turned.pdf"));
    ASSERT_TRUE(writeonepage(file, "/MediaBox [0 0 " + std::string(kHugeInteger) + " 200]"));
    const auto opened = PdfDocument::open(file);
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    ASSERT_TRUE(QFile::rename(file, path(QStringLiteral("was.pdf"))));
    ASSERT_TRUE(fx::makenotregular(file, fx::NotRegular::Fifo));
    const std::shared_ptr<PdfDocument> document = opened.value();
    auto usable = std::make_shared<bool>(true);
    ASSERT_TRUE(fx::returnswithin([document, usable] { *usable = usablepdfpage(*document, 0).ok(); }))
        << "the page check waits on the FIFO";
    EXPECT_FALSE(*usable);
}
