// Runs whose outside tools (qf, perl) or output device fail: the file stays valid, the input
// goes into the error list and the log names the step.
#include "runs_fixture.h"

#include "engine/writestep.h"
#include "pdf/pdfoutputdocument.h"
#include "runs/runstarter.h"
#include "support/fixtures.h"
#include "support/pdfchecks.h"
#include "system/childprocess.h"
#include "system/filesink.h"
#include "system/resources.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// The tests change settings of the whole process: the forced passes, the resources folder and
// PATH. The constructor, destructor and TearDown put them back, so nothing carries over into the
// next test.
class OutsideToolsTest : public ::testing::Test
{
protected:
    // The tools run after every step, as they do where they may change the file.
    OutsideToolsTest() { setpassesforcedfortests(true); }
    ~OutsideToolsTest() override { setpassesforcedfortests(false); }
    void TearDown() override
    {
        // Loops call this by hand between cases and GoogleTest calls it once more at the end, so
        // it must bear being run twice.
        setresourcesfolder(QString());
        // Null means that fakeperl never ran and PATH was not touched.
        if (!savedPath.isNull())
            qputenv("PATH", savedPath);
    }
    // qf is the given shell script ("$1" input, "$2" filter, "$3" output, after the option that
    // asks for its unchanged exit); empty: no qf at all.
    void fakeqf(const QByteArray &script)
    {
        // The folder is kept for the whole test, so an empty script means no qf only as long as no
        // earlier call wrote one. A case without qf has to come first.
        if (!script.isEmpty()) {
            ASSERT_TRUE(
                fx::writeScript(fake.filePath("qf"), "#!/bin/sh\n[ \"$1\" = --unchanged-exit ] && shift\n" + script));
        }
        setresourcesfolder(fake.path());
    }
    // Put in front of PATH, not in its place, so that the scripts still find cp, touch and sleep.
    // Call TearDown before calling this again, or savedPath would take the changed PATH for the
    // real one.
    void fakeperl(const QByteArray &script)
    {
        ASSERT_TRUE(fx::writeScript(bin.filePath("perl"), "#!/bin/sh\n" + script));
        savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()) + ':' + savedPath);
    }
    QStringList outputs(const RunFixture &f) const
    {
        // Hidden entries are included so that a temporary left behind shows up in the comparisons.
        return QDir(f.outPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Two folders because the tools are found in two ways: qf in the resources folder, perl
    // through PATH.
    QTemporaryDir fake, bin;
    QByteArray savedPath;
};

// Stands in for the write call and fails as on a full disk, from the first byte on.
ssize_t fulldisk(int, const void *, size_t)
{
    errno = ENOSPC;
    return -1;
}

} // namespace

TEST_F(OutsideToolsTest, AFailedFinishingStepIsAnErrorAndTheFileStaysValid)
{
    // The order matters: "qf missing" comes first, while the folder is still empty. The garbage
    // case ends with exit code 0, so only a look at the output can find it out. In the perl case
    // qf copies its input and succeeds, which lets the run get as far as perl.
    const struct
    {
        const char *name;
        QByteArray qf, perl; // empty perl: the real one
        const char *logged;
    } cases[] = {
        {"qf missing", "", "", "scan.PDF could not be recompressed: The recompression tool qf is missing"},
        {"qf fails", "echo no >&2\nexit 3\n", "", "scan.PDF could not be recompressed: "},
        {"qf crashes", "kill -SEGV $$\n", "", "scan.PDF could not be recompressed: "},
        {"qf writes garbage", "echo garbage > \"$3\"\n", "",
         "scan.PDF could not be recompressed: qf wrote no readable PDF"},
        {"perl fails", "cp \"$1\" \"$3\"\n", "exit 2\n",
         "The PDF version of scan.PDF could not be set: perl ended with exit code 2\n"},
    };
    for (const auto &c : cases) {
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 2));
        f.add(QStringLiteral("scan.tif"));
        fakeqf(c.qf);
        if (!c.perl.isEmpty())
            fakeperl(c.perl);
        ASSERT_TRUE(f.run()) << c.name;
        // Puts PATH and the resources folder back before the checks, and before the next case
        // calls fakeperl again.
        TearDown();
        const RunState::Snapshot s = f.controller.state().snapshot();
        EXPECT_EQ(s.errorlist, f.inputPath("scan.tif") + u'\n') << c.name;
        EXPECT_TRUE(s.texttoadd.contains(QString::fromUtf8(c.logged))) << c.name << ": " << s.texttoadd.toStdString();
        EXPECT_TRUE(ck::qpdfCheck(f.outPath("scan.PDF"))) << c.name;
        // Both pages are still there: a failed finishing step costs the recompression or the
        // version, not the file written before it.
        EXPECT_EQ(pagecount(f.outPath("scan.PDF")), 2) << c.name;
        EXPECT_EQ(outputs(f), QStringList{"scan.PDF"}) << c.name;
    }
}

TEST_F(OutsideToolsTest, AFailedFinishingStepOfTheMergedFileNamesIt)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("b.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    f.add(QStringLiteral("b.tif"));
    f.options.mergealltosinglepdf = true;
    f.options.singlepdfname = QStringLiteral("m.pdf");
    fakeqf("exit 1\n");
    ASSERT_TRUE(f.run());
    const RunState::Snapshot s = f.controller.state().snapshot();
    // The failed step belongs to the merged file and not to one of its rows, so the list names the
    // output and neither input.
    EXPECT_EQ(s.errorlist, f.outPath("m.pdf") + u'\n');
    EXPECT_TRUE(s.texttoadd.startsWith(QStringLiteral("m.pdf could not be recompressed: ")))
        << s.texttoadd.toStdString();
    EXPECT_EQ(pagecount(f.outPath("m.pdf")), 2);
}

TEST_F(OutsideToolsTest, AStopEndsAHangingQfAtOnceAndTheRowFails)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("b.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    f.add(QStringLiteral("b.tif"));
    f.options.mergealltosinglepdf = false;
    const QString started = fake.filePath("started");
    // The marker file says that qf is running. With exec the shell turns into sleep, so ending the
    // process that was started ends the sleep too, with no child left over.
    fakeqf("touch '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
    RunState *state = &f.controller.state();
    // Waits for the marker so that the stop arrives while qf hangs and not before the run has
    // reached it.
    std::thread stopper([&] {
        while (!QFileInfo::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state->requeststop();
    });
    QElapsedTimer clock;
    clock.start();
    const bool ended = f.run();
    // Joined before the assertion can leave the test: destroying a std::thread that is still
    // joinable ends the whole program.
    stopper.join();
    ASSERT_TRUE(ended);
    // Far below the 600 seconds qf would sleep, so the run can't have passed by waiting for it.
    EXPECT_LT(clock.elapsed(), 15000) << "qf's own time limit is far longer";
    const RunState::Snapshot s = f.controller.state().snapshot();
    EXPECT_TRUE(s.errorlist.contains(f.inputPath("a.tif"))) << s.errorlist.toStdString();
    EXPECT_TRUE(s.texttoadd.contains(QStringLiteral("qf was stopped"))) << s.texttoadd.toStdString();
    // What was written stays whole; nothing half-written is left.
    for (const QString &name : outputs(f)) {
        EXPECT_TRUE(name.endsWith(QStringLiteral(".PDF"))) << name.toStdString();
        EXPECT_TRUE(ck::qpdfCheck(f.outPath(name))) << name.toStdString();
    }
}

TEST_F(OutsideToolsTest, AHelperThatRanOutOfTimeIsNotCalledAgainInTheRun)
{
    // In the perl case qf answers at once with exit code 5, so that the run gets to the perl that
    // hangs.
    const struct
    {
        const char *helper;
        QByteArray qf, perl; // each records its call; the one that hangs does not answer
    } cases[] = {
        {"qf", "exec sleep 600\n", "exit 0\n"}, {"perl", "exit 5\n", "exec sleep 600\n"}, // qf: nothing to change
    };
    for (const auto &c : cases) {
        RunFixture f;
        // Three pages in two rows, all on the first worker: the second's one row is gone.
        ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 2));
        ASSERT_TRUE(fx::writeTiff(f.inputPath("b.tif"), 1));
        ASSERT_TRUE(fx::writeTiff(f.inputPath("gone.tif"), 1));
        for (const char *name : {"a.tif", "b.tif", "gone.tif"})
            f.add(QString::fromLatin1(name));
        // Removed after it was added, so the row stays in the list and takes its place in the
        // sharing out of rows.
        ASSERT_TRUE(QFile::remove(f.inputPath("gone.tif")));
        const QString calls = fake.filePath(QStringLiteral("%1 calls").arg(c.helper));
        // The helper under test records each call first.
        const auto recorded = [&](const char *helper, const QByteArray &body) {
            return (qstrcmp(helper, c.helper) == 0 ? "echo called >> '" + QFile::encodeName(calls) + "'\n"
                                                   : QByteArray()) +
                   body;
        };
        fakeqf(recorded("qf", c.qf));
        fakeperl(recorded("perl", c.perl));
        // Caps the wait at 3 seconds instead of the helper's own limit. It holds for the whole
        // process, so it is lifted right after the run, before an assertion can leave the test.
        capchildtimelimitsfortests(3000);
        const bool ended = f.run();
        capchildtimelimitsfortests(0);
        TearDown();
        ASSERT_TRUE(ended) << c.helper;

        // Two files needed the helper and one call was made: the second file fails without trying
        // it again.
        EXPECT_EQ(fx::fileBytes(calls).count("called"), 1) << c.helper << " is called once only";
        const RunState::Snapshot s = f.controller.state().snapshot();
        for (const char *name : {"a.tif", "b.tif"})
            EXPECT_TRUE(s.errorlist.contains(f.inputPath(name))) << c.helper << " " << name;
        const QString line =
            QString::fromLatin1(c.helper) + " did not answer in time; the files that need it are listed as failed";
        const QStringList naming = s.texttoadd.split(u'\n').filter(QString::fromLatin1(c.helper));
        // Every log line that mentions the helper is collected, so this also rules out a second
        // message for the second file.
        EXPECT_EQ(naming, QStringList{line}) << c.helper << ": " << s.texttoadd.toStdString();
        // What was written stays whole.
        EXPECT_EQ(pagecount(f.outPath("a.PDF")), 2) << c.helper;
        EXPECT_EQ(pagecount(f.outPath("b.PDF")), 1) << c.helper;

        // The next run calls it again.
        fakeqf(recorded("qf", "exit 5\n"));
        fakeperl(recorded("perl", "exit 0\n"));
        ASSERT_TRUE(f.run()) << c.helper;
        TearDown();
        // The record file was not cleared, so the first run's call still counts and any new call
        // makes it more than 1.
        EXPECT_GT(fx::fileBytes(calls).count("called"), 1) << c.helper;
        EXPECT_EQ(f.controller.state().snapshot().texttoadd.count(line), 1)
            << c.helper << ": the first run's line only";
        EXPECT_FALSE(f.controller.state().snapshot().errorlist.contains(f.inputPath("a.tif"))) << c.helper;
    }
}

TEST_F(OutsideToolsTest, ExitDuringAHangingQfDoesNotWaitForIt)
{
    // The window's Exit: a stop request, then it waits for the workers, without ticking.
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    const QString started = fake.filePath("started");
    fakeqf("touch '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
    // Started directly and not through f.run(), so that this thread is free to wait for the marker
    // and then act as the window would.
    ASSERT_EQ(processall(f.controller, f.options, f.list), StartResult::Started);
    while (!QFileInfo::exists(started))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QElapsedTimer clock;
    clock.start();
    f.controller.state().requeststop();
    f.controller.waitforworkers();
    // Neither the 600 seconds of sleep nor a tick of the run may be needed for the workers to end.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(ck::qpdfCheck(f.outPath("a.PDF")));
}

TEST_F(OutsideToolsTest, AFullDiskFailsTheRowAndLeavesNothingBehind)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 2));
    f.add(QStringLiteral("scan.tif"));
    // Set after the input was written and taken back before the assertion: the replacement holds
    // for the whole process and would make later writes fail too.
    FileSink::setwritecallfortests(fulldisk);
    const bool ended = f.run();
    FileSink::setwritecallfortests(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_EQ(f.controller.state().snapshot().errorlist, f.inputPath("scan.tif") + u'\n');
    EXPECT_EQ(outputs(f), QStringList()) << "neither the claimed name nor a temporary file";
}
