#include "engine/rowpages.h"
#include "engine/runstate.h"
#include "pdf/pdfoutputdocument.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/notregular.h"

#include <gtest/gtest.h>

#include <memory>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

// The state and the document last for a whole test, so log lines and pages from one call are still
// there at the next.
class RowPagesTest : public fx::FolderTest
{
protected:
    std::string log() const { return state.snapshot().texttoadd.toStdString(); }

    RunState state;
    RunOptions options;
    PdfOutputDocument document;
};

} // namespace

TEST_F(RowPagesTest, PicturePagesEndAtTheFirstPageOrStepThatFails)
{
    ASSERT_TRUE(fx::writeTiff(path("scan.tif"), 3));
    RowPageAppender appender(state, options, PageRoad::Split);
    QList<qint64> stepped;
    // The page is recorded before the answer is given, so the list also holds the page whose step
    // returns false.
    const auto step = [&](qint64 page, const Picture &picture) {
        stepped << page;
        return !picture.isNull() && page != 2;
    };

    EXPECT_FALSE(appender.appendpicturepages({"scan.tif", path("scan.tif"), {}, {1, 2, 3}}, &document, step));
    EXPECT_EQ(document.pageCount(), 2); // the page whose step failed stays in
    EXPECT_EQ(stepped, (QList<qint64>{1, 2}));
    EXPECT_EQ(log(), "scan.tif Page 2 is being Processed\nscan.tif Page 1 is being Processed\n");

    // A page the file does not have fails after its line; without a document nothing is appended.
    stepped.clear();
    // The file has three pages: page 3 passes its step and page 4 fails before reaching one. The
    // log still holds the lines of the first call, so only its start is compared.
    EXPECT_FALSE(appender.appendpicturepages({"scan.tif", path("scan.tif"), {}, {3, 4}}, nullptr, step));
    EXPECT_EQ(stepped, (QList<qint64>{3}));
    EXPECT_EQ(document.pageCount(), 2);
    EXPECT_TRUE(state.snapshot().texttoadd.startsWith("scan.tif Page 4 is being Processed\n"));
}

TEST_F(RowPagesTest, APdfPageTheInputLacksFailsBeforeItsLineOnBothRoads)
{
    ASSERT_TRUE(fx::writePdf(path("doc.pdf"), fx::PdfOptions{2}));
    // Page 2 is copied, page 3 is missing from the two-page file, and page 1 is never reached,
    // which leaves one page and one line. Each road gets a new state and document so that the
    // counts do not add up.
    for (const PageRoad road : {PageRoad::Split, PageRoad::Merge}) {
        RunState roadState;
        PdfOutputDocument out;
        RowPageAppender appender(roadState, options, road);
        EXPECT_FALSE(appender.appendpdfpages({"doc.pdf", path("doc.pdf"), {}, {2, 3, 1}}, out));
        EXPECT_EQ(out.pageCount(), 1);
        EXPECT_EQ(roadState.snapshot().texttoadd.toStdString(), "doc.pdf Page 2 is being Processed\n");
    }
    // A row without pages opens nothing, so a missing file is no failure then.
    RowPageAppender appender(state, options, PageRoad::Merge);
    EXPECT_TRUE(appender.appendpdfpages({"gone.pdf", path("gone.pdf"), {}, {}}, document));
    EXPECT_FALSE(appender.appendpdfpages({"gone.pdf", path("gone.pdf"), {}, {1}}, document));
    EXPECT_EQ(log(), "");
}

TEST_F(RowPagesTest, AnInputThatIsNoLongerARegularFileFailsItsRowAtOnce)
{
    // The list took a regular file; by the time of the run something else stands there.
    for (const char *name : {"scan.tif", "photo.jpg", "picture.png", "doc.pdf"}) {
        for (const fx::NotRegularCase &c : fx::notregularcases()) {
            const QString input = path(QStringLiteral("%1 %2").arg(int(c.kind)).arg(QString::fromLatin1(name)));
            ASSERT_TRUE(fx::makenotregular(input, c.kind));
            struct Row
            {
                RunState state;
                RunOptions options;
                PdfOutputDocument document;
                bool appended = true;
            };
            auto row = std::make_shared<Row>();
            const RowPages pages{QString::fromLatin1(name), input, {}, {1}};
            ASSERT_TRUE(fx::returnswithin([row, pages] {
                RowPageAppender appender(row->state, row->options, PageRoad::Split);
                row->appended = pagefilekind(pages.inputPath) == PageFileKind::Pdf
                                    ? appender.appendpdfpages(pages, row->document)
                                    : appender.appendpicturepages(pages, &row->document, {});
            })) << name
                << " as " << c.trap << " has not failed";
            EXPECT_FALSE(row->appended) << name << " as " << c.trap;
            EXPECT_EQ(row->document.pageCount(), 0) << name << " as " << c.trap;
        }
    }
}
