// Inputs the fuzz targets (fuzz/pdfpages.cpp) found faults with, through the page road.
#include "pdf/pdfdocument.h"
#include "pdf/pdfrender.h"
#include "pdftools/pdftools.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace sorrelin;

namespace {

QString fuzzcase(const char *name)
{
    return QDir(QStringLiteral(SORRELIN_FUZZCASES_DIR)).filePath(QString::fromLatin1(name));
}

TEST(PageResizeFuzzCases, MediaBoxBeyondSixtyFourBitIntegersIsAPageError)
{
    // 1e23 points wide: truncating that to a 64-bit integer was undefined.
    const auto opened = PdfDocument::open(fuzzcase("pdfpages-media-box-beyond-64-bit-integers.pdf"));
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    const auto page = opened.value()->page(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(pdfpagesize(*page), QSize(612, 792)); // a box beyond any page size is not usable
    try {
        qpdfencryptor::resizepdfpage(*page, 306, 0);
        ADD_FAILURE() << "the page was resized";
    } catch (const qpdfencryptor::PageError &e) {
        EXPECT_STREQ(e.what(), "The page's media box is too large");
    }
}

} // namespace
