// The support library's readers against the real tools: a wrong column or field here would
// let every test that uses them pass or fail for the wrong reason.
#include "support/exifchecks.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagefixtures.h"
#include "support/imagepdf.h"
#include "support/pdfchecks.h"
#include "support/toolrun.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace ck = sorrelin::checks;
namespace fx = sorrelin::fixtures;
namespace ix = sorrelin::imagefixtures;

class SupportTest : public fx::FolderTest
{
};

// One shell script exercises both outputs, the input and the exit code, so a mix-up between them
// shows in one of the three expectations.
TEST_F(SupportTest, ToolRunnerFeedsInputKeepsChannelsApartAndEndsAnOverrun)
{
    const ck::ToolRun run = ck::runTool("sh", {"-c", "read line; echo \"got $line\"; echo oops >&2; exit 3"},
                                        {.standardInput = "secret\n"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.out, "got secret\n");
    EXPECT_EQ(run.err, "oops\n");

    // Merging must also keep the order in which the two channels were written.
    const ck::ToolRun merged = ck::runTool("sh", {"-c", "echo a; echo b >&2"}, {.mergeChannels = true});
    EXPECT_EQ(merged.out, "a\nb\n");
    EXPECT_TRUE(merged.err.isEmpty());

    // A program that cannot be started and one stopped at its time limit both report -1.
    EXPECT_EQ(ck::runTool("/no/such/program", {}).exitCode, -1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(ck::runTool("sleep", {"30"}, {.timeLimitMs = 200}).exitCode, -1);
    // The bound is far above the 200 ms limit, to allow for a slow machine, but well below the 30
    // seconds that sleep would take if it were left to finish.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(SupportTest, PdfInfoValuesAndPageSizesComeFromTheirColumns)
{
    // A leading space is part of the value; pdfinfo pads every key to the same column.
    ASSERT_TRUE(fx::writePdf(path("doc.pdf"), {.pages = 2, .width = 300, .height = 144.5, .title = " Two  words"}));
    const auto info = ck::pdfInfo(path("doc.pdf"), true);
    // Both the leading space and the double space inside must survive the parsing.
    EXPECT_EQ(info.value("Title"), " Two  words");
    EXPECT_EQ(info.value("Pages"), "2");
    // The 15 letters and the colon fill 16 columns, so after one space the value starts exactly at
    // column 17.
    EXPECT_EQ(info.value("Custom Metadata"), "no"); // a key as long as the padding
    EXPECT_EQ(ck::pageSize(info, 1), QSizeF(300, 144.5));
    EXPECT_EQ(ck::pageSize(info, 2), QSizeF(300, 144.5));
    // The document has two pages, so this key is absent and the default size comes back.
    EXPECT_EQ(ck::pageSize(info, 3), QSizeF());
    // Without the page range pdfinfo prints a single "Page size" line, which the default page 0
    // selects.
    EXPECT_EQ(ck::pageSize(ck::pdfInfo(path("doc.pdf"))), QSizeF(300, 144.5));

    ASSERT_TRUE(fx::writePdf(path("locked.pdf"), {.userPassword = "open sesame"}));
    // Without the password pdfinfo cannot open the file and prints no page count, so the lookup
    // finds nothing.
    EXPECT_TRUE(ck::pdfInfo(path("locked.pdf")).value("Pages").isEmpty());
    // The space in the password shows that it arrives as one argument here, and as a whole line
    // through qpdf's standard input below.
    EXPECT_EQ(ck::pdfInfo(path("locked.pdf"), false, "open sesame").value("Pages"), "1");
    EXPECT_TRUE(ck::qpdfCheck(path("locked.pdf"), "open sesame"));
    EXPECT_EQ(ck::pageCount(path("locked.pdf"), "open sesame"), 1);
}

// The options are picked so that neighbouring columns differ where they can: 300 by 150 pixels, 1
// component, 8 bits. A shifted column would then show up as a wrong value.
TEST_F(SupportTest, ImageListRowsHoldEveryColumn)
{
    ASSERT_TRUE(fx::writeImagePdf(path("img.pdf"), {.pages = 2,
                                                    .pageWidth = 144,
                                                    .pageHeight = 72,
                                                    .imageWidth = 300,
                                                    .imageHeight = 150,
                                                    .components = 1,
                                                    .filter = fx::ImageFilter::Dct}));
    const auto rows = ck::imageList(path("img.pdf"));
    // An assertion rather than an expectation, because rows[0] and rows[1] are read after the
    // loop.
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ck::ImageRow &row = rows[i];
        EXPECT_EQ(row.page, int(i) + 1);
        // Images are numbered from 0 through the whole document, pages from 1.
        EXPECT_EQ(row.num, int(i));
        EXPECT_EQ(row.type, "image");
        EXPECT_EQ(row.width, 300);
        EXPECT_EQ(row.height, 150);
        EXPECT_EQ(row.color, "gray");
        EXPECT_EQ(row.comp, 1);
        EXPECT_EQ(row.bpc, 8);
        EXPECT_EQ(row.enc, "jpeg");
        EXPECT_EQ(row.interp, "no");
        // Object numbers are up to the writer, so only their being positive is tested here.
        EXPECT_GT(row.object, 0);
        EXPECT_EQ(row.generation, 0);
        EXPECT_EQ(row.xppi, 150); // 300 pixels over two inches
        EXPECT_EQ(row.yppi, 150);
        // The stored size depends on the JPEG encoder, so only the unit is checked, and likewise
        // the percent sign of the ratio.
        EXPECT_TRUE(row.size.endsWith('B') || row.size.endsWith('K')) << row.size.toStdString();
        EXPECT_TRUE(row.ratio.endsWith('%')) << row.ratio.toStdString();
    }
    // writeImagePdf makes a new image stream for each page, so the two rows must not name the same
    // object.
    EXPECT_NE(rows[0].object, rows[1].object);
    EXPECT_TRUE(ck::imageList(path("missing.pdf")).empty());
}

TEST_F(SupportTest, ExifTagsAreKeyedByName)
{
    // Different horizontal and vertical resolutions make a swap of the two tags visible.
    ASSERT_TRUE(fx::writeBytes(path("res.jpg"), ix::encodeJpeg({.exif = ix::exifResolution(200, 300, 2),
                                                                .pixels = QByteArray(16 * 16 * 3, char(90))})));
    const QJsonObject tags = ck::exifTags(path("res.jpg"));
    EXPECT_EQ(ck::exifValue(tags, "XResolution"), "200");
    EXPECT_EQ(ck::exifValue(tags, "YResolution"), "300");
    EXPECT_EQ(ck::exifValue(tags, "ResolutionUnit"), "inches");
    // With -G1 the group name becomes part of the key, so the same tag has to be looked up with
    // its prefix.
    EXPECT_EQ(ck::exifValue(ck::exifTags(path("res.jpg"), {"-G1"}), "IFD0:XResolution"), "200");
}
