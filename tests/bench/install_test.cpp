// The installed program: `cmake --install` into a fresh prefix, then a run of the installed
// headless runner, which must find its helpers under <prefix>/share/sorrelin.
#include "support/fixtures.h"
#include "support/toolrun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fx = sorrelin::fixtures;

namespace {

struct Ran
{
    int code = -1;
    QString out;
};

Ran runprogram(const QString &program, const QStringList &arguments)
{
    const auto run = sorrelin::checks::runTool(program, arguments, {.mergeChannels = true});
    return {run.exitCode, run.text()};
}

} // namespace

TEST(Installed, TheProgramFindsItsHelpersUnderItsPrefix)
{
    // Outside the build tree, so the program cannot take itself for the build's own.
    QTemporaryDir prefix(QDir::tempPath() + QStringLiteral("/sorrelin-install-test-XXXXXX"));
    ASSERT_TRUE(prefix.isValid());
    for (const QStringList &extra : {QStringList{}, QStringList{"--component", "bench"}}) {
        const Ran installed =
            runprogram(QStringLiteral(SORRELIN_CMAKE),
                       QStringList{"--install", SORRELIN_BUILD_DIR, "--prefix", prefix.path()} + extra);
        ASSERT_EQ(installed.code, 0) << installed.out.toStdString();
    }
    const QString share = prefix.filePath("share/sorrelin");
    EXPECT_TRUE(QFileInfo(prefix.filePath("bin/sorrelin")).isExecutable());
    EXPECT_TRUE(QFileInfo(share + "/qf").isExecutable());
    EXPECT_TRUE(QFileInfo(share + "/Info.plist").isFile());
    EXPECT_TRUE(QFileInfo(share + "/exiftool/exiftool").isSymLink());
    EXPECT_TRUE(QFileInfo(share + "/exiftool/exiftool").isExecutable());

    const QString bench = prefix.filePath("bin/sorrelin-bench");
    const QString in = prefix.filePath("in"), out = prefix.filePath("out"), profile = prefix.filePath("p.wbx");
    QDir().mkpath(in);
    QDir().mkpath(out);
    ASSERT_TRUE(fx::writeTiff(in + "/scan.tif", 2));
    ASSERT_EQ(runprogram(bench, {"--make-profile", profile, "fileformat=PDF", "pdfcompressionlevel=4"}).code, 0);
    const Ran ran = runprogram(bench, {"--no-pauses", "--profile", profile, "--out", out, in});
    ASSERT_EQ(ran.code, 0) << ran.out.toStdString();
    // Without qf the run names the input and says the recompression failed.
    EXPECT_FALSE(ran.out.contains("could not be recompressed")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("errors: none")) << ran.out.toStdString();
    EXPECT_TRUE(QFileInfo(out + "/scan.PDF").size() > 0);
}
