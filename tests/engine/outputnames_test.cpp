/*
 * Checks how output names are chosen so that results do not overwrite inputs or each other. A PDF
 * name is claimed by creating the file at once, page images get a number padded to a mask, and
 * page folders are claimed through an object that remembers one run. The tests work on real
 * temporary folders, as the choice depends on what is already there.
 */
#include "engine/outputnames.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

// Counting goes on past names already taken: with scan.PDF and scan_1.PDF present, the claims give
// scan_2.PDF and then scan_3.PDF.
TEST(OutputNames, PdfOutputTakesTheFirstFreeName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("scan.PDF"), "input"));
    ASSERT_TRUE(fx::writeBytes(dir.filePath("scan_1.PDF"), "earlier output"));

    const ClaimedOutput first = claimpdfoutput(dir.path(), "scan");
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    EXPECT_EQ(first.name, "scan_2.PDF");
    // The file exists as soon as it is claimed, which is what makes the second claim move on.
    EXPECT_TRUE(QFileInfo::exists(first.path));
    const ClaimedOutput second = claimpdfoutput(dir.path(), "scan");
    EXPECT_EQ(second.name, "scan_3.PDF");

    QFile input(dir.filePath("scan.PDF"));
    ASSERT_TRUE(input.open(QIODevice::ReadOnly));
    EXPECT_EQ(input.readAll(), "input"); // never touched

    EXPECT_EQ(claimpdfoutput(dir.path(), "fresh").name, "fresh.PDF");
    EXPECT_FALSE(claimpdfoutput(dir.filePath("missing"), "x").ok());
}

// Which thread wins is open, so the test asks for two different names, one of them the plain one.
TEST(OutputNames, TwoWorkersNeverClaimTheSameName)
{
    QTemporaryDir dir;
    QString a, b;
    std::thread t1([&] { a = claimpdfoutput(dir.path(), "same").name; });
    std::thread t2([&] { b = claimpdfoutput(dir.path(), "same").name; });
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
    const QString first = folders.claim(out, "scan");
    EXPECT_EQ(first, QDir::cleanPath(out + "/scan") + "/");
    EXPECT_TRUE(QFileInfo(first).isDir());

    // A folder this object did not claim also blocks its name once the plain name is used up,
    // hence scan_2.
    ASSERT_TRUE(QDir(out).mkdir("scan_1")); // left by someone else
    EXPECT_EQ(folders.claim(out, "scan"), QDir::cleanPath(out + "/scan_2") + "/");

    // A folder of an earlier run is reused by the first row of a new run.
    PageFolders nextRun;
    EXPECT_EQ(nextRun.claim(out, "scan"), first);

    QString error;
    // These texts would name the output folder itself, its parent or a deeper path, so they are
    // refused with an error text.
    for (const char *bad : {"", ".", "..", "a/b"}) {
        EXPECT_TRUE(folders.claim(out, QString::fromUtf8(bad), &error).isEmpty()) << bad;
        EXPECT_FALSE(error.isEmpty());
    }
}
