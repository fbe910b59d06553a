/*
 * Checks the two mappings behind the PDF version popup: from a row's text to its code, which is
 * the row's position, and from a code to the version for the file header. The unlisted texts tried
 * here fall back to code 4, while codes outside 0 to 17 give an empty version.
 */
#include "options/popuplists.h"
#include "pdftools/pdfversions.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(PdfVersions, CodeIsThePositionInThePopupList)
{
    const QStringList &rows = pdfversionnumberRows();
    ASSERT_EQ(rows.size(), 18);
    for (int row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(pdfversioncode(rows.at(row)), row) << rows.at(row).toStdString();
        // Letter case must not matter when the text is looked up.
        EXPECT_EQ(pdfversioncode(rows.at(row).toLower()), row);
        EXPECT_EQ(pdfversioncode(rows.at(row).toUpper()), row);
    }
}

TEST(PdfVersions, CodesAndHeaderVersions)
{
    const struct
    {
        const char *text;
        int code;
        // "PDF/X-4" is code 9 but has header 1.6. The leading space in " PDF 1.5" is not trimmed,
        // so that text counts as unlisted.
        const char *header;
    } cases[] = {
        {"PDF 1.0", 0, "1.0"},   {"PDF 1.3", 3, "1.3"},   {"PDF 1.4", 4, "1.4"},   {"pdf 2.0", 8, "2.0"},
        {"PDF/X-4", 9, "1.6"},   {"PDF/A 1a", 10, "1.4"}, {"PDF/A 1b", 11, "1.4"}, {"PDF/A 2a", 12, "1.7"},
        {"PDF/A 2b", 13, "1.7"}, {"PDF/A 2u", 14, "1.7"}, {"PDF/A 3a", 15, "1.7"}, {"PDF/A 3b", 16, "1.7"},
        {"PDF/A 3u", 17, "1.7"}, {"", 4, "1.4"},          {"PDF 1.8", 4, "1.4"},   {" PDF 1.5", 4, "1.4"},
    };
    for (const auto &c : cases) {
        const int code = pdfversioncode(QString::fromLatin1(c.text));
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(pdfheaderversion(code), QString::fromLatin1(c.header)) << c.text;
    }
}

TEST(PdfVersions, UnknownCodesHaveNoHeaderVersion)
{
    for (int code : {-1, 18, 22, 1000})
        EXPECT_TRUE(pdfheaderversion(code).isEmpty()) << code;
    for (int code = 0; code <= 17; ++code)
        EXPECT_EQ(pdfheaderversion(code).size(), 3) << code;
}
