// The system helpers the finishing tools stand on: private temporary files, child processes
// and the resources folder.
#include "support/files.h"
#include "support/toolrun.h"
#include "system/childprocess.h"
#include "system/resources.h"
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <mutex>
#include <thread>
#include <vector>

using namespace sorrelin;

TEST(TempFiles, PrivateFolderAndFilesAreTheOwnersAlone)
{
    const QString folder = privatetempfolder();
    ASSERT_FALSE(folder.isEmpty());
    // The mask takes the owner, group and other bits and leaves out Qt's separate "user" bits,
    // which describe the current user's access and would repeat the owner's. Any right for group
    // or others makes the comparison fail.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Later calls return the folder made by the first one, so all temporary files of a process
    // share one folder.
    EXPECT_EQ(privatetempfolder(), folder);

    QString path;
    {
        TempFile file(QStringLiteral(".pdf"));
        ASSERT_TRUE(file.ok()) << file.error().toStdString();
        path = file.path();
        EXPECT_TRUE(path.startsWith(folder + '/'));
        EXPECT_TRUE(path.endsWith(".pdf"));
        EXPECT_EQ(QFileInfo(path).permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // The path was copied out because the TempFile is destroyed by now, and its file must have
    // gone with it.
    EXPECT_FALSE(QFileInfo::exists(path));
}

namespace {

// What a process that was killed leaves: its folder "sorrelin-<its pid>-<random>" with a file.
QString killedprocessfolder(const QString &temp)
{
    // With -c, the argument after the script becomes $0, which passes the folder without quoting
    // it into the script; $$ is the shell's own process id. The name is printed before the shell
    // kills itself with a signal it cannot catch, so nothing cleans up. The exit code is of no use
    // here and is not looked at.
    return checks::runTool(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"),
                            QStringLiteral("d=\"$0/sorrelin-$$-Ab12Cd\"; mkdir -m 700 \"$d\"; "
                                           "echo page > \"$d/pictures\"; echo \"$d\"; kill -9 $$"),
                            temp})
        .text()
        .trimmed();
}

} // namespace

TEST(TempFiles, FoldersOfEndedProcessesAreRemovedAtStart)
{
    QTemporaryDir temp;
    const QByteArray savedTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString killed = killedprocessfolder(temp.path());
    ASSERT_TRUE(QFileInfo(killed + "/pictures").isFile()) << killed.toStdString();
    // Each name misses one condition for removal: the known prefix followed by the number of a
    // process that no longer exists. Process 1 runs as long as the system does.
    const QStringList stay{
        tempfolderprefix() + "mine",  // this process's own
        "sorrelin-1-running",         // a process that is running
        "sorrelin-XyZ123",            // no process id: not known to be ours
        "sorrelinish-99999999-other", // not ours at all
    };
    for (const QString &name : stay)
        ASSERT_TRUE(QDir(temp.path()).mkdir(name));
    QTemporaryDir elsewhere;
    // The link gets the name of a stale folder, for example sorrelin-4321-link beside
    // sorrelin-4321-Ab12Cd. By its name it would qualify, and only its being a link sets it apart.
    ASSERT_TRUE(QFile::link(elsewhere.path(),
                            QFileInfo(killed).fileName().replace("Ab12Cd", "link").prepend(temp.path() + '/')));

    // Only the killed shell's folder counts; the link and the names in `stay` do not.
    EXPECT_EQ(removestaletempfolders(), 1);
    qputenv("TMPDIR", savedTmp);
    EXPECT_FALSE(QFileInfo::exists(killed));
    for (const QString &name : stay)
        EXPECT_TRUE(QFileInfo(temp.filePath(name)).isDir()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(elsewhere.path()).isDir()) << "a link is not followed";
    EXPECT_TRUE(QFileInfo(privatetempfolder()).fileName().startsWith(tempfolderprefix()));
}

TEST(TempFiles, TemporariesOfEndedProcessesGoAndNothingElse)
{
    QTemporaryDir dir;
    const qint64 ended = fixtures::endedprocessid();
    ASSERT_GT(ended, 0);
    const QString hex = QStringLiteral("0123456789abcdef");
    // Fills the process id and then the 16 hex digits into a form: for process 4321,
    // ".out.PDF.%1-%2.tmp" becomes ".out.PDF.4321-0123456789abcdef.tmp".
    const auto name = [&](const char *form, qint64 pid) { return QString::fromUtf8(form).arg(pid).arg(hex); };
    const QString stale = name(".out.PDF.%1-%2.tmp", ended);
    // Apart from the first, which belongs to a running process, these carry the ended process's id
    // and differ from the stale name in a single part of the pattern. A looser match would delete
    // one of them.
    const QStringList stay{
        name(".out.PDF.%1-%2.tmp", ::getpid()), // a write of a running process
        name("out.PDF.%1-%2.tmp", ended),       // not hidden: not ours
        name(".out.PDF.%1-%2.tmp.part", ended),
        name(".out.PDF.%1-%2x.tmp", ended),
        QStringLiteral(".out.PDF.%1-Xy12Zq.tmp").arg(ended),
        name(".%1-%2.tmp", ended), // no target name
    };
    for (const QString &file : stay + QStringList{stale})
        ASSERT_TRUE(fixtures::writeBytes(dir.filePath(file), "half")) << file.toStdString();
    // A link of the right name is never followed nor removed, nor a folder of that name.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(fixtures::writeBytes(elsewhere.filePath("kept"), "kept"));
    const QString link = name(".link.PDF.%1-%2.tmp", ended);
    ASSERT_TRUE(QFile::link(elsewhere.filePath("kept"), dir.filePath(link)));
    const QString folder = name(".folder.PDF.%1-%2.tmp", ended);
    ASSERT_TRUE(QDir(dir.path()).mkdir(folder));

    // Of everything in the folder just the one stale file may go. The link and the folder have
    // perfectly matching names, so the kind of entry has to be checked as well as the name.
    EXPECT_EQ(removestaletemporaries(dir.path()), 1);
    QStringList left = stay;
    left << link << folder;
    left.sort();
    QStringList found = fixtures::entries(dir.path());
    found.sort();
    EXPECT_EQ(found, left);
    EXPECT_EQ(fixtures::fileBytes(elsewhere.filePath("kept")), "kept");
}

// Four threads make 200 names each. The set drops repeats, so a single name given out twice would
// leave fewer than 800.
TEST(TempFiles, NamesAreUniqueAcrossThreads)
{
    std::mutex lock;
    QSet<QString> names;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Made before the lock is taken, so that the calls really overlap; the lock guards
                // only the set.
                const QString name = uniquetemppath(QStringLiteral(".qfilter"));
                std::lock_guard<std::mutex> guard(lock);
                names.insert(name);
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(names.size(), 800);
}

TEST(ChildProcess, PassesArgumentsVerbatimWithoutAShell)
{
    // printf repeats its format for each argument, so the brackets show where every argument
    // begins and ends. A shell would have expanded $HOME and acted on the quotes and operators,
    // and the empty last argument must still arrive, as "[]".
    const QStringList arguments{QStringLiteral("a b"), QStringLiteral("$HOME"), QStringLiteral("'\"`;|&"), QString()};
    const ChildResult run = runchild(QStringLiteral("printf"), QStringList{QStringLiteral("[%s]")} + arguments);
    ASSERT_TRUE(run.ok()) << run.error.toStdString();
    EXPECT_EQ(run.standardOutput, QByteArray("[a b][$HOME]['\"`;|&][]"));
}

TEST(ChildProcess, FeedsStandardInputAndReportsExitCodes)
{
    ChildOptions options;
    // cat ends only at the end of its input, so this also shows that the channel is closed after
    // the last byte; otherwise the call would wait for its time limit.
    options.standardInput = QByteArray("secret\nline two\n");
    ChildResult run = runchild(QStringLiteral("cat"), {}, options);
    ASSERT_TRUE(run.ok());
    EXPECT_EQ(run.standardOutput, options.standardInput);

    // A program that ran and returned 3 counts as started but not as ok, unlike the missing
    // program below, which never starts and is explained by `error`.
    run = runchild(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 3")});
    EXPECT_TRUE(run.started);
    EXPECT_FALSE(run.ok());
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.standardError, QByteArray("oops\n"));

    run = runchild(QStringLiteral("/no/such/program"), {});
    EXPECT_FALSE(run.started);
    EXPECT_FALSE(run.ok());
    EXPECT_FALSE(run.error.isEmpty());
}

TEST(ChildProcess, KillsAChildThatOverrunsItsTimeLimit)
{
    ChildOptions options;
    options.timeLimitMs = 300;
    const ChildResult run = runchild(QStringLiteral("sleep"), {QStringLiteral("30")}, options);
    EXPECT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.ok());
}

TEST(ChildProcess, BoundsTheChildsAddressSpaceAndLeavesNoCoreFile)
{
    // Runs cat on its own limits as the kernel lists them, and returns them by name. The name
    // fills the first 26 columns of a line; the rest splits at blanks into the soft limit, the
    // hard limit and the unit, if there is one.
    const auto limits = [](qint64 memory) {
        ChildOptions options;
        options.memoryLimitBytes = memory;
        const ChildResult run = runchild(QStringLiteral("cat"), {QStringLiteral("/proc/self/limits")}, options);
        EXPECT_TRUE(run.ok()) << run.error.toStdString();
        QMap<QString, QStringList> table;
        for (const QString &line : QString::fromUtf8(run.standardOutput).split(QLatin1Char('\n')))
            table.insert(line.left(26).trimmed(), line.mid(26).split(QLatin1Char(' '), Qt::SkipEmptyParts));
        return table;
    };
    // 512 << 20 is 536870912 bytes. The soft and hard limits must both have it, since a child may
    // raise its soft limit up to the hard one.
    const auto bounded = limits(qint64(512) << 20);
    EXPECT_EQ(bounded.value(QStringLiteral("Max address space")).mid(0, 2),
              QStringList({QStringLiteral("536870912"), QStringLiteral("536870912")}));
    EXPECT_EQ(bounded.value(QStringLiteral("Max core file size")).mid(0, 2),
              QStringList({QStringLiteral("0"), QStringLiteral("0")}));
    // None asked for: the child has ours.
    rlimit own{};
    // The expected value is this process's own soft limit, written as the kernel's table writes
    // it, so the test also holds where the tests themselves run under a limit.
    ASSERT_EQ(getrlimit(RLIMIT_AS, &own), 0);
    const QString ours = own.rlim_cur == RLIM_INFINITY ? QStringLiteral("unlimited") : QString::number(own.rlim_cur);
    EXPECT_EQ(limits(0).value(QStringLiteral("Max address space")).value(0), ours);

    // An allocation beyond the bound fails in the child; the same one without it does not.
    const QStringList allocate{QStringLiteral("-e"), QStringLiteral("my $x = 'a' x 200000000; print length $x")};
    ChildOptions options;
    // 64 << 20 is 67108864 bytes, far less than the 200000000 characters of the string, yet enough
    // for perl itself to start, as the check of `started` requires.
    options.memoryLimitBytes = qint64(64) << 20;
    const ChildResult starved = runchild(QStringLiteral("perl"), allocate, options);
    EXPECT_TRUE(starved.started);
    EXPECT_FALSE(starved.ok());
    const ChildResult unbounded = runchild(QStringLiteral("perl"), allocate);
    EXPECT_TRUE(unbounded.ok()) << unbounded.error.toStdString();
    EXPECT_EQ(unbounded.standardOutput, QByteArray("200000000"));
}

TEST(ChildProcess, RemovesTheNamedEnvironmentVariables)
{
    // Set in this process, from which a child inherits by default, so the removal has something to
    // remove. The shell prints "unset" only if the variable is missing or empty.
    qputenv("SORRELIN_PROBE", "1");
    ChildOptions options;
    options.unsetEnvironment = {QStringLiteral("SORRELIN_PROBE")};
    const ChildResult run = runchild(QStringLiteral("sh"),
                                     {QStringLiteral("-c"), QStringLiteral("echo ${SORRELIN_PROBE:-unset}")}, options);
    qunsetenv("SORRELIN_PROBE");
    EXPECT_EQ(run.standardOutput, QByteArray("unset\n"));
}

TEST(Resources, BuildTreeFolderHoldsTheHelpersAndTestsCanPointElsewhere)
{
    const QString folder = resourcesfolder();
    EXPECT_TRUE(QFileInfo(folder + "/qf").isExecutable()) << folder.toStdString();
    EXPECT_TRUE(QFileInfo(folder + "/exiftool/exiftool").isExecutable());

    QTemporaryDir other;
    setresourcesfolder(other.path());
    EXPECT_EQ(resourcesfolder(), other.path());
    // The folder set here holds for the whole process, so it is reset before the temporary folder
    // goes away. An empty name brings back the build tree's folder.
    setresourcesfolder(QString());
    EXPECT_EQ(resourcesfolder(), folder);
}
