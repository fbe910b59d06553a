/*
 * Runs whole conversions over real files in a temporary folder and judges them by what lands on
 * disk, in the log and in the error list. The usual path is to write inputs, add them to the
 * fixture's list, set options, call run and read the output back, often with tools such as qpdf,
 * pdftotext or exiftool. Several tests change an input or its page range between add and run,
 * because add examines the file and the run reads it later. Hooks run on the worker's thread and
 * refer to locals, so they are cleared as soon as run returns.
 */
#include "runs_fixture.h"

#include "engine/worker.h"
#include "inputlist/jobtable.h"
#include "options/popuplists.h"
#include "pdf/pdfdocument.h"
#include "support/exifchecks.h"
#include "support/fixtures.h"
#include "support/notregular.h"
#include "support/pdfchecks.h"
#include "system/pause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// Size in points of the page at a zero-based index. A file that does not open or a page that is
// missing gives an invalid size, so the caller's comparison fails instead of the test crashing.
QSizeF mediabox(const QString &pdf, int index, const QString &password = QString())
{
    const auto opened = PdfDocument::open(pdf, password);
    if (!opened.ok())
        return {};
    auto page = opened.value()->page(index);
    if (!page)
        return {};
    const auto box = page->getMediaBox().getArrayAsRectangle();
    return QSizeF(box.urx - box.llx, box.ury - box.lly);
}

} // namespace

TEST(SplitRun, ImageInputsBecomeOnePdfEachOnTwoWorkers)
{
    RunFixture f;
    fx::TiffPage a4{2480, 3508, 8, 1};
    a4.xResolution = a4.yResolution = 300;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 1, a4));
    fx::TiffPage fax{1728, 1100, 1, 1};
    // The two axes differ on purpose: a size worked out from one resolution for both would give a
    // wrong height.
    fax.xResolution = 204;
    fax.yResolution = 98;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("fax.tif"), 3, fax));
    QImage photo(640, 480, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 40));
    photo.setDotsPerMeterX(3780); // 96 dpi
    photo.setDotsPerMeterY(3780);
    ASSERT_TRUE(photo.save(f.inputPath("photo.jpg"), "JPG"));
    ASSERT_TRUE(photo.save(f.inputPath("picture.png"), "PNG"));
    for (const char *name : {"scan.tif", "fax.tif", "photo.jpg", "picture.png"})
        f.add(QString::fromUtf8(name));
    ASSERT_EQ(f.list.count(), 4);
    f.options.pdftitle = QStringLiteral("Quarterly scans");
    f.options.pdfsubject = QStringLiteral("  Tax year ");
    f.options.pdfauthor = QStringLiteral("A. Author");

    ASSERT_TRUE(f.run());
    const QString status = f.controller.display().statustext;
    EXPECT_TRUE(status.startsWith(QStringLiteral("All Done\n"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("fax.tif Page 3 is being Processed")));
    EXPECT_TRUE(status.contains(QStringLiteral("scan.PDF is being Saved")));
    // An empty error list matters as much as the files, since a row can be reported as failed and
    // still leave a PDF.
    EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());

    EXPECT_EQ(pagecount(f.outPath("scan.PDF")), 1);
    EXPECT_EQ(pagecount(f.outPath("fax.PDF")), 3);
    EXPECT_EQ(pagecount(f.outPath("photo.PDF")), 1);
    EXPECT_EQ(pagecount(f.outPath("picture.PDF")), 1);
    for (const char *name : {"scan.PDF", "fax.PDF", "photo.PDF", "picture.PDF"})
        EXPECT_TRUE(ck::qpdfCheck(f.outPath(QString::fromUtf8(name)))) << name;

    // Physical sizes per axis: A4 at 300 dpi, the fax page at 204 x 98 dpi, the photo at 96 dpi.
    EXPECT_EQ(mediabox(f.outPath("scan.PDF"), 0), QSizeF(595, 841));
    // Index 2 is the third page. 1728 * 72 / 204 = 609.9 gives 609 and 1100 * 72 / 98 = 808.2
    // gives 808.
    EXPECT_EQ(mediabox(f.outPath("fax.PDF"), 2), QSizeF(609, 808));
    EXPECT_EQ(mediabox(f.outPath("photo.PDF"), 0), QSizeF(480, 360));

    // The scan keeps its detail and its kind: 2480 x 3508 grey, and the fax stays 1-bit.
    const struct
    {
        const char *file;
        int width, height, bpc;
    } kinds[] = {{"scan.PDF", 2480, 3508, 8}, {"fax.PDF", 1728, 1100, 1}};
    for (const auto &kind : kinds) {
        const auto images = ck::imageList(f.outPath(QString::fromUtf8(kind.file)));
        ASSERT_FALSE(images.empty()) << kind.file;
        // Each image in the file is checked, so all three fax pages have to stay 1-bit grey.
        for (const ck::ImageRow &image : images) {
            EXPECT_EQ(image.width, kind.width) << kind.file;
            EXPECT_EQ(image.height, kind.height) << kind.file;
            EXPECT_EQ(image.color, QStringLiteral("gray")) << kind.file;
            EXPECT_EQ(image.comp, 1) << kind.file;
            EXPECT_EQ(image.bpc, kind.bpc) << kind.file;
        }
    }

    const auto info = ck::pdfInfo(f.outPath("scan.PDF"));
    // Only the first entry names std::pair; the others take their type from it. The subject was
    // set with outer spaces and must arrive trimmed.
    for (const auto &[key, value] : {std::pair{"Title", "Quarterly scans"},
                                     {"Subject", "Tax year"},
                                     {"Author", "A. Author"},
                                     {"Creator", "Sorrelin"},
                                     {"Producer", "Sorrelin"},
                                     {"PDF version", "1.4"}})
        EXPECT_EQ(info.value(QString::fromUtf8(key)), QString::fromUtf8(value)) << key;
    // Keywords were never set, and a blank value has to leave the entry out instead of writing an
    // empty one.
    EXPECT_FALSE(info.contains(QStringLiteral("Keywords")));
}

TEST(SplitRun, ResizeModesSetThePageSize)
{
    // The TIFF is 850 x 1100 pixels at 100 dpi, which is 612 x 792 points, the same as the PDF's
    // pages. One expected size therefore serves both inputs: 50 percent gives 306 x 396, and A4
    // replaces the size whatever it was.
    const struct
    {
        const char *resizeby, *resizeto, *pagesize;
        QSizeF page;
    } cases[] = {
        {"None", "100", "As Is", {612, 792}},
        {"Percentage", "50", "As Is", {306, 396}},
        {"Page Size", "100", "A4", {595, 842}},
    };
    for (const auto &c : cases) {
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("page.tif"), 1, fx::TiffPage{850, 1100, 8, 1, false, 100, 100}));
        ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{2}));
        f.add(QStringLiteral("page.tif"));
        f.add(QStringLiteral("doc.pdf"));
        // The popup rows are looked up by their text, so the cases hold even if a list gets a new
        // entry. A text that is not found gives -1, which captures as no choice at all.
        f.options.resizeby = row(resizebyRows(), c.resizeby);
        f.options.resizeto = row(resizetoRows(), c.resizeto);
        f.options.pagesize = row(pagesizeRows(), c.pagesize);
        ASSERT_TRUE(f.run());
        EXPECT_EQ(mediabox(f.outPath("page.PDF"), 0), c.page) << c.resizeby;
        // The second page is measured, so a resize that reached only the first page would show.
        EXPECT_EQ(mediabox(f.outPath("doc.PDF"), 1), c.page) << c.resizeby;
        // Redrawn PDF pages keep their text.
        const QString text = tool(QStringLiteral("pdftotext"), {f.outPath("doc.PDF"), QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Page 2"))) << c.resizeby;
    }
}

TEST(SplitRun, PasswordsAndPermissionsAreInTheFile)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("b.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    f.add(QStringLiteral("b.tif"));
    f.options.pdfpassword = QStringLiteral("open sesame");
    // Only printing is allowed; the other permissions keep their defaults, which is why extraction
    // is expected to be refused below.
    f.options.allowprint = true;
    ASSERT_TRUE(f.run());

    for (const char *name : {"a.PDF", "b.PDF"}) {
        const QString pdf = f.outPath(QString::fromUtf8(name));
        // Opening without a password must fail as Locked and not as a damaged file.
        EXPECT_EQ(PdfDocument::open(pdf).kind(), FailureKind::Locked) << name;
        const auto opened = PdfDocument::open(pdf, QStringLiteral("open sesame"));
        ASSERT_TRUE(opened.ok()) << name;
        EXPECT_TRUE(ck::qpdfCheck(pdf, QStringLiteral("open sesame")));
        const QString shown = ck::showEncryption(pdf, QStringLiteral("open sesame"));
        // Opened with the user password only: the random owner password keeps the limits.
        EXPECT_TRUE(shown.contains(QStringLiteral("R = 6"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("extract for any purpose: not allowed"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("print high resolution: allowed"))) << shown.toStdString();
    }
}

TEST(SplitRun, AfterEachPageTheFileOnDiskHoldsEveryPageSoFarEncryptedAsAsked)
{
    // The empty password runs the same steps without encryption, so both kinds of file must be
    // whole after each page.
    for (const char *password : {"", "open sesame"}) {
        SCOPED_TRACE(password);
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("four.tif"), 4));
        f.add(QStringLiteral("four.tif"));
        f.options.pdfpassword = QString::fromUtf8(password);
        const QString pdf = f.outPath("four.PDF");
        // At each hand-over of the write step (written; recompressed, before the version patch).
        std::vector<int> pages;
        std::vector<bool> sound, locked;
        // The hook needs no lock here: a single row runs on the first worker alone, and the
        // vectors are read only after run has waited for it.
        sethandoverhook([&](std::string_view step) {
            if (step != "written" && step != "recompressed")
                return;
            const auto opened = PdfDocument::open(pdf, QString::fromUtf8(password));
            // A file that cannot be opened in the middle of a run is recorded as -1, which the
            // expected page counts below would show as a difference.
            pages.push_back(opened.ok() ? opened.value()->pageCount() : -1);
            sound.push_back(ck::qpdfCheck(pdf, QString::fromUtf8(password)));
            // Tried without the password, so an encrypted file that was briefly written in plain
            // form would be caught at that step.
            locked.push_back(PdfDocument::open(pdf).kind() == FailureKind::Locked);
        });
        const bool ended = f.run();
        // Cleared before the assertion, because a failed ASSERT returns from the test and would
        // leave a hook that refers to dead locals.
        sethandoverhook(nullptr);
        ASSERT_TRUE(ended);
        // Four write steps, then the finishing pass's recompression.
        EXPECT_EQ(pages, (std::vector<int>{1, 1, 2, 2, 3, 3, 4, 4, 4}));
        EXPECT_EQ(sound, std::vector<bool>(pages.size(), true));
        // The comparison is true for a password with at least one character, so the expected list
        // is all true or all false.
        EXPECT_EQ(locked, std::vector<bool>(pages.size(), *password != 0));
        EXPECT_TRUE(ck::qpdfCheck(pdf, QString::fromUtf8(password)));
    }
}

TEST(SplitRun, NoPasswordMeansAPlainFile)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    f.add(QStringLiteral("a.tif"));
    ASSERT_TRUE(f.run());
    const QString shown = ck::showEncryption(f.outPath("a.PDF"), QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("File is not encrypted"))) << shown.toStdString();
}

TEST(SplitRun, TakenNamesGetTheFirstFreeNumberAndInputsAreNeverOverwritten)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 1));
    // Both a.PDF and a_1.PDF are taken, so the first free number is 2.
    ASSERT_TRUE(fx::writeBytes(f.outPath("a.PDF"), "keep me"));
    ASSERT_TRUE(fx::writeBytes(f.outPath("a_1.PDF"), "keep me too"));
    f.add(QStringLiteral("a.tif"));
    ASSERT_TRUE(f.run());
    EXPECT_EQ(pagecount(f.outPath("a_2.PDF")), 1);
    QFile kept(f.outPath("a.PDF"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");

    // Source-folder output next to a PDF input named like the output.
    RunFixture g;
    // The capital extension makes the input's name exactly the name its own output would get in
    // the same folder. The output must move on to report_1.PDF, as writing to report.PDF would
    // destroy the file being read.
    ASSERT_TRUE(fx::writePdf(g.inputPath("report.PDF"), fx::PdfOptions{2}));
    g.add(QStringLiteral("report.PDF"));
    // This bracketed text is not a path: it sends each row's output to the folder its input came
    // from.
    g.options.savein = QStringLiteral("[Source Folder]");
    ASSERT_TRUE(g.run());
    EXPECT_EQ(pagecount(g.inputPath("report.PDF")), 2);
    EXPECT_EQ(pagecount(g.inputPath("report_1.PDF")), 2);
}

TEST(SplitRun, MissingInputsAndFailedPagesAreReportedWhileTheRowIsWritten)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("gone.tif"), 1));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("two.tif"), 2));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("ok.tif"), 1));
    f.add(QStringLiteral("gone.tif"));
    f.add(QStringLiteral("two.tif"));
    f.add(QStringLiteral("ok.tif"));
    ASSERT_EQ(f.list.count(), 3);
    // Cell row 1 is two.tif, since the rows keep the order in which they were added.
    f.list.setCell(1, FileListModel::RangeColumn, QStringLiteral("1-3")); // page 3 does not exist
    // Removed only after add, so that the row is in the list and the run itself has to find the
    // file missing.
    QFile::remove(f.inputPath("gone.tif"));

    ASSERT_TRUE(f.run());
    const QString status = f.controller.display().statustext;
    EXPECT_TRUE(status.startsWith(QStringLiteral("All Done\nThese TIFFs could not be processed\n\n")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(f.inputPath("two.tif")));
    // An input that vanished after it was added is a failure too, not only a line of the log.
    EXPECT_TRUE(status.contains(f.inputPath("gone.tif")));
    // The end text shows the errors in place of the log, so the line about the missing file is
    // looked for in the log itself.
    EXPECT_TRUE(f.controller.state().snapshot().texttoadd.contains(QStringLiteral("gone.tif is missing\n")));
    // Pages 1 and 2 are kept although page 3 fails: the row is reported and its good pages are
    // still written.
    EXPECT_EQ(pagecount(f.outPath("two.PDF")), 2);
    EXPECT_EQ(pagecount(f.outPath("ok.PDF")), 1);
    EXPECT_FALSE(QFile::exists(f.outPath("gone.PDF")));
}

// Opening a FIFO for reading normally blocks until some process opens it for writing. A worker
// that opened such an input without checking its type first would hang, and the run with it.
TEST(SplitRun, AnInputReplacedByAFifoAfterItWasAddedFailsItsRow)
{
    const QStringList traps{"doc.pdf", "photo.jpg", "picture.png", "scan.tif"};
    for (const bool merge : {false, true}) {
        RunFixture f;
        // Merged and separate output are both tried, as each has to turn the traps away for all
        // four kinds of input.
        f.options.mergealltosinglepdf = merge;
        f.options.singlepdfname = QStringLiteral("merged.pdf");
        std::vector<std::unique_ptr<fx::FifoGuard>> guards;
        for (const QString &name : traps) {
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(Qt::red);
            ASSERT_TRUE(name.endsWith(u".pdf")   ? fx::writePdf(f.inputPath(name))
                        : name.endsWith(u".tif") ? fx::writeTiff(f.inputPath(name), 1)
                                                 : picture.save(f.inputPath(name)));
            f.add(name);
            // The swap comes after add, so the examination saw a regular file and only the run can
            // notice the change.
            ASSERT_TRUE(QFile::remove(f.inputPath(name)));
            ASSERT_TRUE(fx::makenotregular(f.inputPath(name), fx::NotRegular::Fifo));
            guards.push_back(std::make_unique<fx::FifoGuard>(f.inputPath(name)));
        }
        ASSERT_TRUE(fx::writeTiff(f.inputPath("ok.tif"), 1));
        f.add(QStringLiteral("ok.tif"));
        ASSERT_EQ(f.list.count(), 5);

        ASSERT_TRUE(f.run()) << merge;
        // A guard that was waited on means something opened the FIFO and blocked, even if the run
        // ended later.
        for (const auto &guard : guards)
            EXPECT_FALSE(guard->waited()) << merge;
        const QString errors = f.controller.state().snapshot().errorlist;
        for (const QString &name : traps)
            EXPECT_TRUE(errors.contains(f.inputPath(name))) << merge << " " << name.toStdString();
        EXPECT_FALSE(errors.contains(f.inputPath("ok.tif"))) << merge;
        // Just ok.tif can be read, so the merged file has one page too.
        EXPECT_EQ(pagecount(f.outPath(merge ? "merged.pdf" : "ok.PDF")), 1) << merge;
    }
}

TEST(SplitRun, CorruptInputGoesToTheErrorListAndLeavesNoFile)
{
    RunFixture f;
    // Four escaped bytes and 18 characters make the length of 22. The space after the last escape
    // also ends it, as a hex escape takes in every hex digit that follows.
    ASSERT_TRUE(fx::writeBytes(f.inputPath("broken.jpg"), QByteArray("\xff\xd8\xff\xe0 not really a jpeg", 22)));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("fine.tif"), 1));
    f.add(QStringLiteral("broken.jpg"));
    f.add(QStringLiteral("fine.tif"));
    ASSERT_TRUE(f.run());
    // Trimming drops the line breaks around the entry. Exact equality then proves that broken.jpg
    // is listed once and fine.tif not at all.
    EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath("broken.jpg"));
    EXPECT_FALSE(QFile::exists(f.outPath("broken.PDF")));
    EXPECT_EQ(pagecount(f.outPath("fine.PDF")), 1);
}

TEST(SplitRun, APdfRowThatWritesNoPageLeavesNoFile)
{
    const struct
    {
        const char *name;
        QByteArray bytes; // empty: a two-page PDF
        const char *range;
    } cases[] = {
        {"unreadable.pdf", "%PDF-1.4\nnothing a reader can use\n", nullptr},
        {"empty.pdf", QByteArray(""), nullptr},
        {"short.pdf", QByteArray(), "5-6"},
    };
    for (const auto &c : cases) {
        RunFixture f;
        const QString name = QString::fromUtf8(c.name);
        // The range, not the bytes, decides what is written. The empty.pdf case has no bytes
        // either, but its range is null, so it becomes a file of zero length and not a two-page
        // PDF.
        if (c.range)
            ASSERT_TRUE(fx::writePdf(f.inputPath(name), fx::PdfOptions{2}));
        else
            ASSERT_TRUE(fx::writeBytes(f.inputPath(name), c.bytes));
        f.add(name);
        // Even an unreadable PDF is accepted into the list, so it is the run that must report it.
        ASSERT_EQ(f.list.count(), 1) << c.name << " " << f.examination.toStdString();
        if (c.range)
            f.list.setCell(0, FileListModel::RangeColumn, QString::fromUtf8(c.range));
        // An output left by the first run would show in the folder check at once. The second run
        // also shows that the error list starts afresh, since the path must appear once and not
        // twice.
        for (int run = 0; run < 2; ++run) { // a second run finds the name free again
            ASSERT_TRUE(f.run());
            EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath(name)) << c.name;
            EXPECT_EQ(QDir(f.outPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()) << c.name;
        }
    }
}

TEST(SplitRun, APdfPageTooLargeToRenderFailsItsRow)
{
    // At one pixel per point the first side asks for 400 million pixels. The second, 3e9, does not
    // even fit a 32-bit int, so it also tests the conversion of the size.
    for (const double side : {20000.0, 3e9}) {
        RunFixture f;
        ASSERT_TRUE(fx::writePdf(f.inputPath("huge.pdf"), {.pages = 1, .width = side, .height = side}));
        f.add(QStringLiteral("huge.pdf"));
        ASSERT_EQ(f.list.count(), 1) << f.examination.toStdString();
        // PNG output forces the page to be rendered.
        f.options.fileformat = row(fileformatRows(), "PNG");
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.controller.state().snapshot().errorlist.trimmed(), f.inputPath("huge.pdf")) << side;
        // Folders are listed as well, so a page folder made for the failed row must be gone too.
        EXPECT_EQ(QDir(f.outPath()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList()) << side;
    }
}

TEST(SplitRun, ARowWhoseOutputFolderIsMissingLogsItsLinesThenFails)
{
    const struct
    {
        const char *input;
        // The two inputs fail at different points. A TIFF row writes its PDF after each page, so
        // it stops at page 1 of 2; a PDF row goes through its pages first and writes once, so both
        // pages are in the log.
        const char *log; // newest line first
    } cases[] = {
        {"two.tif", "two.PDF is being Saved\ntwo.tif Page 1 is being Processed\ntwo.tif is being Processed\n"},
        {"doc.pdf", "doc.PDF is being Saved\ndoc.pdf Page 2 is being Processed\ndoc.pdf Page 1 is being Processed\n"
                    "doc.pdf is being Processed\n"},
    };
    for (const auto &c : cases) {
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("two.tif"), 2));
        ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{2}));
        f.add(QString::fromUtf8(c.input));
        f.options.savein = f.dir.filePath("gone/out");
        // Starts as a text no run produces, so a hook that was never called is not mistaken for an
        // empty error list.
        QString errorsWhenSaved = QStringLiteral("not seen");
        sethandoverhook([&](std::string_view step) {
            // Reading the list inside the hook fixes the order: the "is being Saved" line comes
            // first, and the failure is added only after it.
            if (step == "saved") // right after the row's " is being Saved"
                errorsWhenSaved = f.controller.state().snapshot().errorlist;
        });
        const bool ended = f.run();
        sethandoverhook(nullptr);
        ASSERT_TRUE(ended);
        const auto s = f.controller.state().snapshot();
        EXPECT_EQ(s.texttoadd.toStdString(), c.log) << c.input;
        EXPECT_EQ(errorsWhenSaved, QString()) << c.input;
        const QString input = f.inputPath(QString::fromUtf8(c.input));
        EXPECT_EQ(s.errorlist.trimmed(), input) << c.input;
        // The parent folder is tested, so a run that created any part of the missing path would
        // fail here.
        EXPECT_FALSE(QFileInfo::exists(f.dir.filePath("gone"))) << c.input;
    }
}

TEST(SplitRun, AStopRequestEndsTheWorkerAtItsNextRow)
{
    fx::TiffPage page;
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeTiff(dir.filePath("a.tif"), 1, page));
    FileListModel list;
    QString status;
    examinecandidate(QStringLiteral("a.tif"), dir.path(), Adder::AddFiles, list, status);
    RunState state;
    state.beginrun(true);
    // The stop is set before the worker starts, so the result does not depend on timing: the first
    // check for a stop already finds it.
    state.requeststop();
    SplitWorkerArgs args{&state, populatelist(list), RunOptions(), true, 0, 0, std::make_shared<PageFolders>()};
    args.options.msavein = dir.path();
    // Called on the test's own thread with hand-made arguments, so the state can be read as soon
    // as it returns, with nothing to tick or wait for.
    processsingle(args);
    const auto s = state.snapshot();
    // The newest line is on top, so this also shows that nothing was logged after the stop.
    EXPECT_TRUE(s.texttoadd.startsWith(QStringLiteral("Processing Terminated by User "))) << s.texttoadd.toStdString();
    // One worker sets both flags here. The run can then end without waiting for the other worker
    // to reach its own check.
    EXPECT_TRUE(s.boliao && s.boliao1);
    EXPECT_FALSE(s.isrunning);
    EXPECT_FALSE(QFile::exists(dir.filePath("a.PDF")));
}

TEST(SplitRun, PageFilesForJpgAndPng)
{
    RunFixture f;
    // Both inputs share the base name "scan", which makes their page folders collide. The first
    // has 12 pages, so its page numbers need two digits.
    ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 12, fx::TiffPage{100, 50, 8, 1}));
    ASSERT_TRUE(fx::writePdf(f.inputPath("scan.pdf"), fx::PdfOptions{2}));
    f.add(QStringLiteral("scan.tif"));
    f.add(QStringLiteral("scan.pdf"));
    // Pages 9 and 10 become "09" and "10" so that names sort in page order, while the two-page PDF
    // keeps plain "1" and "2".
    f.list.setCell(0, FileListModel::RangeColumn, QStringLiteral("9-10"));
    f.options.fileformat = row(fileformatRows(), "JPG");
    f.options.pdfauthor = QStringLiteral("A. Author");
    // The spaces must be trimmed before the text is used: the files below carry 200.
    f.options.dotsperinch = QStringLiteral(" 200 ");
    ASSERT_TRUE(f.run());
    EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());

    // One folder per row; the second row named like the first gets "_1".
    EXPECT_TRUE(QFile::exists(f.outPath("scan/scan 09.JPG")));
    EXPECT_TRUE(QFile::exists(f.outPath("scan/scan 10.JPG")));
    EXPECT_TRUE(QFile::exists(f.outPath("scan_1/scan 1.JPG")));
    EXPECT_TRUE(QFile::exists(f.outPath("scan_1/scan 2.JPG")));
    const QImage rendered(f.outPath("scan_1/scan 1.JPG"));
    // With no resize asked for, a PDF page is rendered at one pixel per point.
    EXPECT_EQ(rendered.size(), QSize(612, 792));
    const QJsonObject exif = ck::exifTags(f.outPath("scan/scan 09.JPG"));
    for (const auto &[tag, value] : {std::pair{"Artist", "A. Author"},
                                     {"Creator", "A. Author"},
                                     {"XResolution", "200"},
                                     {"YResolution", "200"},
                                     {"EncodingProcess", "Progressive DCT, Huffman coding"}})
        EXPECT_EQ(ck::exifValue(exif, QString::fromUtf8(tag)), QString::fromUtf8(value)) << tag;
    // The encoder writes no resolution of its own: JFIF gives the aspect ratio only, so no
    // viewer finds a size other than the stamped one.
    for (const QString &file : {f.outPath("scan/scan 09.JPG"), f.outPath("scan_1/scan 1.JPG")})
        EXPECT_EQ(tool(QStringLiteral("exiftool"),
                       {"-JFIF:ResolutionUnit", "-JFIF:XResolution", "-JFIF:YResolution", "-s3", file})
                      .toStdString(),
                  "None\n1\n1\n");

    RunFixture g;
    ASSERT_TRUE(fx::writeTiff(g.inputPath("one.tif"), 1, fx::TiffPage{100, 50, 8, 3}));
    g.add(QStringLiteral("one.tif"));
    g.options.fileformat = row(fileformatRows(), "PNG");
    g.options.resizeby = row(resizebyRows(), "Percentage");
    g.options.resizeto = row(resizetoRows(), "50");
    ASSERT_TRUE(g.run());
    // 100 x 50 pixels at 50 percent. A row with a single page gets no number in its file name.
    EXPECT_EQ(QImage(g.outPath("one/one.PNG")).size(), QSize(50, 25));
}

TEST(SplitRun, AFailedJpgRowLeavesNoEmptyPageFolder)
{
    // Wider than a JPEG can be: the page loads, its file cannot be written.
    RunFixture f;
    // JPEG stores the width in 16 bits, so 65535 is its limit and 70000 pixels cannot be encoded.
    // TIFF has no such limit, so the page itself loads.
    ASSERT_TRUE(fx::writeTiff(f.inputPath("wide.tif"), 1, fx::TiffPage{70000, 2, 8, 1}));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("old.tif"), 1, fx::TiffPage{70000, 2, 8, 1}));
    ASSERT_TRUE(fx::writeTiff(f.inputPath("fine.tif"), 1));
    f.add(QStringLiteral("wide.tif"));
    f.add(QStringLiteral("old.tif"));
    f.add(QStringLiteral("fine.tif"));
    ASSERT_TRUE(QDir().mkpath(f.outPath("old"))); // an earlier run's folder: not this row's to remove
    f.options.fileformat = row(fileformatRows(), "JPG");
    ASSERT_TRUE(f.run());
    const QString errors = f.controller.state().snapshot().errorlist;
    EXPECT_TRUE(errors.contains(f.inputPath("wide.tif")) && errors.contains(f.inputPath("old.tif")))
        << errors.toStdString();
    // Both rows fail, but only the folder this run made is removed. "old" was there before and
    // stays, although it is just as empty as the one that goes.
    EXPECT_EQ(QDir(f.outPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"fine", "old"}));
    EXPECT_TRUE(QFile::exists(f.outPath("fine/fine.JPG")));
}

TEST(SplitRun, StatusLinesComeInTheOrderOfTheRow)
{
    const struct
    {
        const char *input, *format;
        // Read each text from the bottom up. PDF output has one saved line after the last page,
        // while JPG and PNG have one after each page, before the next page starts.
        const char *log; // newest line first
    } cases[] = {
        {"two.tif", "PDF",
         "All Done\ntwo.PDF is being Saved\ntwo.tif Page 2 is being Processed\ntwo.tif Page 1 is being Processed\n"
         "two.tif is being Processed\n"},
        {"two.tif", "JPG",
         "All Done\ntwo 2.JPG is being Saved\ntwo.tif Page 2 is being Processed\ntwo 1.JPG is being Saved\n"
         "two.tif Page 1 is being Processed\ntwo.tif is being Processed\n"},
        {"doc.pdf", "PDF",
         "All Done\ndoc.PDF is being Saved\ndoc.pdf Page 2 is being Processed\ndoc.pdf Page 1 is being Processed\n"
         "doc.pdf is being Processed\n"},
        {"doc.pdf", "PNG",
         "All Done\ndoc 2.PNG is being Saved\ndoc.pdf Page 2 is being Processed\ndoc 1.PNG is being Saved\n"
         "doc.pdf Page 1 is being Processed\ndoc.pdf is being Processed\n"},
        {"gone.tif", "PDF", "gone.tif is missing\n"}, // the log; the end text shows the error list
    };
    for (const auto &c : cases) {
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("two.tif"), 2));
        ASSERT_TRUE(fx::writeTiff(f.inputPath("gone.tif"), 2));
        ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{2}));
        f.add(QString::fromUtf8(c.input));
        // Deleted in each case, after add, but it matters only for the case that added gone.tif;
        // the others never use the file.
        QFile::remove(f.inputPath("gone.tif"));
        f.options.fileformat = row(fileformatRows(), c.format);
        ASSERT_TRUE(f.run());
        if (QString::fromUtf8(c.input) == u"gone.tif") {
            EXPECT_EQ(f.controller.state().snapshot().texttoadd.toStdString(), c.log);
            const QString end = QStringLiteral("All Done\nThese TIFFs could not be processed\n\n");
            EXPECT_EQ(f.controller.display().statustext, end + f.inputPath("gone.tif") + QStringLiteral("\n\n"));
        } else {
            EXPECT_EQ(f.controller.display().statustext.toStdString(), c.log) << c.input << " " << c.format;
        }
        // The progress counter moves on for a finished row and stays at 0 for a missing input.
        EXPECT_EQ(f.controller.state().snapshot().nowvalue, QString::fromUtf8(c.input) == "gone.tif" ? 0 : 1);
    }
}

TEST(SplitRun, PercentageScalesATurnedPdfPageAsItIsShown)
{
    // A portrait page turned a quarter: it shows as 792 x 612 points, and half of that is a
    // landscape 396 x 306, not its unturned box squeezed.
    RunFixture f;
    // Written outside the input folder, as it is only the source for the turned copy that is added
    // to the list.
    ASSERT_TRUE(fx::writePdf(f.dir.filePath("upright.pdf"), fx::PdfOptions{1}));
    int code = 0;
    tool(QStringLiteral("qpdf"),
         {QStringLiteral("--rotate=+90"), f.dir.filePath("upright.pdf"), f.inputPath("turned.pdf")}, &code);
    ASSERT_EQ(code, 0);
    f.add(QStringLiteral("turned.pdf"));
    f.options.resizeby = row(resizebyRows(), "Percentage");
    f.options.resizeto = row(resizetoRows(), "50");
    ASSERT_TRUE(f.run());
    // 792 / 2 = 396 wide and 612 / 2 = 306 high.
    EXPECT_EQ(ck::pageSize(ck::pdfInfo(f.outPath("turned.PDF"))), QSizeF(396, 306));
    EXPECT_TRUE(ck::qpdfCheck(f.outPath("turned.PDF")));
}

TEST(SplitRun, WritesAndHandOversFollowTheRoadAndWorkersNeverSleep)
{
    // A write step hands over after writing, between its tools and after them, the finishing
    // pass after its line and before its tools; a page file after it is saved, a rendered PDF
    // page around its rescaling. Recompression's own hand-over after a smaller result is left
    // out. No worker sleeps.
    const std::string w = "written", r = "recompressed", v = "patched", s = "saved", fin = "finishing",
                      p = "page file saved", rs = "rescale", rd = "rescaled";
    const struct
    {
        const char *input, *format, *range;
        // A TIFF row writes, recompresses and patches once per page, so "1-3" gives that group
        // three times before the finishing pass. In "1,9,2" the row stops at page 9, so page 2 is
        // never written and the group appears once. A PDF row writes a single time for all its
        // pages.
        std::vector<std::string> steps;
    } cases[] = {
        {"three.tif", "PDF", "1-3", {w, r, v, w, r, v, w, r, v, s, fin, r, v}},
        {"three.tif", "PDF", "1,9,2", {w, r, v, s, fin, r, v}}, // page 9 fails: written once
        {"doc.pdf", "PDF", "1-3", {w, r, v, s, fin, r, v}},
        {"three.tif", "PNG", "1-2", {p, p}},
        {"doc.pdf", "PNG", "1-2", {rs, rd, rd, p, rs, rd, rd, p}},
    };
    for (const auto &c : cases) {
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("three.tif"), 3));
        ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{3}));
        f.add(QString::fromUtf8(c.input));
        f.list.setCell(0, FileListModel::RangeColumn, QString::fromUtf8(c.range));
        f.options.fileformat = row(fileformatRows(), c.format);
        const auto trace = f.tracedrun();
        ASSERT_TRUE(trace.ended);
        EXPECT_EQ(trace.steps, c.steps) << c.input << " " << c.format << " " << c.range;
        // Pauses are recorded when they are asked for, so an empty list means that no worker even
        // requested one.
        EXPECT_TRUE(trace.pauses.empty()) << c.input << " " << c.format << " " << c.range;
    }
}

TEST(SplitRun, PdfPagesFollowTheRangeOrderRepeatsIncluded)
{
    // With "None" and with "Percentage" the pages may be built in different ways, and the order
    // has to hold for both.
    for (const char *resizeby : {"None", "Percentage"}) {
        RunFixture f;
        ASSERT_TRUE(fx::writePdf(f.inputPath("doc.pdf"), fx::PdfOptions{3}));
        f.add(QStringLiteral("doc.pdf"));
        // Page 3 is asked for twice, so the output has three pages and the list is neither sorted
        // nor stripped of repeats.
        f.list.setCell(0, FileListModel::RangeColumn, QStringLiteral("3,1,3"));
        f.options.resizeby = row(resizebyRows(), resizeby);
        ASSERT_TRUE(f.run());
        EXPECT_EQ(f.controller.state().snapshot().errorlist, QString()) << resizeby;
        ASSERT_EQ(pagecount(f.outPath("doc.PDF")), 3) << resizeby;
        EXPECT_TRUE(ck::qpdfCheck(f.outPath("doc.PDF"))) << resizeby;
        const QString text = tool(QStringLiteral("pdftotext"), {f.outPath("doc.PDF"), QStringLiteral("-")});
        // Looks for page 3 from the front, page 1 from the front and page 3 from the back. If page
        // 3 came only once, first and third would be equal and the chain of comparisons below
        // could not hold.
        const qsizetype first = text.indexOf(QStringLiteral("Page 3")), second = text.indexOf(QStringLiteral("Page 1")),
                        third = text.lastIndexOf(QStringLiteral("Page 3"));
        EXPECT_TRUE(first >= 0 && first < second && second < third) << resizeby << "\n" << text.toStdString();
    }
}

TEST(SplitRun, AnUnknownOutputFormatWritesNothing)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("a.tif"), 2));
    f.add(QStringLiteral("a.tif"));
    // The row -1 captures as OutputFormat::Other, which matches none of the output kinds, and the
    // run still has to reach its end.
    f.options.fileformat = -1; // a profile can carry a row the popup does not have
    ASSERT_TRUE(f.run());
    EXPECT_TRUE(f.controller.display().statustext.startsWith(QStringLiteral("All Done\n")));
    // The folder must be quite empty, so not even a page folder may be made for the row.
    EXPECT_TRUE(QDir(f.outPath()).isEmpty());
}
