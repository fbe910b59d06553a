#include "inputlist/examine.h"
#include "inputlist/statustext.h"
#include "support/fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

TEST(InputKind, AcceptsOnlyTheKnownSuffixesInAnyCase)
{
    const struct
    {
        const char *name;
        InputKind kind;
    } cases[] = {
        {"scan.TIFF", InputKind::Tiff}, {"scan.tif", InputKind::Tiff},  {"scan.Tif", InputKind::Tiff},
        {"doc.PDF", InputKind::Pdf},    {".pdf", InputKind::Pdf},       {"a.tif.pdf", InputKind::Pdf},
        {"p.jpg", InputKind::Image},    {"p.JPEG", InputKind::Image},   {"p.jfif", InputKind::Image},
        {"p.Png", InputKind::Image},    {"p.jpe", InputKind::Refused},  {"p.gif", InputKind::Refused},
        {"p.bmp", InputKind::Refused},  {"pdf", InputKind::Refused},    {"scan.tif ", InputKind::Refused},
        {"", InputKind::Refused},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inputkind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

class ExamineTest : public testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    Examination::Outcome add(const QString &name, Adder adder = Adder::AddFiles)
    {
        return examinecandidate(name, dir.path(), adder, list, status);
    }

    QTemporaryDir dir;
    FileListModel list;
    QString status;
};

TEST_F(ExamineTest, RowsCarryCountRangeFolderAndTag)
{
    ASSERT_TRUE(fx::writeTiff(path("twelve.tif"), 12));
    ASSERT_TRUE(fx::writeTiff(path("single.TIF"), 1));
    ASSERT_TRUE(fx::writeTiff(path("tiled.tiff"), 5, {.width = 32, .height = 32, .tiled = true}));
    ASSERT_TRUE(fx::writePdf(path("three.pdf"), {.pages = 3}));
    ASSERT_TRUE(fx::writePdf(path("one.PDF"), {.pages = 1}));
    ASSERT_TRUE(fx::writeBytes(path("damaged.jpg"), "not a jpeg")); // never opened

    const struct
    {
        const char *name, *pages, *range, *tag;
    } expected[] = {
        {"twelve.tif", "12", "1-12", "tiled~no"}, {"single.TIF", "1", "1", "tiled~no"},
        {"tiled.tiff", "1", "1", "tiled~yes"},    {"three.pdf", "3", "1-3", "tiled~no"},
        {"one.PDF", "1", "1", "tiled~no"},        {"damaged.jpg", "1", "1", "tiled~no"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(add(QString::fromUtf8(e.name)), Examination::Added) << e.name;

    ASSERT_EQ(list.count(), 6);
    for (int i = 0; i < 6; ++i) {
        const ListRow &row = list.row(i);
        EXPECT_EQ(row.name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(row.pageCount, QString::fromUtf8(expected[i].pages)) << expected[i].name;
        EXPECT_EQ(row.range, QString::fromUtf8(expected[i].range)) << expected[i].name;
        EXPECT_EQ(row.folder, dir.path() + '/');
        EXPECT_EQ(row.tag, QString::fromUtf8(expected[i].tag)) << expected[i].name;
    }
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ExamineTest, RefusedNamesLeaveNoRowAndNoMessage)
{
    ASSERT_TRUE(fx::writeBytes(path("photo.gif"), "GIF89a"));
    EXPECT_EQ(add("photo.gif"), Examination::RefusedByName);
    EXPECT_EQ(add("photo.jpe"), Examination::RefusedByName);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ExamineTest, LockedPdfIsRefusedWithItsLineOnTopAndTheNextCandidateStillComes)
{
    ASSERT_TRUE(fx::writePdf(path("report.pdf"), {.pages = 2, .userPassword = "secret"}));
    ASSERT_TRUE(fx::writePdf(path("next.pdf"), {.pages = 2}));
    status = QStringLiteral("older line\n");

    EXPECT_EQ(add("report.pdf"), Examination::Locked);
    EXPECT_EQ(add("next.pdf"), Examination::Added);
    EXPECT_EQ(status, QStringLiteral("report.pdf is a Password Locked PDF Document\nolder line\n"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.row(0).name, QStringLiteral("next.pdf"));
}

TEST_F(ExamineTest, OwnerPasswordOnlyPdfIsNotLocked)
{
    ASSERT_TRUE(fx::writePdf(path("restricted.pdf"), {.pages = 2, .ownerPassword = "owner"}));
    EXPECT_EQ(add("restricted.pdf"), Examination::Added);
    EXPECT_EQ(list.row(0).pageCount, QStringLiteral("2"));
}

TEST_F(ExamineTest, TiffWithoutImagesIsSkippedOnlyByTheAddFilesCommand)
{
    ASSERT_TRUE(fx::writeBytes(path("empty.tif"), ""));
    EXPECT_EQ(add("empty.tif", Adder::AddFiles), Examination::Skipped);
    EXPECT_EQ(list.count(), 0);

    for (Adder adder : {Adder::AddFolder, Adder::Drop})
        EXPECT_EQ(add("empty.tif", adder), Examination::Added);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(1).pageCount, QStringLiteral("0"));
    EXPECT_EQ(list.row(1).range, QStringLiteral("1-0"));
    EXPECT_EQ(list.row(1).tag, QStringLiteral("tiled~no"));
}

TEST_F(ExamineTest, UnreadablePdfBecomesARowWithoutPages)
{
    ASSERT_TRUE(fx::writeBytes(path(".pdf"), "plain text, named like a PDF"));
    EXPECT_EQ(add(".pdf"), Examination::Added);
    EXPECT_EQ(list.row(0).pageCount, QStringLiteral("0"));
    EXPECT_EQ(list.row(0).range, QStringLiteral("1-0"));
}

TEST_F(ExamineTest, SameFileTwiceGivesTwoIdenticalRows)
{
    ASSERT_TRUE(fx::writeTiff(path("twice.tif"), 2));
    add("twice.tif");
    add("twice.tif");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(0), list.row(1));
    EXPECT_EQ(list.row(0).filePath(), path("twice.tif"));
}

TEST(StatusText, NewestLineComesFirst)
{
    QString text;
    prependline(text, "first");
    prependline(text, "second");
    EXPECT_EQ(text, QStringLiteral("second\nfirst\n"));
}
