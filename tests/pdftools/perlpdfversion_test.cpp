/*
 * Patches the version in the first line of a PDF in place through perlpdfversion, which runs perl
 * as a child process, and compares the file byte by byte afterwards. A backup named after the file
 * with "_orig.pdf" added may exist during the patch and has to be gone at the end, whether it
 * worked or not. Several tests put a script called perl on the PATH to make the child hang, fail
 * or damage the file. PATH belongs to the whole process, so these tests set it back after the
 * call. versionpatchchanges is held to what the patch really does.
 */
#include "pdftools/pdftools.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/pdfchecks.h"
#include "support/stoponcestarted.h"
#include "system/childprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>

#include <unistd.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// Adds nothing to the folder fixture, but its name is part of the --gtest_filter string further
// down, so the two have to be renamed together.
class PerlPdfVersionTest : public sorrelin::fixtures::FolderTest
{
};

} // namespace

TEST_F(PerlPdfVersionTest, WritesTheCodesHeaderVersionKeepingTheLength)
{
    // The codes do not follow the order of the versions: 8 gives 2.0, while 9 gives 1.6 and 10
    // gives 1.4.
    const struct
    {
        int code;
        const char *header;
    } cases[] = {{0, "1.0"}, {4, "1.4"}, {8, "2.0"}, {9, "1.6"}, {10, "1.4"}, {11, "1.4"}, {12, "1.7"}, {17, "1.7"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(fx::writePdf(path("doc.pdf"), {.pages = 2}));
        QByteArray before = fx::fileBytes(path("doc.pdf"));
        const Status status = qpdfencryptor::perlpdfversion(path("doc.pdf"), c.code);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        const QByteArray after = fx::fileBytes(path("doc.pdf"));
        // A PDF's cross-reference table holds byte offsets, so a header of another length would
        // shift every object away from its entry.
        EXPECT_EQ(after.size(), before.size());
        EXPECT_TRUE(after.startsWith("%PDF-" + QByteArray(c.header) + "\n")) << c.code;
        // "%PDF-1.4" has 8 bytes; everything from the ninth on must be unchanged.
        EXPECT_EQ(after.mid(8), before.mid(8)) << "only the header changes";
        EXPECT_TRUE(ck::qpdfCheck(path("doc.pdf")));
        EXPECT_FALSE(QFileInfo::exists(path("doc.pdf_orig.pdf")));
    }
}

TEST_F(PerlPdfVersionTest, AHangingPerlEndsAtTheStopRequestAndLeavesTheFile)
{
    // A perl first on the PATH that never ends.
    QTemporaryDir bin;
    // The script creates this file as its first act, which shows from outside that the child is
    // running. It then uses exec, so the sleep takes the place of the shell and no grandchild is
    // left when the process is ended.
    const QString started = bin.filePath("started");
    ASSERT_TRUE(fx::writeScript(bin.filePath("perl"),
                                "#!/bin/sh\ntouch '" + QFile::encodeName(started) + "'\nexec sleep 600\n"));
    const QByteArray savedPath = qgetenv("PATH");
    // The folder goes in front of the old PATH instead of replacing it, because the script itself
    // still needs touch and sleep.
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + savedPath);
    ASSERT_TRUE(fx::writePdf(path("doc.pdf"), {.pages = 2}));
    const QByteArray before = fx::fileBytes(path("doc.pdf"));
    // Starts as success, so the check for failure below also fails if the patch was never called.
    Status status = Status::success();
    const qint64 elapsed =
        fx::stoponcestarted(started, [&] { status = qpdfencryptor::perlpdfversion(path("doc.pdf"), 4); });
    qputenv("PATH", savedPath);
    EXPECT_LT(elapsed, 5000);
    EXPECT_FALSE(status.ok());
    EXPECT_EQ(fx::fileBytes(path("doc.pdf")), before);
}

TEST_F(PerlPdfVersionTest, RewritesOnlyTheFirstOccurrenceOnTheFirstLine)
{
    // "%PDF-1" on a line of its own is too short to match, and the search must not go on to the
    // next line. The call still succeeds with the file unchanged. The binary case gives its
    // length, 18, because a plain C string would end at the zero byte.
    const struct
    {
        const char *name;
        QByteArray before, after;
    } cases[] = {
        {"twice on the first line", "%PDF-1.3 %PDF-1.3\nbody\n", "%PDF-1.4 %PDF-1.3\nbody\n"},
        {"in a stream below", "%PDF-1.3\nstream\n%PDF-1.3 data\r\n%PDF-1.2\nendstream\n",
         "%PDF-1.4\nstream\n%PDF-1.3 data\r\n%PDF-1.2\nendstream\n"},
        {"too short", "%PDF-1\n%PDF-1.3\n", "%PDF-1\n%PDF-1.3\n"},
        {"binary after the header", QByteArray("%PDF-1.7\r\n%\xe2\xe3\xcf\xd3\x00\xff\n", 18),
         QByteArray("%PDF-1.4\r\n%\xe2\xe3\xcf\xd3\x00\xff\n", 18)},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(fx::writeBytes(path("doc.pdf"), c.before));
        ASSERT_TRUE(qpdfencryptor::perlpdfversion(path("doc.pdf"), 4).ok()) << c.name;
        EXPECT_EQ(fx::fileBytes(path("doc.pdf")), c.after) << c.name;
    }
}

// The write step starts perl only where it would change the file: what versionpatchchanges
// tells is what the patch then does.
TEST_F(PerlPdfVersionTest, TellsBeforehandWhetherThePatchChangesTheFile)
{
    // In the third case the first match is already 1.4. Rewriting it changes nothing, and the 1.3
    // after it is not looked at, so the answer is false.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool changes; // to version 1.4
    } cases[] = {
        {"another version", "%PDF-1.3\nbody\n", true},
        {"the version already", "%PDF-1.4\nbody\n", false},
        {"the version already, another after it", "%PDF-1.4 %PDF-1.3\nbody\n", false},
        {"no newline at all", "%PDF-1.7", true},
        {"too short, a header on the next line", "%PDF-1\n%PDF-1.3\n", false},
        {"no header", "hello\n%PDF-1.3\n", false},
        {"empty", "", false},
        {"binary after the header", QByteArray("%PDF-1.7\r\n%\xe2\xe3\xcf\xd3\x00\xff\n", 18), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fx::writeBytes(path("doc.pdf"), c.bytes));
        // Asked before the patch runs, since afterwards the file would already have the version
        // and the answer would be false.
        const bool predicted = qpdfencryptor::versionpatchchanges(path("doc.pdf"), 4);
        EXPECT_EQ(predicted, c.changes);
        ASSERT_TRUE(qpdfencryptor::perlpdfversion(path("doc.pdf"), 4).ok());
        EXPECT_EQ(fx::fileBytes(path("doc.pdf")) != c.bytes, c.changes);
    }
    // A file that cannot be read counts as one to be changed, so the patch is still started and
    // reports the failure itself.
    EXPECT_TRUE(qpdfencryptor::versionpatchchanges(path("missing.pdf"), 4));
    EXPECT_TRUE(qpdfencryptor::versionpatchchanges(path("doc.pdf"), 18)); // the patch reports the unknown code
}

TEST_F(PerlPdfVersionTest, PatchesFilesWhoseNamesMeanSomethingToAShellOrToPerl)
{
    // A shell would expand $HOME, split at the semicolon and run the backticks. Perl's
    // two-argument open takes a trailing pipe sign as a command to run and a leading < as a mode.
    for (const char *name :
         {"a b.pdf", "it's \"quoted\".pdf", "$HOME;ls&`x`.pdf", "ends in a pipe |", "<in", " -n lead.pdf"}) {
        const QString file = path(QString::fromUtf8(name));
        ASSERT_TRUE(fx::writeBytes(file, "%PDF-1.3\nrest\n"));
        const Status status = qpdfencryptor::perlpdfversion(file, 7);
        EXPECT_TRUE(status.ok()) << name << ": " << status.error().toStdString();
        EXPECT_EQ(fx::fileBytes(file), QByteArray("%PDF-1.7\nrest\n")) << name;
        EXPECT_FALSE(QFileInfo::exists(file + "_orig.pdf")) << name;
    }
    // Six names must leave six files, so neither a backup nor a file made by a misread name was
    // added.
    EXPECT_EQ(fx::entries(dir.path()).size(), 6);
}

TEST_F(PerlPdfVersionTest, ANameTooLongForTheBackupsUsualNameIsPatched)
{
    // "_orig.pdf" adds 9 bytes, and 250 + 9 = 259 is over the usual limit of 255 for a file name,
    // so the backup needs a different name.
    const QString name = QString::fromUtf8("\xe6\x96\x87").repeated(82) + ".pdf"; // 250 bytes
    ASSERT_TRUE(fx::writeBytes(path(name), "%PDF-1.3\nrest\n"));
    const Status status = qpdfencryptor::perlpdfversion(path(name), 7);
    EXPECT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_EQ(fx::fileBytes(path(name)), QByteArray("%PDF-1.7\nrest\n"));
    EXPECT_EQ(fx::entries(dir.path()), QStringList{name});
}

TEST_F(PerlPdfVersionTest, AFileItCannotOpenForWritingIsRewrittenUnderItsName)
{
    // The long name combines this case with the one above, where the usual backup name does not
    // fit.
    const QString names[] = {QStringLiteral("doc.pdf"), QString::fromUtf8("\xe6\x96\x87").repeated(82) + ".pdf"};
    // Qt reports the owner's rights a second time as those of the current user, so both flags are
    // needed for the comparison with QFile::permissions below.
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ReadUser | QFileDevice::ReadGroup;
    ASSERT_TRUE(fx::writeBytes(path(names[0]), "x"));
    ASSERT_TRUE(QFile::setPermissions(path(names[0]), readOnly));
    // Permission bits do not stop root, so the read-only file made above is used to find out
    // whether they count for this process.
    if (::access(QFile::encodeName(path(names[0])).constData(), W_OK) == 0) {
        // Root writes any file: the test runs again in a process that may not.
        ASSERT_TRUE(qEnvironmentVariableIsEmpty("SORRELIN_WITHOUT_DAC_OVERRIDE"));
        // Marks the inner run. If that process can still write the file, the assertion above fails
        // there instead of starting yet another process.
        qputenv("SORRELIN_WITHOUT_DAC_OVERRIDE", "1");
        // Taking the two capabilities out of the bounding set means that the program started by
        // setpriv does not get them back, even though it runs as root.
        const ck::ToolRun inner = ck::runTool(
            QStringLiteral("setpriv"),
            {QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("--"),
             QCoreApplication::applicationFilePath(),
             QStringLiteral("--gtest_filter=PerlPdfVersionTest.AFileItCannotOpenForWritingIsRewrittenUnderItsName")},
            {.mergeChannels = true});
        qunsetenv("SORRELIN_WITHOUT_DAC_OVERRIDE");
        // Separates two kinds of failure: a test that ran and failed prints "[  FAILED  ]", while
        // a setpriv that could not start it does not.
        ASSERT_TRUE(inner.exitCode == 0 || inner.text().contains(QStringLiteral("[  FAILED  ]")))
            << "no process without the right to write any file: " << inner.text().toStdString();
        EXPECT_EQ(inner.exitCode, 0) << inner.text().toStdString();
        // Exit code 0 is not enough, because googletest also returns it when the filter matches no
        // test.
        EXPECT_TRUE(inner.text().contains(QStringLiteral("[  PASSED  ] 1 test"))) << inner.text().toStdString();
        return;
    }
    for (const QString &name : names) {
        // The first name is still read-only from the probe and must be made writable before it is
        // filled again. The second does not exist yet, so setPermissions fails there and the other
        // half of the condition holds.
        ASSERT_TRUE(QFile::setPermissions(path(name), QFileDevice::WriteOwner) || !QFile::exists(path(name)));
        ASSERT_TRUE(fx::writeBytes(path(name), "%PDF-1.3\nrest\n"));
        ASSERT_TRUE(QFile::setPermissions(path(name), readOnly));
        const Status status = qpdfencryptor::perlpdfversion(path(name), 7);
        EXPECT_TRUE(status.ok()) << status.error().toStdString();
        EXPECT_EQ(fx::fileBytes(path(name)), QByteArray("%PDF-1.7\nrest\n"));
        // Replacing a file takes write permission on the folder, not on the file, and creates a
        // new file, so the old mode has to be carried over.
        EXPECT_EQ(QFile::permissions(path(name)), readOnly);
        EXPECT_FALSE(QFileInfo::exists(path(name) + "_orig.pdf"));
    }
    QStringList expected(std::begin(names), std::end(names));
    // Both lists are sorted so that the comparison does not depend on the order of the folder
    // listing.
    expected.sort();
    QStringList found = fx::entries(dir.path());
    found.sort();
    EXPECT_EQ(found, expected);
}

TEST_F(PerlPdfVersionTest, AProtectedFileStaysReadable)
{
    ASSERT_TRUE(fx::writePdf(path("locked.pdf"), {.pages = 1, .userPassword = "user", .ownerPassword = "owner"}));
    // Encryption does not cover the header line, so the patch needs no password, and the document
    // must still open with the user password afterwards.
    ASSERT_TRUE(qpdfencryptor::perlpdfversion(path("locked.pdf"), 15).ok());
    EXPECT_TRUE(fx::fileBytes(path("locked.pdf")).startsWith("%PDF-1.7"));
    EXPECT_TRUE(ck::qpdfCheck(path("locked.pdf"), "user"));
}

TEST_F(PerlPdfVersionTest, RefusesUnknownCodesAndMissingFiles)
{
    ASSERT_TRUE(fx::writeBytes(path("doc.pdf"), "%PDF-1.3\n"));
    // 17 is the highest code accepted above, so 18 is the first one past the end. The file must
    // stay as it was after each refusal.
    for (int code : {-1, 18, 22})
        EXPECT_FALSE(qpdfencryptor::perlpdfversion(path("doc.pdf"), code).ok()) << code;
    EXPECT_EQ(fx::fileBytes(path("doc.pdf")), QByteArray("%PDF-1.3\n"));
    EXPECT_FALSE(qpdfencryptor::perlpdfversion(path("missing.pdf"), 4).ok());
    // Opening for writing could create the file, so a failed call must not leave an empty one
    // behind.
    EXPECT_FALSE(QFileInfo::exists(path("missing.pdf")));
}

TEST_F(PerlPdfVersionTest, FailingOrMissingPerlLeavesTheFileAsItWas)
{
    const QByteArray original("%PDF-1.3\nbody\n");
    const struct
    {
        const char *name;
        const char *script; // the last argument is the file
        // Contents of a backup that lies there before the call. It does not belong to this run, so
        // restoring from it would replace the document with "old".
        QByteArray staleBackup;
    } cases[] = {
        {"moves the file aside, leaves a damaged one",
         "#!/bin/sh\nfor f; do :; done\n/bin/mv \"$f\" \"${f}_orig.pdf\"\nprintf broken > \"$f\"\nexit 1\n",
         {}},
        {"saves the first line, damages it in place",
         "#!/bin/sh\nfor f; do :; done\n/usr/bin/head -n 1 \"$f\" > \"${f}_orig.pdf\"\n"
         "printf '%%PDF-9' | /bin/dd of=\"$f\" conv=notrunc 2>/dev/null\nexit 1\n",
         {}},
        {"fails before touching anything, beside an older backup", "#!/bin/sh\nexit 1\n", "%PDF-0.0\nold\n"},
    };
    QTemporaryDir bin;
    const QByteArray path0 = qgetenv("PATH");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fx::writeScript(bin.filePath("perl"), c.script));
        ASSERT_TRUE(fx::writeBytes(path("doc.pdf"), original));
        if (!c.staleBackup.isEmpty()) {
            ASSERT_TRUE(fx::writeBytes(path("doc.pdf_orig.pdf"), c.staleBackup));
        }
        // PATH holds nothing but the fake perl's folder, which is why the scripts call mv, head
        // and dd by their full paths.
        qputenv("PATH", QFile::encodeName(bin.path()));
        EXPECT_FALSE(qpdfencryptor::perlpdfversion(path("doc.pdf"), 4).ok());
        qputenv("PATH", path0);
        EXPECT_EQ(fx::fileBytes(path("doc.pdf")), original);
        // Holds for the third case too: the older backup is gone as well after the call.
        EXPECT_FALSE(QFileInfo::exists(path("doc.pdf_orig.pdf")));
    }

    // With no perl to be found the child cannot start at all, which must be reported in the same
    // way and leave the file untouched.
    qputenv("PATH", "/nonexistent");
    EXPECT_FALSE(qpdfencryptor::perlpdfversion(path("doc.pdf"), 4).ok());
    qputenv("PATH", path0);
    EXPECT_EQ(fx::fileBytes(path("doc.pdf")), original);
}
