/*
 * Exercises qpdfencryptor::compresspdf by writing PDFs into a temporary folder, compressing them
 * and comparing bytes, size, page count, encryption and document information with the state
 * before. Some tests run the qf of the default resources folder; others point that folder at a
 * shell script that plays qf and forces one chosen outcome. The resources folder and the write
 * call of FileSink are settings that outlive a test object, so they are put back before the next
 * test can see them. A call that fails must leave the destination byte for byte as it was, and the
 * fixture checks after each test that no temporary file is left.
 */
#include "pdftools/pdftools.h"
#include "support/fixtures.h"
#include "support/imagepdf.h"
#include "support/pdfchecks.h"
#include "support/stoponcestarted.h"
#include "system/childprocess.h"
#include "system/filesink.h"
#include "system/pause.h"
#include "system/resources.h"
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// A page side of 288 points is 288 / 72 = 4 inches, so 1200 pixels across it give 1200 / 4 = 300
// dpi. That leaves the real qf enough to save for the result to be smaller, which the tests that
// expect success depend on.
fx::ImagePdfOptions imageHeavy(int pages = 2)
{
    fx::ImagePdfOptions o;
    o.pages = pages;
    o.pageWidth = o.pageHeight = 288;
    o.imageWidth = o.imageHeight = 1200; // 300 dpi
    return o;
}

// Reads the information dictionary as UTF-8 text by key, with the leading slash kept, as in
// "/Title". A wrong password makes processFile throw, which fails the calling test. Callers look
// entries up with at(), so a lost entry throws as well instead of comparing as empty.
std::map<std::string, std::string> infoOf(const QString &path, const QString &password)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData(), password.toUtf8().constData());
    std::map<std::string, std::string> info;
    QPDFObjectHandle dict = pdf.getTrailer().getKey("/Info");
    for (const std::string &key : dict.getKeys())
        info[key] = dict.getKey(key).getUTF8Value();
    return info;
}

class CompressPdfTest : public testing::Test
{
protected:
    void SetUp() override { setpausesenabled(false); }
    void TearDown() override
    {
        // Puts the default folder back, since a test may have left it pointing at its own fake
        // folder, which is deleted together with the fixture.
        setresourcesfolder(QString());
        // Runs after failed and successful compressions alike, so a temporary file forgotten on
        // any path a test takes shows up here, listed by name.
        EXPECT_TRUE(fx::entries(privatetempfolder()).isEmpty())
            << fx::entries(privatetempfolder()).join(' ').toStdString();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // A resources folder whose qf is the given shell script ("$1" input, "$2" filter, "$3" output).
    // compresspdf always asks qf to write nothing when no image changes; without that option
    // the fake fails.
    void fakeqf(const QByteArray &script)
    {
        // The ASSERT macros return without a value, so this helper has to be void.
        ASSERT_TRUE(fake.isValid());
        // The prologue takes --unchanged-exit off with shift, which is why the scripts count from
        // the input as "$1". Each call overwrites the previous script, so one test can go through
        // several fakes.
        ASSERT_TRUE(fx::writeScript(fake.filePath("qf"),
                                    "#!/bin/sh\n[ \"$1\" = --unchanged-exit ] || exit 9\nshift\n" + script));
        setresourcesfolder(fake.path());
    }

    // A one-page image PDF with both passwords ("user pw", "owner pw"); its bytes.
    static QByteArray writelocked(const QString &file)
    {
        fx::ImagePdfOptions o = imageHeavy(1);
        o.userPassword = QStringLiteral("user pw");
        o.ownerPassword = QStringLiteral("owner pw");
        // Empty bytes mean that the file could not be written. Callers assert on that first, as
        // otherwise a later comparison of before and after would have nothing to compare.
        return fx::writeImagePdf(file, o) ? fx::fileBytes(file) : QByteArray();
    }

    // Holds the documents of the test. The scripts live in a folder of their own, so a listing of
    // this one shows only what the test and compresspdf put there.
    QTemporaryDir dir;
    // Stays empty until fakeqf writes into it; as an empty resources folder it also serves to
    // simulate a missing qf.
    QTemporaryDir fake;
};

} // namespace

TEST_F(CompressPdfTest, RecompressesAnImageHeavyPdfInPlace)
{
    ASSERT_TRUE(fx::writeImagePdf(path("doc.pdf"), imageHeavy()));
    // Has to be read before the call, because source and destination are the same file and the
    // original is gone afterwards.
    const qint64 before = fx::fileSize(path("doc.pdf"));
    const Status status = qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 9, QString(), QString());
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_LT(fx::fileSize(path("doc.pdf")), before);
    EXPECT_TRUE(ck::qpdfCheck(path("doc.pdf")));
    EXPECT_EQ(ck::pageCount(path("doc.pdf")), 2);
    EXPECT_TRUE(ck::pdfText(path("doc.pdf")).contains("Page 2"));
    // Nothing may stay beside the document, neither a backup nor a half-finished copy.
    EXPECT_EQ(fx::entries(dir.path()), QStringList{"doc.pdf"});
}

TEST_F(CompressPdfTest, WritesIntoAnotherDestinationAndLeavesTheSource)
{
    ASSERT_TRUE(fx::writeImagePdf(path("in.pdf"), imageHeavy(1)));
    const QByteArray source = fx::fileBytes(path("in.pdf"));
    ASSERT_TRUE(qpdfencryptor::compresspdf(path("in.pdf"), path("out.pdf"), 5, QString(), QString()).ok());
    EXPECT_EQ(fx::fileBytes(path("in.pdf")), source);
    EXPECT_TRUE(ck::qpdfCheck(path("out.pdf")));
}

TEST_F(CompressPdfTest, ReplacesOnlyByAStrictlySmallerSoundOutput)
{
    // With an input of N bytes the first three scripts give N - 1, N and N + 1 bytes, and only N -
    // 1 may replace. The others break one condition each: exit status, presence of the output,
    // readability as a PDF, page count. The lost page leaves a readable PDF, so only a comparison
    // of page counts can refuse it.
    const struct
    {
        const char *name;
        QByteArray script;
        bool replaced;
    } cases[] = {
        {"one byte smaller", "head -c -1 \"$1\" > \"$3\"", true},
        {"same size", "cp \"$1\" \"$3\"", false},
        {"larger", "cp \"$1\" \"$3\"; echo >> \"$3\"", false},
        {"smaller but failed", "head -c -1 \"$1\" > \"$3\"; exit 1", false},
        {"no output", "exit 0", false},
        {"not a PDF", "echo nothing > \"$3\"", false},
        {"a page lost", "qpdf \"$1\" --pages \"$1\" 1 -- \"$3\"", false},
        {"no image changed", "exit 5", false},
    };
    for (const auto &c : cases) {
        fakeqf(c.script);
        // Written anew in each round because the first case replaces it. It needs two pages so
        // that the script that keeps page 1 really loses one.
        ASSERT_TRUE(fx::writePdf(path("doc.pdf"), {.pages = 2}));
        const QByteArray before = fx::fileBytes(path("doc.pdf"));
        const Status status = qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 3, QString(), QString());
        EXPECT_EQ(status.ok(), c.replaced) << c.name << ": " << status.error().toStdString();
        // Comparing bytes rather than sizes shows that the very output of qf was taken, here the
        // input without its last byte.
        if (c.replaced)
            EXPECT_EQ(fx::fileBytes(path("doc.pdf")), before.chopped(1)) << c.name;
        else
            EXPECT_EQ(fx::fileBytes(path("doc.pdf")), before) << c.name;
        // Repeated here although TearDown checks it too, so that a leftover is reported with the
        // name of its case.
        EXPECT_TRUE(fx::entries(privatetempfolder()).isEmpty()) << c.name;
    }
}

TEST_F(CompressPdfTest, MissingQfOrSourceChangesNothing)
{
    // The folder exists but holds no qf, so the call fails for want of the program while the
    // document itself is fine.
    setresourcesfolder(fake.path());
    ASSERT_TRUE(fx::writeImagePdf(path("doc.pdf"), imageHeavy(1)));
    const QByteArray before = fx::fileBytes(path("doc.pdf"));
    EXPECT_FALSE(qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 9, QString(), QString()).ok());
    EXPECT_EQ(fx::fileBytes(path("doc.pdf")), before);

    // Back to the default folder, so that the failures below come from the source file and not
    // from the missing program.
    setresourcesfolder(QString());
    EXPECT_FALSE(qpdfencryptor::compresspdf(path("gone.pdf"), path("gone.pdf"), 9, QString(), QString()).ok());
    EXPECT_FALSE(QFileInfo::exists(path("gone.pdf")));
    // The header is that of a PDF but no objects follow, so a look at the first bytes alone would
    // not reject it.
    ASSERT_TRUE(fx::writeBytes(path("broken.pdf"), "%PDF-1.4\nnot really\n"));
    EXPECT_FALSE(qpdfencryptor::compresspdf(path("broken.pdf"), path("broken.pdf"), 9, QString(), QString()).ok());
    EXPECT_EQ(fx::fileBytes(path("broken.pdf")), QByteArray("%PDF-1.4\nnot really\n"));
}

TEST_F(CompressPdfTest, AHangingQfEndsAtTheStopRequestAndChangesNothing)
{
    // The script takes its last argument as the output, then records the path of the stray file
    // before it touches this one. The order matters: the stop may come as soon as this file
    // exists, and the path must be on disk by then. With exec, sleep takes over the shell's
    // process, so ending that process leaves no sleeping child behind.
    const QString started = path("started");
    // It leaves a half-written file beside its output, as a qf killed while writing does.
    fakeqf("for a; do out=$a; done\nstray=\"$(dirname \"$out\")/.$(basename \"$out\").half\"\n: > \"$stray\"\n"
           "printf '%s' \"$stray\" > '" +
           QFile::encodeName(path("stray")) + "'\ntouch '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
    ASSERT_TRUE(fx::writeImagePdf(path("doc.pdf"), imageHeavy(1)));
    const QByteArray before = fx::fileBytes(path("doc.pdf"));
    Status status = Status::success();
    // Starts as true so that the check below proves that the call itself cleared it.
    bool notSmaller = true;
    const qint64 elapsed = fx::stoponcestarted(started, [&] {
        status = qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 9, QString(), QString(), &notSmaller);
    });
    EXPECT_LT(elapsed, 10000) << "the stop ends qf at once, long before its time limit";
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(notSmaller);
    EXPECT_TRUE(status.error().contains(QStringLiteral("was stopped"))) << status.error().toStdString();
    EXPECT_EQ(fx::fileBytes(path("doc.pdf")), before);
    const QString stray = QString::fromUtf8(fx::fileBytes(path("stray")));
    // Without this guard an empty path would pass the next check, since no file exists under an
    // empty name.
    ASSERT_FALSE(stray.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(stray)) << stray.toStdString();
}

TEST_F(CompressPdfTest, OutsideToolsGetTimeByTheSizeOfTheirWork)
{
    // A small file gets far less than the ten minutes every call once had; a large one more.
    EXPECT_LE(qpdfencryptor::qftimelimitms(1 << 20), 60000);
    EXPECT_LE(qpdfencryptor::perltimelimitms(1 << 20), 20000);
    // 1 << 30 is 1024 times 1 << 20, yet the limit need only grow more than tenfold, which leaves
    // room for a fixed share that does not depend on size.
    EXPECT_GT(qpdfencryptor::qftimelimitms(qint64(1) << 30), qpdfencryptor::qftimelimitms(1 << 20) * 10);
    EXPECT_GT(qpdfencryptor::perltimelimitms(qint64(1) << 30), qpdfencryptor::perltimelimitms(1 << 20) * 10);
    // The shift is done in qint64 because 1 << 40 does not fit an int. A limit that wrapped round
    // in the calculation could come out negative, or zero.
    EXPECT_GT(qpdfencryptor::qftimelimitms(qint64(1) << 40), 0) << "no overflow";
}

TEST_F(CompressPdfTest, NotSmallerIsToldApartFromAFailure)
{
    ASSERT_TRUE(fx::writeImagePdf(path("doc.pdf"), imageHeavy(1)));
    // The flag goes from false to true and back to false over the two calls, so each must set it
    // for its own outcome. A copy of equal size counts as not smaller; garbage is short but
    // unreadable, so it is a plain failure.
    bool notSmaller = false;
    const auto compress = [&] {
        return qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 9, QString(), QString(), &notSmaller);
    };
    fakeqf("cp \"$1\" \"$3\"\n");
    EXPECT_FALSE(compress().ok());
    EXPECT_TRUE(notSmaller);
    fakeqf("echo garbage > \"$3\"\n");
    EXPECT_FALSE(compress().ok());
    EXPECT_FALSE(notSmaller);
}

TEST_F(CompressPdfTest, GivesQfItsOwnFilterDescriptionAndThePasswordsOnlyOnItsInput)
{
    const QString log = path("qf.log");
    // Must be read before fakeqf runs, since that redirects resourcesfolder() to the fake, and the
    // script would then call itself.
    const QByteArray realqf = QFile::encodeName(resourcesfolder() + "/qf");
    // After --unchanged-exit: "$1" --password-stdin, "$2" input, "$3" filter, "$4" output.
    fakeqf("printf '%s\\n' \"$@\" > '" + QFile::encodeName(log) +
           "'\n"
           "stat -c %a \"$3\" >> '" +
           QFile::encodeName(log) +
           "'\n"
           "cat \"$3\" >> '" +
           QFile::encodeName(log) +
           "'\n"
           "exec '" +
           realqf + "' --unchanged-exit \"$@\"\n");
    fx::ImagePdfOptions o = imageHeavy(1);
    o.userPassword = QStringLiteral("open sesame");
    o.ownerPassword = QStringLiteral("master key");
    ASSERT_TRUE(fx::writeImagePdf(path("doc.pdf"), o));
    const qint64 before = fx::fileSize(path("doc.pdf"));
    // The real qf opens the locked file with what it reads on its standard input.
    const Status status = qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 7, "master key", "open sesame");
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    EXPECT_LT(fx::fileSize(path("doc.pdf")), before);
    // A page count of -1 means the file did not open without a password, so the result is still
    // locked.
    EXPECT_EQ(ck::pageCount(path("doc.pdf")), -1);
    EXPECT_EQ(ck::pageCount(path("doc.pdf"), "open sesame"), 1);

    // The log has one argument per line, then the file mode from stat, then the text of the
    // filter: 0 option, 1 input, 2 filter, 3 output, 4 mode, 5 description.
    const QStringList lines = QString::fromUtf8(fx::fileBytes(log)).split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], "--password-stdin");
    EXPECT_EQ(lines[1], path("doc.pdf")); // no unprotected copy of the file
    for (int i = 2; i < 4; ++i)
        EXPECT_TRUE(lines[i].startsWith(privatetempfolder() + '/')) << lines[i].toStdString();
    EXPECT_TRUE(lines[2].endsWith(".qfilter"));
    EXPECT_EQ(lines[4], "600"); // the filter description is the owner's alone
    // The same 7 was passed to compresspdf, so this ties its third argument to the filter that qf
    // receives.
    EXPECT_EQ(lines[5], qpdfencryptor::filterdescription(7));
    // One word from each password is searched for in the whole log, which covers the arguments and
    // the contents of the filter file.
    EXPECT_FALSE(lines.join('\n').contains("sesame"));
    EXPECT_FALSE(lines.join('\n').contains("master"));
}

TEST_F(CompressPdfTest, LockedSourceKeepsPasswordsPermissionsAndInformation)
{
    fx::ImagePdfOptions o = imageHeavy();
    o.userPassword = QStringLiteral("user pw");
    o.ownerPassword = QStringLiteral("owner pw");
    // One permission is denied and one granted, so a result that allowed everything or forbade
    // everything would fail one of the two checks.
    o.allowPrint = false;
    o.allowCopy = true;
    // The dash and the umlaut lie outside ASCII, so a wrong text encoding on the way through would
    // change them.
    o.title = QStringLiteral("Title – Ü");
    o.author = QStringLiteral("Author");
    o.subject = QStringLiteral("Subject");
    o.keywords = QStringLiteral("one, two");
    ASSERT_TRUE(fx::writeImagePdf(path("locked.pdf"), o));
    const qint64 before = fx::fileSize(path("locked.pdf"));

    // The second round gives no owner password: the user password alone must be enough to open,
    // compress and protect the file again. The source is written anew each time, as the first
    // round has already shrunk it.
    for (const auto &[owner, user] : {std::pair<QString, QString>{"owner pw", "user pw"}, {QString(), "user pw"}}) {
        ASSERT_TRUE(fx::writeImagePdf(path("locked.pdf"), o));
        const Status status = qpdfencryptor::compresspdf(path("locked.pdf"), path("locked.pdf"), 9, owner, user);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        EXPECT_LT(fx::fileSize(path("locked.pdf")), before);
        EXPECT_EQ(ck::pageCount(path("locked.pdf")), -1); // needs a password
        EXPECT_TRUE(ck::qpdfCheck(path("locked.pdf"), "user pw"));
        EXPECT_EQ(ck::pageCount(path("locked.pdf"), "user pw"), 2);

        QPDF pdf;
        pdf.processFile(QFile::encodeName(path("locked.pdf")).constData(), "user pw");
        EXPECT_FALSE(pdf.allowPrintLowRes());
        EXPECT_TRUE(pdf.allowExtractAll());
        const auto info = infoOf(path("locked.pdf"), "user pw");
        EXPECT_EQ(info.at("/Title"), "Title – Ü");
        EXPECT_EQ(info.at("/Author"), "Author");
        EXPECT_EQ(info.at("/Subject"), "Subject");
        EXPECT_EQ(info.at("/Keywords"), "one, two");
        // Checked only when the owner password was given; for the other round the test makes no
        // claim about it.
        if (!owner.isEmpty()) {
            QPDF asOwner;
            asOwner.processFile(QFile::encodeName(path("locked.pdf")).constData(), "owner pw");
            EXPECT_TRUE(asOwner.ownerPasswordMatched());
        }
    }
}

TEST_F(CompressPdfTest, AFullDiskUnderTheLockedRoadFailsItAndChangesNothing)
{
    // The locked road writes its protected result itself.
    const QByteArray before = writelocked(path("locked.pdf"));
    ASSERT_FALSE(before.isEmpty());
    // Makes writes through FileSink fail as on a full disk. If the locked result were written some
    // other way, the call would succeed and the test would fail.
    FileSink::setwritecallfortests([](int, const void *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    });
    const Status status = qpdfencryptor::compresspdf(path("locked.pdf"), path("locked.pdf"), 9, "owner pw", "user pw");
    // Put back before the first check, so that no later write in this process meets the failing
    // call.
    FileSink::setwritecallfortests(nullptr);
    EXPECT_FALSE(status.ok());
    EXPECT_TRUE(status.error().contains(qt_error_string(ENOSPC))) << status.error().toStdString();
    EXPECT_EQ(fx::fileBytes(path("locked.pdf")), before);
}

TEST_F(CompressPdfTest, LockedSourceThatNeitherPasswordOpensIsLeftAlone)
{
    const QByteArray before = writelocked(path("locked.pdf"));
    ASSERT_FALSE(before.isEmpty());
    // Wrong passwords and no passwords are tried in turn on the same file, and one comparison at
    // the end covers both.
    EXPECT_FALSE(qpdfencryptor::compresspdf(path("locked.pdf"), path("locked.pdf"), 9, "wrong", "also wrong").ok());
    EXPECT_FALSE(qpdfencryptor::compresspdf(path("locked.pdf"), path("locked.pdf"), 9, QString(), QString()).ok());
    EXPECT_EQ(fx::fileBytes(path("locked.pdf")), before);
}

TEST_F(CompressPdfTest, RestrictedButOpenSourceKeepsItsEncryptionAsQfWroteIt)
{
    // With an owner password only, the file opens without a password but stays encrypted and
    // restricted. The checks below therefore open it with none.
    fx::ImagePdfOptions o = imageHeavy(1);
    o.ownerPassword = QStringLiteral("owner pw");
    o.allowPrint = false;
    o.title = QStringLiteral("Kept");
    ASSERT_TRUE(fx::writeImagePdf(path("restricted.pdf"), o));
    ASSERT_TRUE(
        qpdfencryptor::compresspdf(path("restricted.pdf"), path("restricted.pdf"), 9, "owner pw", QString()).ok());
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path("restricted.pdf")).constData());
    EXPECT_TRUE(pdf.isEncrypted());
    EXPECT_FALSE(pdf.allowPrintLowRes());
    EXPECT_EQ(infoOf(path("restricted.pdf"), QString()).at("/Title"), "Kept");
}

TEST_F(CompressPdfTest, PathsWithBlanksQuotesAndShellCharacters)
{
    // Blanks, both kinds of quotes, a dollar sign, a semicolon, a pipe, and in the file name
    // backquotes and an ampersand: a path pasted unquoted into a shell command would be split or
    // expanded.
    const QString folder = path("a b 'c' \"d\" $e;|f");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/x `y` & z.pdf";
    ASSERT_TRUE(fx::writeImagePdf(file, imageHeavy(1)));
    const qint64 before = fx::fileSize(file);
    ASSERT_TRUE(qpdfencryptor::compresspdf(file, file, 8, QString(), QString()).ok());
    EXPECT_LT(fx::fileSize(file), before);
    EXPECT_TRUE(ck::qpdfCheck(file));
}

TEST_F(CompressPdfTest, KeepsTheDestinationsPermissions)
{
    ASSERT_TRUE(fx::writeImagePdf(path("doc.pdf"), imageHeavy(1)));
    const auto permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path("doc.pdf"), permissions));
    ASSERT_TRUE(qpdfencryptor::compresspdf(path("doc.pdf"), path("doc.pdf"), 9, QString(), QString()).ok());
    // The mask keeps the bits of owner, group and others and drops 0x0700, where Qt reports the
    // rights of the current user. For a file of one's own, 0x6640 & 0x7077 gives 0x6040, which is
    // the value that was set.
    EXPECT_EQ(QFileInfo(path("doc.pdf")).permissions() & 0x7077, permissions);
}

TEST_F(CompressPdfTest, TwoWorkersAtOnce)
{
    ASSERT_TRUE(fx::writeImagePdf(path("one.pdf"), imageHeavy(1)));
    ASSERT_TRUE(fx::writeImagePdf(path("two.pdf"), imageHeavy(1)));
    // Both start as failures, so a thread that never stored its result could not pass for a
    // success.
    Status first = Status::failure("not run"), second = Status::failure("not run");
    std::thread a(
        [&] { first = qpdfencryptor::compresspdf(path("one.pdf"), path("one.pdf"), 9, QString(), QString()); });
    std::thread b(
        [&] { second = qpdfencryptor::compresspdf(path("two.pdf"), path("two.pdf"), 2, QString(), QString()); });
    // The results may be read only after both joins, since the threads write them without a lock.
    a.join();
    b.join();
    EXPECT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_TRUE(second.ok()) << second.error().toStdString();
    EXPECT_TRUE(ck::qpdfCheck(path("one.pdf")));
    EXPECT_TRUE(ck::qpdfCheck(path("two.pdf")));
}
