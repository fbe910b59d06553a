/*
 * Covers how a candidate file becomes a row in the input list or is turned away. The suffix is
 * judged first, then the names are checked for valid UTF-8, and the file's content settles the
 * page count, the range and the tiled tag. The outcome tells the caller what happened, while
 * messages for the user go on top of a status text. The fixture keeps one list and one status text
 * per test, so repeated additions build on each other.
 */
#include "inputlist/examine.h"
#include "inputlist/statustext.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

TEST(InputKind, AcceptsOnlyTheKnownSuffixesInAnyCase)
{
    // Only the text after the last dot decides, so "a.tif.pdf" is a PDF. The dot is required but a
    // name before it is not: ".pdf" is accepted and "pdf" refused. A trailing space belongs to the
    // suffix and makes it unknown.
    const struct
    {
        const char *name;
        InputKind kind;
    } cases[] = {
        {"scan.TIFF", InputKind::Tiff}, {"scan.tif", InputKind::Tiff}, {"scan.Tif", InputKind::Tiff},
        {"doc.PDF", InputKind::Pdf},    {".pdf", InputKind::Pdf},      {"a.tif.pdf", InputKind::Pdf},
        {"p.jpg", InputKind::Image},    {"p.JPEG", InputKind::Image},  {"p.jfif", InputKind::Image},
        {"p.Png", InputKind::Image},    {"p.jpe", InputKind::Refused}, {"p.gif", InputKind::Refused},
        {"p.bmp", InputKind::Refused},  {"pdf", InputKind::Refused},   {"scan.tif ", InputKind::Refused},
        {"", InputKind::Refused},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inputkind(QString::fromUtf8(c.name)), c.kind) << c.name;
}

class ExamineTest : public testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // The folder is passed without a trailing slash; rows store it with one, which lets folder and
    // name be joined directly.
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
    // A tiled TIFF counts as one page however many images it holds: this one has five, yet its row
    // says 1 and carries the tag "tiled~yes".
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
    // No such file was written, and the outcome is still a refusal by name: the suffix is judged
    // before the disk is touched.
    EXPECT_EQ(add("photo.jpe"), Examination::RefusedByName);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(status.isEmpty());
}

TEST_F(ExamineTest, LockedPdfIsRefusedWithItsLineOnTopAndTheNextCandidateStillComes)
{
    ASSERT_TRUE(fx::writePdf(path("report.pdf"), {.pages = 2, .userPassword = "secret"}));
    ASSERT_TRUE(fx::writePdf(path("next.pdf"), {.pages = 2}));
    status = QStringLiteral("older line\n");

    // The user password is needed to open the document, so its pages cannot be counted. It gets a
    // line but no row, and the call leaves the list ready for the next file.
    EXPECT_EQ(add("report.pdf"), Examination::Locked);
    EXPECT_EQ(add("next.pdf"), Examination::Added);
    EXPECT_EQ(status, QStringLiteral("report.pdf is a Password Locked PDF Document\nolder line\n"));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.row(0).name, QStringLiteral("next.pdf"));
}

TEST_F(ExamineTest, NamesThatAreNotUtf8AreRefusedWithAClearLine)
{
    // Real files whose names hold a Latin-1 byte, found as the add-folder command finds them.
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_TRUE(fx::writeTiff(path("scan.tif"), 1));
    // A lone 0xE9 byte before a dot is not valid UTF-8. The files are written under plain names
    // and then renamed with system calls on raw bytes, because a QString cannot carry such a byte
    // through to the file system.
    ASSERT_EQ(::rename((folder + "/scan.tif").constData(), (folder + "/caf\xe9.tif").constData()), 0);
    ASSERT_TRUE(fx::writePdf(path("doc.pdf"), {.pages = 1}));
    ASSERT_EQ(::mkdir((folder + "/d\xfcr").constData(), 0700), 0);
    ASSERT_EQ(::rename((folder + "/doc.pdf").constData(), (folder + "/d\xfcr/doc.pdf").constData()), 0);
    // If open fails it returns -1, and close then fails as well, so this one check covers both
    // calls.
    ASSERT_EQ(::close(::open((folder + "/notes\xe9.txt").constData(), O_CREAT | O_WRONLY, 0600)), 0);

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << "Qt's listing leaves them out";
    // Files and folders are both reported, each bad byte shown as U+FFFD. The valid names in the
    // folder are left out.
    const QStringList names = notutf8names(dir.path());
    EXPECT_EQ(names, (QStringList{"caf\uFFFD.tif", "d\uFFFDr", "notes\uFFFD.txt"}));
    for (const Adder adder : {Adder::AddFiles, Adder::AddFolder, Adder::Drop}) {
        // The status text is shared by all passes, so it is emptied to let each way of adding be
        // compared with the same two lines.
        status.clear();
        for (const QString &name : names)
            EXPECT_EQ(add(name, adder), name.endsWith(u".tif") ? Examination::NotUtf8 : Examination::RefusedByName);
        // Here the file's own name is fine and only its folder's is not, which gives the same
        // outcome with a different message. It is added last, so its line is on top. The folder
        // and the text file tried before it fail on their suffix and leave no line.
        EXPECT_EQ(examinecandidate("doc.pdf", dir.filePath(names[1]), adder, list, status), Examination::NotUtf8);
        EXPECT_EQ(status, QStringLiteral("doc.pdf cannot be added: the name of its folder is not valid UTF-8;"
                                         " rename the folder and add it again\n"
                                         "caf\uFFFD.tif cannot be added: its name is not valid UTF-8;"
                                         " rename the file and add it again\n"));
    }
    EXPECT_EQ(list.count(), 0);

    // A name that really holds the replacement character is a name like any other.
    ASSERT_TRUE(fx::writeTiff(path("odd\uFFFD.tif"), 1));
    // U+FFFD in the text is therefore not proof of a bad name; the check has to see whether a file
    // of exactly that name exists on disk.
    EXPECT_EQ(add("odd\uFFFD.tif"), Examination::Added);

    // QTemporaryDir cannot remove what it cannot name.
    for (const char *raw : {"/caf\xe9.tif", "/d\xfcr/doc.pdf", "/notes\xe9.txt"})
        ::unlink((folder + raw).constData());
    ::rmdir((folder + "/d\xfcr").constData());
}

TEST_F(ExamineTest, OwnerPasswordOnlyPdfIsNotLocked)
{
    // An owner password limits what may be done with a document but does not stop it from being
    // opened, so the pages can be counted.
    ASSERT_TRUE(fx::writePdf(path("restricted.pdf"), {.pages = 2, .ownerPassword = "owner"}));
    EXPECT_EQ(add("restricted.pdf"), Examination::Added);
    EXPECT_EQ(list.row(0).pageCount, QStringLiteral("2"));
}

TEST_F(ExamineTest, TiffWithoutImagesIsSkippedOnlyByTheAddFilesCommand)
{
    ASSERT_TRUE(fx::writeBytes(path("empty.tif"), ""));
    EXPECT_EQ(add("empty.tif", Adder::AddFiles), Examination::Skipped);
    EXPECT_EQ(list.count(), 0);

    // These two ways of adding keep the file as a row with no pages. Its range then reads "1-0",
    // an end below the start, which code that reads ranges must take as empty.
    for (Adder adder : {Adder::AddFolder, Adder::Drop})
        EXPECT_EQ(add("empty.tif", adder), Examination::Added);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.row(1).pageCount, QStringLiteral("0"));
    EXPECT_EQ(list.row(1).range, QStringLiteral("1-0"));
    EXPECT_EQ(list.row(1).tag, QStringLiteral("tiled~no"));
}

TEST_F(ExamineTest, UnreadablePdfBecomesARowWithoutPages)
{
    // Unlike a locked PDF, one that cannot be parsed is still listed, with zero pages.
    ASSERT_TRUE(fx::writeBytes(path(".pdf"), "plain text, named like a PDF"));
    EXPECT_EQ(add(".pdf"), Examination::Added);
    EXPECT_EQ(list.row(0).pageCount, QStringLiteral("0"));
    EXPECT_EQ(list.row(0).range, QStringLiteral("1-0"));
}

TEST_F(ExamineTest, SameFileTwiceGivesTwoIdenticalRows)
{
    ASSERT_TRUE(fx::writeTiff(path("twice.tif"), 2));
    // Duplicates are allowed, so code that uses the list cannot take a path as the key of a row.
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
