#include "platform/pdfdocument.h"
#include "support/fixtures.h"
#include "support/notregular.h"
#include "support/toolrun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

struct Ran
{
    int code = -1;
    QString out;
};

Ran runbench(const QStringList &arguments)
{
    const auto run =
        checks::runTool(QStringLiteral(SORRELIN_BENCH), arguments, {.mergeChannels = true, .timeLimitMs = 120000});
    return {run.exitCode, run.text()};
}

} // namespace

TEST(BenchRunner, ConvertsAFolderAndListsTheFileItCouldNotRead)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out"), profile = dir.filePath("p.wbx");
    QDir().mkpath(in);
    ASSERT_TRUE(fx::writeTiff(in + "/scan.tif", 2));
    ASSERT_TRUE(fx::writeBytes(in + "/broken.jpg", "\xff\xd8\xff\xdb not a picture"));
    ASSERT_TRUE(fx::writeBytes(dir.filePath("pw"), "user secret\nowner secret\n"));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF", "allowprint=true"}).code, 0);

    const Ran ran =
        runbench({"--no-pauses", "--profile", profile, "--passwords", dir.filePath("pw"), "--out", out, in});
    ASSERT_EQ(ran.code, 3) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.startsWith("All Done\nThese TIFFs could not be processed")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("errors: " + in + "/broken.jpg")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("sorrelin-bench: the run ended, but 1 input could not be converted\n"))
        << ran.out.toStdString();
    EXPECT_FALSE(ran.out.contains("secret"));

    EXPECT_TRUE(PdfDocument::open(out + "/scan.PDF").locked());
    const auto opened = PdfDocument::open(out + "/scan.PDF", "owner secret");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.document->pageCount(), 2);
}

TEST(BenchRunner, NamesAFifoItCannotAddAndConvertsTheRest)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out"), profile = dir.filePath("p.wbx");
    QDir().mkpath(in);
    ASSERT_TRUE(fx::writeTiff(in + "/scan.tif", 1));
    ASSERT_TRUE(fx::makenotregular(in + "/a.pdf", fx::NotRegular::Fifo));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF"}).code, 0);
    const fx::FifoGuard guard(in + "/a.pdf");
    const Ran ran = runbench({"--no-pauses", "--profile", profile, "--out", out, in});
    EXPECT_FALSE(guard.waited()) << "the bench waited for a writer";
    EXPECT_EQ(ran.code, 3) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("examination:\na.pdf cannot be added: it is not a regular file\n"))
        << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("errors: none\nrows: 1\n")) << ran.out.toStdString();
    const auto written = PdfDocument::open(out + "/scan.PDF");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.document->pageCount(), 1);
}

TEST(BenchRunner, ExitCodeSaysWhetherEveryInputWasConverted)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("p.wbx");
    ASSERT_TRUE(fx::writeTiff(dir.filePath("good.tif"), 1));
    ASSERT_TRUE(fx::writePdf(dir.filePath("locked.pdf"), {.pages = 1, .userPassword = "u", .ownerPassword = "o"}));
    ASSERT_TRUE(fx::writeBytes(dir.filePath("notes.txt"), "text"));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF"}).code, 0);

    const struct
    {
        QStringList inputs;
        int code;
        const char *says; // on stderr, or "" for nothing of the kind
    } cases[] = {
        {{"good.tif"}, 0, ""},
        {{"good.tif", "missing.pdf"}, 3, "the run ended, but 1 input could not be converted"},
        {{"locked.pdf", "good.tif", "missing.pdf"}, 3, "the run ended, but 2 inputs could not be converted"},
        {{"notes.txt"}, 1, "There is Nothing to Process"},
        {{"locked.pdf"}, 1, "There is Nothing to Process\nlocked.pdf is a Password Locked PDF Document"},
    };
    int run = 0;
    for (const auto &c : cases) {
        QStringList arguments{"--no-pauses", "--profile", profile, "--out", dir.filePath(QString::number(++run))};
        for (const QString &input : c.inputs)
            arguments << dir.filePath(input);
        const Ran ran = runbench(arguments);
        EXPECT_EQ(ran.code, c.code) << ran.out.toStdString();
        if (*c.says)
            EXPECT_TRUE(ran.out.contains(QStringLiteral("sorrelin-bench: ") + c.says)) << ran.out.toStdString();
        else
            EXPECT_FALSE(ran.out.contains("sorrelin-bench:")) << ran.out.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("1/good.PDF")));
    EXPECT_TRUE(QFile::exists(dir.filePath("3/good.PDF"))) << "the good input is converted all the same";
}

TEST(BenchRunner, UsageErrors)
{
    QTemporaryDir dir;
    for (const QStringList &arguments :
         {QStringList{}, QStringList{"--profile"}, QStringList{"--bogus"},
          QStringList{"--profile", dir.filePath("missing.wbx"), "--out", dir.path(), dir.path()},
          QStringList{"--make-profile", dir.filePath("p.wbx"), "fileformat=TIFF"}})
        EXPECT_EQ(runbench(arguments).code, 2) << arguments.join(' ').toStdString();
}
