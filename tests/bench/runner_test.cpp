#include "platform/pdfdocument.h"
#include "support/fixtures.h"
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
    const auto run = checks::runTool(QStringLiteral(SORRELIN_BENCH), arguments, {.mergeChannels = true, .timeLimitMs = 120000});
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

    const Ran ran = runbench({"--no-pauses", "--profile", profile, "--passwords", dir.filePath("pw"), "--out", out, in});
    ASSERT_EQ(ran.code, 0) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.startsWith("All Done\nThese TIFFs could not be processed")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("errors: " + in + "/broken.jpg")) << ran.out.toStdString();
    EXPECT_FALSE(ran.out.contains("secret"));

    EXPECT_TRUE(PdfDocument::open(out + "/scan.PDF").locked());
    const auto opened = PdfDocument::open(out + "/scan.PDF", "owner secret");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.document->pageCount(), 2);
}

TEST(BenchRunner, UsageErrors)
{
    QTemporaryDir dir;
    for (const QStringList &arguments : {QStringList{}, QStringList{"--profile"}, QStringList{"--bogus"},
                                         QStringList{"--profile", dir.filePath("missing.wbx"), "--out",
                                                     dir.path(), dir.path()},
                                         QStringList{"--make-profile", dir.filePath("p.wbx"), "fileformat=TIFF"}})
        EXPECT_EQ(runbench(arguments).code, 2) << arguments.join(' ').toStdString();
}
