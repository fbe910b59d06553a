#include "engine/outputnames.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

TEST(OutputNames, PdfOutputTakesTheFirstFreeName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("scan.PDF"), "input"));
    ASSERT_TRUE(fx::writeBytes(dir.filePath("scan_1.PDF"), "earlier output"));

    const Result<ClaimedOutput> first = claimpdfoutput(dir.path(), "scan");
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first.value().name, "scan_2.PDF");
    EXPECT_TRUE(QFileInfo::exists(first.value().path));
    const Result<ClaimedOutput> second = claimpdfoutput(dir.path(), "scan");
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(second.value().name, "scan_3.PDF");

    QFile input(dir.filePath("scan.PDF"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), "input"); // never touched

    const Result<ClaimedOutput> fresh = claimpdfoutput(dir.path(), "fresh");
    ASSERT_TRUE(fresh.ok()) << fresh.error().toStdString();
    EXPECT_EQ(fresh.value().name, "fresh.PDF");
    EXPECT_FALSE(claimpdfoutput(dir.filePath("missing"), "x").ok());
}

TEST(OutputNames, TwoWorkersNeverClaimTheSameName)
{
    QTemporaryDir dir;
    QString a, b;
    auto claimname = [&](QString &name) {
        const Result<ClaimedOutput> claimed = claimpdfoutput(dir.path(), "same");
        name = claimed.ok() ? claimed.value().name : QString();
    };
    std::thread t1(claimname, std::ref(a));
    std::thread t2(claimname, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_NE(a, b);
    EXPECT_TRUE(QStringList({a, b}).contains("same.PDF"));
}

TEST(OutputNames, PageFileNamesAndMasks)
{
    // The mask is as long as the last number in the list, not the largest: {5, 100} gives three
    // zeros, {100, 5} gives one.
    const QList<qint64> twelve = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(pagenumbermask(twelve), "00");
    EXPECT_EQ(pagenumbermask({100, 5}), "0");
    EXPECT_EQ(pagenumbermask({7}), "0");
    EXPECT_EQ(pagenumbermask({5, 100}), "000");
    EXPECT_EQ(pagenumbermask({}), "");

    // With a count of 1 the page number is left out. Otherwise it is padded to the mask, 8 with
    // "00" giving "08", and a longer number such as 100 is not cut.
    EXPECT_EQ(pagefilename("scan", 1, "0", 1, ".JPG"), "scan.JPG");
    EXPECT_EQ(pagefilename("scan", 8, "00", 3, ".PNG"), "scan 08.PNG");
    EXPECT_EQ(pagefilename("scan", 10, "00", 3, ".PNG"), "scan 10.PNG");
    EXPECT_EQ(pagefilename("scan", 100, "0", 2, ".JPG"), "scan 100.JPG");
}

TEST(OutputNames, PageFoldersOfOneRunNeverShareAName)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    PageFolders folders;
    const Result<QString> claimed = folders.claim(out, "scan");
    ASSERT_TRUE(claimed.ok()) << claimed.error().toStdString();
    const QString first = claimed.value();
    EXPECT_EQ(first, QDir::cleanPath(out + "/scan") + "/");
    EXPECT_TRUE(QFileInfo(first).isDir());

    ASSERT_TRUE(QDir(out).mkdir("scan_1")); // left by someone else
    const Result<QString> second = folders.claim(out, "scan");
    ASSERT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_EQ(second.value(), QDir::cleanPath(out + "/scan_2") + "/");

    // A folder of an earlier run is reused by the first row of a new run.
    PageFolders nextRun;
    const Result<QString> reused = nextRun.claim(out, "scan");
    ASSERT_TRUE(reused.ok()) << reused.error().toStdString();
    EXPECT_EQ(reused.value(), first);

    for (const char *bad : {"", ".", "..", "a/b"}) {
        const Result<QString> refused = folders.claim(out, QString::fromUtf8(bad));
        EXPECT_FALSE(refused.ok()) << bad;
        EXPECT_FALSE(refused.error().isEmpty()) << bad;
    }
}
