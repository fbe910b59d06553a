// The passes after each write step (qf, then the version patch through perl) run only where
// they may change the file: the file after every step is the same as when both run every time.
#include "runs_fixture.h"

#include "engine/writestep.h"
#include "support/fixtures.h"
#include "support/imagepdf.h"
#include "support/pdfchecks.h"
#include "system/pause.h"
#include "system/resources.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;

namespace {

// A page whose grey image holds far fewer bytes than its size asks for: qf can do nothing
// with it, but only its data tells, so qf has to run after every step that adds it.
bool writeShortImagePdf(const QString &path)
{
    const QString whole = path + QStringLiteral(".whole");
    if (!fx::writeImagePdf(whole, fx::tinyFlatGreyPages(1)))
        return false;
    {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(whole).constData());
        QPDFObjectHandle image = QPDFPageObjectHelper(pdf.getAllPages().at(0)).getImages().begin()->second;
        image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(500));
        const QByteArray name = QFile::encodeName(path);
        QPDFWriter writer(pdf, name.constData());
        writer.write();
    }
    return QFile::remove(whole);
}

// A run's inputs and options.
struct RunCase
{
    const char *name;
    std::function<bool(RunFixture &)> setup;
    QString output;
    int qfStarts, perlStarts; // with the passes skipped where they cannot change the file
    int steps;                // write steps and the finishing pass: the starts of each with every pass run
};

bool faxrow(RunFixture &f, int version)
{
    f.options.pdfversionnumber = version;
    const bool made = fx::writeTiff(f.inputPath("fax.tif"), 4, {1728, 1100, 1, 1});
    f.add(QStringLiteral("fax.tif"));
    return made;
}

bool scanrow(RunFixture &f, const fx::TiffPage &page)
{
    f.options.pdfcompressionlevel = 4;
    f.options.pdfversionnumber = 7;
    const bool made = fx::writeTiff(f.inputPath("scan.tif"), 3, page);
    f.add(QStringLiteral("scan.tif"));
    return made;
}

bool mergedrows(RunFixture &f, int level, const std::vector<QString> &names)
{
    f.options.mergealltosinglepdf = true;
    f.options.singlepdfname = QStringLiteral("m.pdf");
    f.options.pdfcompressionlevel = level - 1;
    bool made = true;
    for (const QString &name : names) {
        const QString path = f.inputPath(name);
        if (name == u"scan.tif") {
            made = made && fx::writeTiff(path, 2, {300, 420, 8, 1});
        } else if (name == u"tiny.pdf") {
            made = made && fx::writeImagePdf(path, fx::tinyFlatGreyPages(2));
        } else if (name == u"short.pdf") {
            made = made && writeShortImagePdf(path);
        } else if (name.startsWith(u"photos")) {
            // Quality 20 is below every level's but the lowest: such a JPEG stays as it is.
            fx::ImagePdfOptions photos{.pages = 2,
                                       .pageWidth = 144,
                                       .pageHeight = 144,
                                       .imageWidth = 200,
                                       .imageHeight = 200,
                                       .filter = fx::ImageFilter::Dct};
            photos.jpegQuality = name == u"photos20.pdf" ? 20 : 95;
            made = made && fx::writeImagePdf(path, photos);
        } else {
            made = made && fx::writePdf(path, {.pages = 2, .annotated = true});
        }
        f.add(name);
    }
    return made;
}

std::vector<RunCase> runcases()
{
    return {
        // The first page and the last are written whole, with the writer's header 1.3.
        {"fax, PDF 1.4", [](RunFixture &f) { return faxrow(f, 4); }, "fax.PDF", 0, 2, 5},
        {"fax, PDF 1.3", [](RunFixture &f) { return faxrow(f, 3); }, "fax.PDF", 0, 0, 5},
        // 600 pixels at 300 dpi fill 144 points: the level's resolution, nothing to scale.
        {"grey scan at level 5, PDF 1.7",
         [](RunFixture &f) {
             return scanrow(f, {600, 900, 8, 1});
         },
         "scan.PDF", 0, 2, 4},
        // 620 pixels fill 148 points: 617 pixels at the level's 300 dpi, and the scaled picture
        // is not the smaller, so it stays as it is, but only its data tells: qf runs each step.
        {"grey scan at level 5 shown a little smaller than its pixels",
         [](RunFixture &f) {
             return scanrow(f, {620, 877, 8, 1});
         },
         "scan.PDF", 4, 2, 4},
        {"merge at level 1",
         [](RunFixture &f) {
             return mergedrows(f, 1, {"a.pdf", "scan.tif", "b.pdf"});
         },
         "m.pdf", 0, 2, 4},
        {"merge at level 3: unfiltered images, photos above and below its quality",
         [](RunFixture &f) {
             return mergedrows(f, 3, {"tiny.pdf", "photos95.pdf", "scan.tif", "photos20.pdf"});
         },
         "m.pdf", 0, 2, 5},
        // Steps that add the short image, and the finishing pass, run qf.
        {"merge with an image only its data tells qf cannot change",
         [](RunFixture &f) {
             return mergedrows(f, 1, {"a.pdf", "short.pdf", "scan.tif"});
         },
         "m.pdf", 3, 2, 4},
    };
}

// The file after each step's passes, creation dates and /ID zeroed: they are all two runs
// tell apart.
std::vector<QByteArray> filesaftereachstep(const RunCase &c, bool forced)
{
    RunFixture f;
    if (!c.setup(f))
        return {};
    const QString out = f.outPath(c.output);
    std::vector<QByteArray> files;
    setpassesforcedfortests(forced);
    sethandoverhook([&](std::string_view step) {
        if (step == "patched")
            files.push_back(fx::fileBytes(out));
    });
    const bool ended = f.run();
    sethandoverhook(nullptr);
    setpassesforcedfortests(false);
    if (!ended || !f.controller.state().snapshot().errorlist.isEmpty())
        return {};
    static const QRegularExpression varying(QStringLiteral("D:[0-9]{14}|/ID \\[<[0-9a-f]+><[0-9a-f]+>\\]"));
    for (QByteArray &file : files) {
        QString text = QString::fromLatin1(file);
        for (auto match = varying.globalMatch(text); match.hasNext();) {
            const auto found = match.next();
            for (qsizetype i = found.capturedStart(); i < found.capturedEnd(); ++i)
                if (text[i].isDigit() || (text[i] >= u'a' && text[i] <= u'f'))
                    text[i] = u'0';
        }
        file = text.toLatin1();
    }
    return files;
}

} // namespace

TEST(FinishingPasses, TheFileAfterEveryStepIsTheSameAsWithEveryPassRun)
{
    for (const RunCase &c : runcases()) {
        SCOPED_TRACE(c.name);
        const std::vector<QByteArray> skipped = filesaftereachstep(c, false);
        const std::vector<QByteArray> forced = filesaftereachstep(c, true);
        ASSERT_EQ(skipped.size(), size_t(c.steps));
        ASSERT_EQ(forced.size(), skipped.size());
        for (size_t i = 0; i < skipped.size(); ++i)
            EXPECT_TRUE(skipped[i] == forced[i]) << "after step " << i + 1;
    }
}

// qf and perl start only for a step whose pass may change the file.
TEST(FinishingPasses, QfAndPerlStartOnlyWhereTheyMayChangeTheFile)
{
    QTemporaryDir fakes;
    const QString counts = fakes.filePath("starts");
    const QString realqf = resourcesfolder() + QStringLiteral("/qf");
    ASSERT_TRUE(QDir(fakes.path()).mkdir(QStringLiteral("resources")) &&
                QDir(fakes.path()).mkdir(QStringLiteral("bin")));
    const QByteArray count = "echo $(basename \"$0\") >> '" + QFile::encodeName(counts) + "'\n";
    ASSERT_TRUE(fx::writeScript(fakes.filePath("resources/qf"),
                                "#!/bin/sh\n" + count + "exec '" + QFile::encodeName(realqf) + "' \"$@\"\n"));
    ASSERT_TRUE(QFile::link(resourcesfolder() + QStringLiteral("/qfscale.so"), fakes.filePath("resources/qfscale.so")));
    ASSERT_TRUE(fx::writeScript(fakes.filePath("bin/perl"), "#!/bin/sh\n" + count + "exec /usr/bin/perl \"$@\"\n"));
    const QByteArray path = qgetenv("PATH");
    setresourcesfolder(fakes.filePath("resources"));
    qputenv("PATH", QFile::encodeName(fakes.filePath("bin")) + ':' + path);
    for (const RunCase &c : runcases()) {
        for (const bool forced : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (forced ? ", every pass run" : ""));
            QFile::remove(counts);
            RunFixture f;
            ASSERT_TRUE(c.setup(f));
            setpassesforcedfortests(forced);
            const bool ended = f.run();
            setpassesforcedfortests(false);
            ASSERT_TRUE(ended);
            EXPECT_TRUE(f.controller.state().snapshot().errorlist.isEmpty());
            EXPECT_TRUE(checks::qpdfCheck(f.outPath(c.output)));
            const QByteArray started = fx::fileBytes(counts);
            EXPECT_EQ(started.count("qf\n"), forced ? c.steps : c.qfStarts);
            EXPECT_EQ(started.count("perl\n"), forced ? c.steps : c.perlStarts);
        }
    }
    setresourcesfolder(QString());
    qputenv("PATH", path);
}
