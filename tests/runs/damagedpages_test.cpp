// PDF inputs whose pages cannot be read or measured: the page fails its row on every road,
// and no output holds a page that is not one.
#include "runs_fixture.h"

#include "options/popuplists.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

enum class Road { SplitPdf, Merge, Png, Jpg };

const char *roadname(Road road)
{
    switch (road) {
    case Road::SplitPdf:
        return "split PDF";
    case Road::Merge:
        return "merge";
    case Road::Png:
        return "PNG";
    case Road::Jpg:
        return "JPG";
    }
    return "";
}

void onroad(RunFixture &f, Road road)
{
    if (road == Road::Merge) {
        f.options.mergealltosinglepdf = true;
        f.options.singlepdfname = QStringLiteral("m.pdf");
    } else if (road == Road::Png) {
        f.options.fileformat = row(fileformatRows(), "PNG");
    } else if (road == Road::Jpg) {
        f.options.fileformat = row(fileformatRows(), "JPG");
    }
}

// qpdf and poppler find every page of the file a page.
void expectsoundpdf(const QString &pdf, int pages)
{
    EXPECT_TRUE(ck::qpdfCheck(pdf)) << pdf.toStdString();
    EXPECT_EQ(ck::pageCount(pdf), pages);
    EXPECT_EQ(ck::pdfInfo(pdf).value(QStringLiteral("Pages")).trimmed(), QString::number(pages));
    const ck::ToolRun info = ck::runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_FALSE(info.err.contains("wrong type")) << info.err.toStdString();
}

} // namespace

TEST(DamagedPages, APageTreeEntryThatIsNoPageFailsItsRowOnEveryRoad)
{
    for (const char *kid : {"42", "null", ""}) { // an integer, null, an object the file lacks
        for (const Road road : {Road::SplitPdf, Road::Merge, Road::Png, Road::Jpg}) {
            SCOPED_TRACE(std::string("kid '") + kid + "', " + roadname(road));
            RunFixture f;
            ASSERT_TRUE(fx::writeDamagedKidPdf(f.inputPath("damaged-kid.pdf"), kid));
            ASSERT_TRUE(fx::writeTiff(f.inputPath("fine.tif"), 1));
            f.add(QStringLiteral("damaged-kid.pdf"));
            f.add(QStringLiteral("fine.tif"));
            ASSERT_EQ(f.list.count(), 2) << f.examination.toStdString();
            onroad(f, road);
            ASSERT_TRUE(f.run());
            EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed().toStdString(),
                      f.inputPath("damaged-kid.pdf").toStdString());
            switch (road) {
            case Road::SplitPdf: // the page before it is written, as with any page that fails
                expectsoundpdf(f.outPath("damaged-kid.PDF"), 1);
                break;
            case Road::Merge:
                expectsoundpdf(f.outPath("m.pdf"), 2);
                break;
            case Road::Png:
            case Road::Jpg: {
                const QString extension = road == Road::Png ? QStringLiteral(".PNG") : QStringLiteral(".JPG");
                EXPECT_EQ(fx::entries(f.outPath("damaged-kid")), QStringList{"damaged-kid 1" + extension});
                EXPECT_EQ(QImage(f.outPath("damaged-kid/damaged-kid 1" + extension)).size(), QSize(200, 100));
                break;
            }
            }
        }
    }
}

TEST(DamagedPages, AMediaBoxTooLargeToMeasureFailsItsPage)
{
    struct Case
    {
        const char *trap;
        const char *width;
        bool fails;
    };
    const Case cases[] = {
        {"media-box-beyond-64-bit-integer", "99999999999999999999999", true}, // qpdf cannot hold it
        {"media-box-huge-decimal", "99999999999999999999999.0", true},
        {"media-box-normal", "300", false},
    };
    for (const Case &c : cases) {
        for (const Road road : {Road::Jpg, Road::SplitPdf, Road::Merge}) {
            SCOPED_TRACE(std::string(c.trap) + ", " + roadname(road));
            RunFixture f;
            const QString name = QString::fromUtf8(c.trap) + QStringLiteral(".pdf");
            ASSERT_TRUE(fx::writeRawPdf(
                f.inputPath(name),
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ") + c.width + " 200] /Resources << >> >>"}));
            f.add(name);
            ASSERT_EQ(f.list.count(), 1) << f.examination.toStdString();
            onroad(f, road);
            ASSERT_TRUE(f.run());
            EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed().toStdString(),
                      (c.fails ? f.inputPath(name) : QString()).toStdString());
            const QStringList written = fx::entries(f.outPath());
            if (c.fails) {
                EXPECT_EQ(written.join(u' ').toStdString(), "") << "no page file and no PDF";
                continue;
            }
            if (road == Road::Jpg) {
                EXPECT_EQ(QImage(f.outPath("media-box-normal/media-box-normal.JPG")).size(), QSize(300, 200));
            } else {
                const QString pdf = f.outPath(road == Road::Merge ? "m.pdf" : "media-box-normal.PDF");
                expectsoundpdf(pdf, 1);
                EXPECT_EQ(ck::pageSize(ck::pdfInfo(pdf)), QSizeF(300, 200));
            }
        }
    }
}
