/*
 * Runs the built bench program as a child process on small folders and judges it by exit code,
 * merged output and written files. Most tests first have the bench write a profile, then pass that
 * profile to a second run. The codes seen here are 0 for all inputs converted, 3 for a run that
 * ended with some inputs left out, 1 for a run refused before it starts and 2 for wrong usage. One
 * test starts the bench in a mount namespace of its own, to give it a folder that even root cannot
 * write.
 */
#include "pdf/pdfdocument.h"
#include "support/fixtures.h"
#include "support/notregular.h"
#include "support/toolrun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

struct Ran
{
    // Exit codes are never negative, so -1 cannot be mistaken for an answer of the bench.
    int code = -1;
    // Standard output and standard error in one text, so messages are found whichever stream they
    // went to.
    QString out;
};

Ran runbench(const QStringList &arguments)
{
    const auto run =
        checks::runTool(QStringLiteral(SORRELIN_BENCH), arguments, {.mergeChannels = true, .timeLimitMs = 120000});
    return {run.exitCode, run.text()};
}

// The exit code of a child that found no way to mount in a namespace of its own.
constexpr int kNoMountNamespace = 97;

// Runs in the child between fork and exec, so it keeps to plain system calls and allocates
// nothing.
bool writeprocfile(const char *path, const char *text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const ssize_t length = ssize_t(std::strlen(text));
    // The kernel takes an id map in a single write, so a short write counts as failure and is not
    // continued.
    const bool ok = ::write(fd, text, size_t(length)) == length;
    ::close(fd);
    return ok;
}

// The bench with `folder` a read-only tmpfs: mounted in a mount namespace of the bench's own
// (as root of a user namespace where the test may not mount), so not even root can write it
// and the test's own mounts stay as they are.
Ran runbenchonreadonly(const QString &folder, const QStringList &arguments)
{
    QProcess bench;
    bench.setProgram(QStringLiteral(SORRELIN_BENCH));
    bench.setArguments(arguments);
    bench.setProcessChannelMode(QProcess::MergedChannels);
    // The path and both maps are made ready in the parent, so the child need not allocate memory
    // for them.
    const QByteArray target = QFile::encodeName(folder);
    char uidmap[64], gidmap[64];
    // Maps root inside the namespace to the test's own user: for user 1000 the line is "0 1000 1",
    // one id from 0 on. The id is read before the unshare, since a new user namespace without a
    // map no longer shows it.
    std::snprintf(uidmap, sizeof uidmap, "0 %u 1", unsigned(::geteuid()));
    std::snprintf(gidmap, sizeof gidmap, "0 %u 1", unsigned(::getegid()));
    bench.setChildProcessModifier([&] {
        // Tries the mount namespace alone first, which needs privileges, and falls back to one
        // inside a new user namespace. There setgroups must be denied before gid_map is written,
        // or the kernel refuses the map to an unprivileged process.
        if (::unshare(CLONE_NEWNS) != 0 &&
            (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeprocfile("/proc/self/setgroups", "deny") ||
             !writeprocfile("/proc/self/uid_map", uidmap) || !writeprocfile("/proc/self/gid_map", gidmap)))
            ::_exit(kNoMountNamespace);
        // Private first: nothing mounted here may reach the test's namespace.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", target.constData(), "tmpfs", MS_RDONLY, nullptr) != 0)
            ::_exit(kNoMountNamespace);
    });
    bench.start();
    // Also false when the bench could not be started. The second wait collects the killed child,
    // and the empty result carries code -1.
    if (!bench.waitForFinished(120000)) {
        bench.kill();
        bench.waitForFinished();
        return {};
    }
    // After a crash exitCode() means nothing, so -1 is returned in its place.
    return {bench.exitStatus() == QProcess::NormalExit ? bench.exitCode() : -1, QString::fromUtf8(bench.readAll())};
}

} // namespace

TEST(BenchRunner, ConvertsAFolderAndListsTheFileItCouldNotRead)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out"), profile = dir.filePath("p.wbx");
    QDir().mkpath(in);
    ASSERT_TRUE(fx::writeTiff(in + "/scan.tif", 2));
    // Starts with the bytes of a JPEG file but holds no picture, so the name and the first bytes
    // look right and reading fails.
    ASSERT_TRUE(fx::writeBytes(in + "/broken.jpg", "\xff\xd8\xff\xdb not a picture"));
    // The first line is the user password, the second the owner password.
    ASSERT_TRUE(fx::writeBytes(dir.filePath("pw"), "user secret\nowner secret\n"));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF", "allowprint=true"}).code, 0);

    const Ran ran =
        runbench({"--no-pauses", "--profile", profile, "--passwords", dir.filePath("pw"), "--out", out, in});
    // Code 3 and not 1: scan.tif was converted although broken.jpg was not.
    ASSERT_EQ(ran.code, 3) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.startsWith("All Done\nThese TIFFs could not be processed")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("errors: " + in + "/broken.jpg")) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("sorrelin-bench: the run ended, but 1 input could not be converted\n"))
        << ran.out.toStdString();
    // Both passwords contain this word, so one test shows that neither is echoed.
    EXPECT_FALSE(ran.out.contains("secret"));

    // Without a password the file must report Locked; that it then opens with the owner password
    // shows the second line of the password file was used.
    EXPECT_EQ(PdfDocument::open(out + "/scan.PDF").kind(), FailureKind::Locked);
    const auto opened = PdfDocument::open(out + "/scan.PDF", "owner secret");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value()->pageCount(), 2);
}

TEST(BenchRunner, NamesAFifoItCannotAddAndConvertsTheRest)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in"), out = dir.filePath("out"), profile = dir.filePath("p.wbx");
    QDir().mkpath(in);
    ASSERT_TRUE(fx::writeTiff(in + "/scan.tif", 1));
    // The name ends in .pdf, so only the file type gives it away. Opening a FIFO for reading
    // normally blocks until a writer comes, which would hang the run.
    ASSERT_TRUE(fx::makenotregular(in + "/a.pdf", fx::NotRegular::Fifo));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF"}).code, 0);
    // Set up just before the run it watches; waited() then tells whether the bench got stuck on
    // the FIFO.
    const fx::FifoGuard guard(in + "/a.pdf");
    const Ran ran = runbench({"--no-pauses", "--profile", profile, "--out", out, in});
    EXPECT_FALSE(guard.waited()) << "the bench waited for a writer";
    EXPECT_EQ(ran.code, 3) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.contains("examination:\na.pdf cannot be added: it is not a regular file\n"))
        << ran.out.toStdString();
    // The FIFO never became a row, so the error list stays empty; it still counts as an input left
    // out, hence code 3.
    EXPECT_TRUE(ran.out.contains("errors: none\nrows: 1\n")) << ran.out.toStdString();
    const auto written = PdfDocument::open(out + "/scan.PDF");
    ASSERT_TRUE(written.ok());
    EXPECT_EQ(written.value()->pageCount(), 1);
}

TEST(BenchRunner, ExitCodeSaysWhetherEveryInputWasConverted)
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("p.wbx");
    ASSERT_TRUE(fx::writeTiff(dir.filePath("good.tif"), 1));
    ASSERT_TRUE(fx::writePdf(dir.filePath("locked.pdf"), {.pages = 1, .userPassword = "u", .ownerPassword = "o"}));
    ASSERT_TRUE(fx::writeBytes(dir.filePath("notes.txt"), "text"));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF"}).code, 0);

    // Code 3 needs at least one converted input. With nothing to convert the run is refused with
    // 1, so locked.pdf alone gives 1, but beside good.tif it is one of the two inputs counted as
    // not converted.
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
        // Each case writes to its own folder, numbered from 1 in table order. The file checks
        // after the loop rely on this: 1 and 3 are the first and third rows, so moving rows means
        // changing those numbers.
        QStringList arguments{"--no-pauses", "--profile", profile, "--out", dir.filePath(QString::number(++run))};
        for (const QString &input : c.inputs)
            arguments << dir.filePath(input);
        const Ran ran = runbench(arguments);
        EXPECT_EQ(ran.code, c.code) << ran.out.toStdString();
        // An empty text means that no line with the program's prefix may appear at all.
        if (*c.says)
            EXPECT_TRUE(ran.out.contains(QStringLiteral("sorrelin-bench: ") + c.says)) << ran.out.toStdString();
        else
            EXPECT_FALSE(ran.out.contains("sorrelin-bench:")) << ran.out.toStdString();
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("1/good.PDF")));
    EXPECT_TRUE(QFile::exists(dir.filePath("3/good.PDF"))) << "the good input is converted all the same";
}

TEST(BenchRunner, RefusesWhatWouldFailEveryInputAsStartDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeTiff(dir.filePath("good.tif"), 1));
    // A regular file where a folder is needed: file/out cannot be created below it, not even by
    // root.
    ASSERT_TRUE(fx::writeBytes(dir.filePath("file"), "x"));
    // In each row the input is good and the settings or the folder are at fault, so the refusal
    // cannot come from the input. The name .pdf in the last row has nothing before its extension
    // and counts as no name.
    const struct
    {
        const char *what;
        QStringList settings;
        QString out;
        QString says;
    } cases[] = {
        {"an output folder under a file",
         {"fileformat=PDF"},
         dir.filePath("file/out"),
         "The Save In folder " + dir.filePath("file/out") + " does not exist"},
        {"page-sized JPG files without a resolution",
         {"fileformat=JPG", "resizeby=Page Size", "dotsperinch=0"},
         dir.filePath("jpg"),
         "The Dots Per Inch \"0\" is not a positive whole number, which JPG and PNG pages sized by \"Page Size\" "
         "need"},
        {"a merged file named .pdf",
         {"fileformat=PDF", "mergealltosinglepdf=true", "singlepdfname=.pdf"},
         dir.filePath("merged"),
         "Please Enter the Combined Filename before proceeding"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString profile = dir.filePath("p.wbx");
        ASSERT_EQ(runbench(QStringList{"--make-profile", profile} + c.settings).code, 0);
        const Ran ran = runbench({"--no-pauses", "--profile", profile, "--out", c.out, dir.filePath("good.tif")});
        EXPECT_EQ(ran.code, 1) << ran.out.toStdString();
        EXPECT_TRUE(ran.out.startsWith("sorrelin-bench: " + c.says + "\n")) << ran.out.toStdString();
        // QDir also calls a folder empty when it does not exist, so this holds whether or not the
        // bench created it.
        EXPECT_TRUE(QDir(c.out).isEmpty()) << "nothing was written";
    }
}

TEST(BenchRunner, RefusesAReadOnlySaveInFolderEvenAsRoot)
{
    QTemporaryDir dir;
    const QString readonly = dir.filePath("readonly"), profile = dir.filePath("p.wbx");
    ASSERT_TRUE(QDir().mkpath(readonly));
    ASSERT_TRUE(fx::writeTiff(dir.filePath("good.tif"), 1));
    ASSERT_EQ(runbench({"--make-profile", profile, "fileformat=PDF"}).code, 0);

    // The profile and the input lie beside the read-only folder, not in it, because the mount
    // hides whatever the folder held.
    const Ran ran = runbenchonreadonly(
        readonly, {"--no-pauses", "--profile", profile, "--out", readonly, dir.filePath("good.tif")});
    // Tells a machine that does not allow the mount from a wrong answer of the bench, whose own
    // codes here are 0 to 3.
    ASSERT_NE(ran.code, kNoMountNamespace) << "the test needs a mount namespace: run it as root, or where user "
                                              "namespaces are allowed";
    EXPECT_EQ(ran.code, 1) << ran.out.toStdString();
    EXPECT_TRUE(ran.out.startsWith("sorrelin-bench: The Save In folder " + readonly +
                                   " cannot be written: Read-only file system\n"))
        << ran.out.toStdString();
}

TEST(BenchRunner, UsageErrors)
{
    QTemporaryDir dir;
    // In turn: no arguments, an option without its value, an unknown option, a profile that does
    // not exist, and a file format that --make-profile does not accept. All give 2, apart from the
    // 1 of a refused run.
    for (const QStringList &arguments :
         {QStringList{}, QStringList{"--profile"}, QStringList{"--bogus"},
          QStringList{"--profile", dir.filePath("missing.wbx"), "--out", dir.path(), dir.path()},
          QStringList{"--make-profile", dir.filePath("p.wbx"), "fileformat=TIFF"}})
        EXPECT_EQ(runbench(arguments).code, 2) << arguments.join(' ').toStdString();
}
