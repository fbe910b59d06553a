#include "runs_fixture.h"

#include "pdf/pdfdocument.h"
#include "pdf/pdfoutputdocument.h"
#include "pdftools/pdftools.h"
#include "support/fixtures.h"
#include "support/imagefixtures.h"
#include "support/imagepdf.h"
#include "support/pdfchecks.h"
#include "system/pause.h"
#include "system/resources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;

namespace {

struct Final
{
    QString images;      // pdfimages -list
    QStringList stored;  // md5 of each image as stored (decrypted)
    QStringList decoded; // md5 of each image as pdfimages decodes it
    QString info;        // pdfinfo without its dates
    QString encryption;  // qpdf --show-encryption
    QByteArray header;   // the file's first line
};

Final finalfile(const QString &pdf, const QString &password)
{
    Final f;
    const QStringList withPassword = password.isEmpty() ? QStringList{} : QStringList{QStringLiteral("-upw"), password};
    f.images = tool(QStringLiteral("pdfimages"), withPassword + QStringList{QStringLiteral("-list"), pdf});
    f.info = tool(QStringLiteral("pdfinfo"), withPassword + QStringList{pdf});
    f.info.remove(QRegularExpression(QStringLiteral("(CreationDate|ModDate):[^\n]*\n")));
    f.encryption =
        tool(QStringLiteral("qpdf"), {QStringLiteral("--password-file=-"), QStringLiteral("--show-encryption"), pdf},
             nullptr, password.toUtf8());
    for (const auto &image : checks::imageStreams(pdf, password))
        f.stored << image.filter + QString::number(image.width) + u'x' + QString::number(image.height) + u' ' +
                        QString::fromLatin1(QCryptographicHash::hash(image.raw, QCryptographicHash::Md5).toHex());
    QTemporaryDir folder;
    tool(QStringLiteral("pdfimages"),
         withPassword + QStringList{QStringLiteral("-png"), pdf, folder.filePath("image")});
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files, QDir::Name)) {
        QFile decoded(folder.filePath(name));
        if (decoded.open(QIODevice::ReadOnly))
            f.decoded << name + u' ' +
                             QString::fromLatin1(
                                 QCryptographicHash::hash(decoded.readAll(), QCryptographicHash::Md5).toHex());
    }
    QFile file(pdf);
    if (file.open(QIODevice::ReadOnly))
        f.header = file.readLine();
    return f;
}

struct RowCase
{
    const char *name;
    int pages;         // of the TIFF
    const char *range; // empty: all
    int level;         // compression level row
    const char *password;
    fx::TiffPage page;
    int appended; // write steps that only added to the file
};

// The final file written with appends against the one written whole.
void expectsame(const Final &appended, const Final &whole)
{
    EXPECT_EQ(appended.images, whole.images);
    EXPECT_EQ(appended.stored, whole.stored);
    EXPECT_EQ(appended.decoded, whole.decoded);
    EXPECT_EQ(appended.info, whole.info);
    EXPECT_EQ(appended.encryption, whole.encryption);
    EXPECT_EQ(appended.header, whole.header);
}

} // namespace

// The final file of a row is the same whether its pages were appended to the file one by
// one or the whole document was written after every page.
TEST(AppendedWrites, TheFinalFileOfARowIsTheSameAsWithWholeWrites)
{
    const fx::TiffPage grey{620, 877, 8, 1};
    const fx::TiffPage fax{1728, 1100, 1, 1};
    const std::vector<RowCase> cases{
        // Every page but the first and the last is appended.
        {"grey scan", 5, "", 0, "", grey, 3},
        {"grey scan, encrypted", 4, "", 0, "open sesame", grey, 2},
        // At a level, each page's pictures are brought to it as the page is made: qf finds
        // nothing to do after the write, and the next page is appended.
        {"grey scan, level 2", 5, "", 1, "", grey, 3},
        {"grey scan, encrypted, level 5", 4, "", 4, "open sesame", grey, 2},
        {"fax, highest level", 3, "", 8, "", fax, 1},
        {"encrypted, highest level", 3, "", 8, "open sesame", grey, 1},
        // Pages 2 and 3 are appended; the missing page 4 ends the row with a whole write.
        {"a row that ends early", 3, "1-5", 0, "open sesame", grey, 2},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Final> finals;
        for (const bool appends : {true, false}) {
            RunFixture f;
            ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), c.pages, c.page));
            f.add(QStringLiteral("scan.tif"));
            if (*c.range)
                f.list.setCell(0, FileListModel::RangeColumn, QString::fromUtf8(c.range));
            f.options.pdfcompressionlevel = c.level;
            f.options.pdfpassword = QString::fromUtf8(c.password);
            f.options.pdftitle = QStringLiteral("Scans");
            f.options.pdfversionnumber = 6;
            PdfOutputDocument::setAppendsForTests(appends);
            QByteArray before;
            int grown = 0;
            sethandoverhook([&](std::string_view step) {
                if (step != "written")
                    return;
                // The version patch rewrote the first line since; it keeps its length.
                const QByteArray now = fx::fileBytes(f.outPath("scan.PDF"));
                const qsizetype header = before.indexOf('\n') + 1;
                grown += header > 0 && now.size() > before.size() && now.mid(header).startsWith(before.mid(header));
                before = now;
            });
            const bool ended = f.run();
            sethandoverhook(nullptr);
            PdfOutputDocument::setAppendsForTests(true);
            ASSERT_TRUE(ended);
            EXPECT_EQ(grown, appends ? c.appended : 0);
            finals.push_back(finalfile(f.outPath("scan.PDF"), QString::fromUtf8(c.password)));
        }
        const Final &appended = finals[0], &whole = finals[1];
        EXPECT_EQ(appended.decoded.size(), c.pages);
        EXPECT_EQ(appended.stored.size(), c.pages);
        expectsame(appended, whole);
        EXPECT_TRUE(appended.info.contains(QRegularExpression(QStringLiteral("Pages: +%1\n").arg(c.pages))))
            << appended.info.toStdString();
    }
}

namespace {

// The annotations of every page as qpdf reads them: subtype, texts and link addresses.
QStringList annotations(const QString &pdf, const QString &password)
{
    QStringList found;
    const auto opened = PdfDocument::open(pdf, password);
    if (!opened.ok())
        return {QStringLiteral("cannot open")};
    for (int i = 0; i < opened.value()->pageCount(); ++i) {
        QPDFObjectHandle annots = opened.value()->page(i)->getObjectHandle().getKey("/Annots");
        if (!annots.isArray())
            continue;
        for (QPDFObjectHandle annot : annots.aitems()) {
            QString line = QString::number(i + 1) + u' ' + QString::fromStdString(annot.getKey("/Subtype").unparse());
            for (const char *key : {"/Contents", "/T", "/M"})
                if (annot.getKey(key).isString())
                    line += u' ' + QString::fromStdString(annot.getKey(key).getUTF8Value());
            if (annot.getKey("/A").isDictionary())
                line += u' ' + QString::fromStdString(annot.getKey("/A").getKey("/URI").getUTF8Value());
            found << line;
        }
    }
    return found;
}

} // namespace

// Each merged row before the last is appended to the file (pages of other PDFs with their
// fonts, annotations and shared resources, as well as picture pages); after every row the file
// opens with every page so far, passes qpdf --check and stays encrypted when it must; and the
// merged file is the same as with whole writes.
TEST(AppendedWrites, EachMergedRowIsAppendedAndTheMergedFileIsTheSameAsWithWholeWrites)
{
    struct MergeCase
    {
        const char *name;
        int level;
        const char *password;
        int appended; // write steps that only added to the file
    };
    const fx::TiffPage grey{300, 420, 8, 1};
    const std::vector<MergeCase> cases{
        {"plain", 0, "", 3},
        {"encrypted", 0, "open sesame", 3},
        {"encrypted, highest level", 8, "open sesame", 3},
    };
    for (const MergeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString password = QString::fromUtf8(c.password);
        std::vector<Final> finals;
        std::vector<QStringList> notes, texts;
        for (const bool appends : {true, false}) {
            RunFixture f;
            ASSERT_TRUE(fx::writePdf(f.inputPath("a.pdf"), {.pages = 2, .title = "A", .annotated = true}));
            ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 2, grey));
            ASSERT_TRUE(fx::writePdf(f.inputPath("b.pdf"), {.pages = 3, .annotated = true}));
            ASSERT_TRUE(fx::writeTiff(f.inputPath("c.tif"), 1, grey));
            ASSERT_TRUE(fx::writePdf(f.inputPath("d.pdf"), {.pages = 1}));
            for (const char *name : {"a.pdf", "scan.tif", "b.pdf", "c.tif", "d.pdf"})
                f.add(QString::fromUtf8(name));
            f.options.mergealltosinglepdf = true;
            f.options.singlepdfname = QStringLiteral("m.pdf");
            f.options.pdfcompressionlevel = c.level;
            f.options.pdfpassword = password;
            f.options.pdftitle = QStringLiteral("Merged");
            const QString out = f.outPath("m.pdf");
            PdfOutputDocument::setAppendsForTests(appends);
            QByteArray before;
            int grown = 0;
            std::vector<int> pages;
            std::vector<bool> sound, locked;
            std::vector<QStringList> stepNotes, stepTexts;
            sethandoverhook([&](std::string_view step) {
                if (step != "written")
                    return;
                stepNotes.push_back(annotations(out, password));
                stepTexts.push_back(checks::pdfText(out, password).split(u'\f'));
                const QByteArray now = fx::fileBytes(out);
                const qsizetype header = before.indexOf('\n') + 1;
                grown += header > 0 && now.size() > before.size() && now.mid(header).startsWith(before.mid(header));
                before = now;
                const auto opened = PdfDocument::open(out, password);
                pages.push_back(opened.ok() ? opened.value()->pageCount() : -1);
                sound.push_back(checks::qpdfCheck(out, password));
                locked.push_back(PdfDocument::open(out).kind() == FailureKind::Locked);
            });
            const bool ended = f.run();
            sethandoverhook(nullptr);
            PdfOutputDocument::setAppendsForTests(true);
            ASSERT_TRUE(ended);
            EXPECT_EQ(pages, (std::vector<int>{2, 4, 7, 8, 9}));
            EXPECT_EQ(sound, std::vector<bool>(5, true));
            EXPECT_EQ(locked, std::vector<bool>(5, !password.isEmpty()));
            EXPECT_EQ(grown, appends ? c.appended : 0);
            EXPECT_TRUE(checks::qpdfCheck(out, password));
            EXPECT_TRUE(f.controller.state().snapshot().errorlist.isEmpty());
            finals.push_back(finalfile(out, password));
            notes.push_back(annotations(out, password));
            texts.push_back(checks::pdfText(out, password).split(u'\f'));
            // Every step reads as the first pages of the merged file: texts, notes and links.
            for (size_t k = 0; k < stepNotes.size(); ++k) {
                EXPECT_EQ(stepNotes[k], notes.back().mid(0, stepNotes[k].size())) << k;
                const qsizetype shown = stepTexts[k].size() - 1; // the text ends with a page break
                EXPECT_EQ(shown, pages[k]) << k;
                EXPECT_EQ(stepTexts[k].mid(0, shown), texts.back().mid(0, shown)) << k;
            }
            EXPECT_EQ(stepNotes.at(2).size(), 10); // both PDFs' notes and links after the third row
        }
        const Final &appended = finals[0], &whole = finals[1];
        EXPECT_EQ(appended.stored.size(), 3);
        expectsame(appended, whole);
        EXPECT_EQ(notes[0].size(), 10);
        EXPECT_TRUE(notes[0].contains(QStringLiteral("7 /Text Note on page 3 A. Author D:20240101120000Z")))
            << notes[0].join(u'\n').toStdString();
        EXPECT_EQ(notes[0], notes[1]);
        EXPECT_EQ(texts[0], texts[1]);
        EXPECT_TRUE(texts[0].join(u' ').contains(QStringLiteral("Page 3"))) << texts[0].join(u'|').toStdString();
    }
}

// A merge that ends before its last row (here a stop after an appended row) still leaves the
// file written whole: one xref section, every merged page.
TEST(AppendedWrites, AMergeStoppedAfterAnAppendedRowLeavesItsFileWrittenWhole)
{
    RunFixture f;
    for (const char *name : {"a.pdf", "b.pdf", "c.pdf"}) {
        ASSERT_TRUE(fx::writePdf(f.inputPath(QString::fromUtf8(name)), {.pages = 2, .annotated = true}));
        f.add(QString::fromUtf8(name));
    }
    f.options.mergealltosinglepdf = true;
    f.options.singlepdfname = QStringLiteral("m.pdf");
    const QString out = f.outPath("m.pdf");
    std::vector<int> sections; // xref sections at each write step
    RunController *controller = &f.controller;
    sethandoverhook([&](std::string_view step) {
        if (step != "written")
            return;
        sections.push_back(int(fx::fileBytes(out).count("startxref")));
        if (sections.size() == 2)
            controller->state().requeststop();
    });
    const bool ended = f.run();
    sethandoverhook(nullptr);
    ASSERT_TRUE(ended);
    // The first row written whole, the second appended, then written whole once more.
    EXPECT_EQ(sections, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(fx::fileBytes(out).count("startxref"), 1);
    EXPECT_EQ(pagecount(out), 4);
    EXPECT_TRUE(checks::qpdfCheck(out));
    EXPECT_TRUE(f.controller.display().statustext.contains(QStringLiteral("Processing Terminated By User ")));
}

// A row at a compression level ends with the images qf makes of the row's own pictures, each
// recompressed once: the same, stream for stream, as qf run on the row written at level "1"
// (which keeps the pictures as they are). On the merge road the same holds for the images of
// pages copied from a PDF.
TEST(AppendedWrites, TheFinalImagesAreQfsOfTheRowsOwnPictures)
{
    // Grey scans with noise, as JPEG codes them smaller than Flate.
    std::vector<imagefixtures::TiffImage> scans(3);
    std::mt19937 rng(12345);
    for (auto &scan : scans) {
        scan.width = 620;
        scan.height = 877;
        scan.samples.resize(qsizetype(scan.width) * scan.height);
        for (qsizetype i = 0; i < scan.samples.size(); ++i)
            scan.samples[i] = char(160 + int(i % scan.width) / 8 + int(rng() % 48));
    }
    const auto runrow = [&](bool merge, int level, const QString &keep) {
        RunFixture f;
        if (!imagefixtures::writeTiffImages(f.inputPath("scan.tif"), scans))
            return false;
        f.add(QStringLiteral("scan.tif"));
        if (merge) {
            if (!fx::writeImagePdf(f.inputPath("photos.pdf"), {.pages = 2, .filter = fx::ImageFilter::Dct}))
                return false;
            f.add(QStringLiteral("photos.pdf"));
            f.options.mergealltosinglepdf = true;
            f.options.singlepdfname = QStringLiteral("m.pdf");
        }
        f.options.pdfcompressionlevel = level - 1;
        if (!f.run())
            return false;
        QFile::remove(keep);
        return QFile::copy(f.outPath(merge ? "m.pdf" : "scan.PDF"), keep);
    };
    QTemporaryDir folder;
    for (const bool merge : {false, true}) {
        const QString original = folder.filePath("level1.pdf");
        ASSERT_TRUE(runrow(merge, 1, original));
        for (const int level : {2, 5, 9}) {
            SCOPED_TRACE(std::string(merge ? "merged" : "split") + " at level " + std::to_string(level));
            const QString filter = folder.filePath("filter");
            QFile file(filter);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(qpdfencryptor::filterdescription(level).toUtf8() + '\n');
            file.close();
            const QString direct = folder.filePath("direct.pdf");
            int code = -1;
            tool(resourcesfolder() + QStringLiteral("/qf"), {original, filter, direct}, &code);
            ASSERT_EQ(code, 0);
            const QString row = folder.filePath("row.pdf");
            ASSERT_TRUE(runrow(merge, level, row));
            const auto expected = checks::imageStreams(direct);
            const auto made = checks::imageStreams(row);
            ASSERT_EQ(made.size(), merge ? 5u : 3u);
            ASSERT_EQ(made.size(), expected.size());
            for (size_t i = 0; i < made.size(); ++i) {
                EXPECT_EQ(made[i].filter, expected[i].filter) << i;
                EXPECT_EQ(made[i].width, expected[i].width) << i;
                EXPECT_EQ(made[i].height, expected[i].height) << i;
                EXPECT_TRUE(made[i].raw == expected[i].raw) << i;
            }
            EXPECT_EQ(made[0].filter, "/DCTDecode");
            EXPECT_EQ(made[0].width < 620, level != 2) << made[0].width; // downsampled below 600 dpi
            if (merge) {
                // The photos (quality 95) are coded again at the level's quality.
                EXPECT_NE(made.back().raw, checks::imageStreams(original).back().raw);
            }
            EXPECT_TRUE(checks::qpdfCheck(row));
        }
    }
}

// The images of a page are brought to the level only where that makes them smaller: no level
// gives a larger file than level "1" (tiny flat grey images, unfiltered in the input, where
// the writer's Flate beats any JPEG), and qf run over the finished file finds nothing to do.
TEST(AppendedWrites, NoLevelGivesALargerFileThanLevelOneAndQfFindsNothingLeft)
{
    const fx::ImagePdfOptions tiny = fx::tinyFlatGreyPages(3);
    QTemporaryDir folder;
    for (const bool merge : {false, true}) {
        qint64 levelOne = 0;
        for (int level = 1; level <= 9; ++level) {
            SCOPED_TRACE(std::string(merge ? "merged" : "split") + " at level " + std::to_string(level));
            RunFixture f;
            ASSERT_TRUE(fx::writeImagePdf(f.inputPath("tiny.pdf"), tiny));
            f.add(QStringLiteral("tiny.pdf"));
            if (merge) {
                ASSERT_TRUE(fx::writeImagePdf(f.inputPath("tiny2.pdf"), tiny));
                f.add(QStringLiteral("tiny2.pdf"));
                f.options.mergealltosinglepdf = true;
                f.options.singlepdfname = QStringLiteral("m.pdf");
            }
            f.options.pdfcompressionlevel = level - 1;
            ASSERT_TRUE(f.run());
            const QString out = f.outPath(merge ? "m.pdf" : "tiny.PDF");
            const qint64 size = fx::fileSize(out);
            if (level == 1)
                levelOne = size;
            EXPECT_LE(size, levelOne);
            const QString filter = folder.filePath("filter");
            ASSERT_TRUE(fx::writeBytes(filter, qpdfencryptor::filterdescription(level).toUtf8() + '\n'));
            int code = -1;
            tool(resourcesfolder() + QStringLiteral("/qf"),
                 {QStringLiteral("--unchanged-exit"), out, filter, folder.filePath("again.pdf")}, &code);
            EXPECT_EQ(code, 5);
            EXPECT_TRUE(checks::qpdfCheck(out));
        }
    }
}
