// What runs meet in the folders they write into: a full disk, the longest names, and the
// temporaries that killed runs left there.
#include "runs_fixture.h"

#include "options/popuplists.h"
#include "support/exifchecks.h"
#include "support/fixtures.h"
#include "support/fullfolder.h"
#include "support/pdfchecks.h"
#include "system/pause.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace sorrelin;
using namespace sorrelin::testing;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

// Every file below `folder`, as paths relative to it.
QStringList filesbelow(const QString &folder)
{
    QStringList files;
    // Hidden and System make dot-named temporaries and broken links show up as well. Folders are
    // not listed, so an empty one goes unnoticed by the callers.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    // QDirIterator promises no order, and callers compare whole lists.
    files.sort();
    return files;
}

// 250 bytes in UTF-8 with the extension: 82 characters of 3 bytes each.
const QString kLongBase = QString::fromUtf8("\xe6\x96\x87").repeated(82);

} // namespace

TEST(OutputFolders, AFullDiskFailsTheRowOfEveryFormatAndWritesNoEmptyFile)
{
    // One folder serves all three formats, which is why each round fills it and has to remove the
    // filler again at its end.
    fx::FullFolder full;
    ASSERT_TRUE(full.ok()) << full.why().toStdString();
    for (const char *format : {"JPG", "PNG", "PDF"}) {
        RunFixture f;
        ASSERT_TRUE(fx::writeTiff(f.inputPath("small.tif"), 2)); // page files of a few hundred bytes
        f.add(QStringLiteral("small.tif"));
        f.options.fileformat = row(fileformatRows(), format);
        f.options.savein = full.path();
        // Filled last, right before the run, so that the run itself meets the full disk. The input
        // lies in the fixture's own folder.
        ASSERT_TRUE(full.fill());
        ASSERT_TRUE(f.run()) << format;
        // The input has two pages but is listed once: errors are counted by row.
        EXPECT_EQ(f.controller.state().snapshot().errorlist, f.inputPath("small.tif") + u'\n') << format;
        // The filler alone means that neither an output of zero bytes nor a temporary was left.
        EXPECT_EQ(filesbelow(full.path()), QStringList{"filler"}) << format;
        ASSERT_TRUE(QFile::remove(full.path("filler")));
    }
}

TEST(OutputFolders, TheLongestNamesAreWrittenOnEveryRoad)
{
    struct Case
    {
        const char *road;
        bool merge;
        const char *format;
    };
    for (const Case &c :
         {Case{"split PDF", false, "PDF"}, Case{"merged PDF", true, "PDF"}, Case{"page files", false, "JPG"}}) {
        RunFixture f;
        // The temporaries of the next test's pattern add 23 bytes and a process id to the name:
        // 250 bytes become more than 273, past the 255 that common file systems allow. A
        // temporary's name therefore can't just be the full name with additions.
        ASSERT_TRUE(fx::writeTiff(f.inputPath(kLongBase + ".tif"), 2, fx::TiffPage{600, 400}));
        f.add(kLongBase + ".tif");
        f.options.fileformat = row(fileformatRows(), c.format);
        f.options.mergealltosinglepdf = c.merge;
        f.options.singlepdfname = kLongBase + ".pdf";
        // Also gives the JPG files something to be stamped with: the author is read back below as
        // their Artist tag.
        f.options.pdfauthor = QStringLiteral("A. Author");
        ASSERT_TRUE(f.run()) << c.road;
        EXPECT_EQ(f.controller.state().snapshot().errorlist, QString())
            << c.road << f.controller.state().snapshot().texttoadd.toStdString();
        const QStringList written = filesbelow(f.outPath());
        // Two pages make one PDF or two page files. QLatin1String makes this a comparison of text;
        // two plain char pointers would compare addresses.
        ASSERT_EQ(written.size(), c.format == QLatin1String("PDF") ? 1 : 2) << c.road;
        for (const QString &name : written) {
            EXPECT_FALSE(QFileInfo(name).fileName().startsWith(u'.')) << "a temporary stayed: " << c.road;
            if (c.format == QLatin1String("JPG")) {
                EXPECT_EQ(ck::exifValue(ck::exifTags(f.outPath(name)), "Artist"), "A. Author") << "stamped";
            }
            if (c.format == QLatin1String("PDF")) {
                // The full 250 bytes show that the name was not shortened. The PDF lies directly
                // in the output folder, so its relative path is just its name.
                EXPECT_EQ(name.toUtf8().size(), 250) << c.road;
                EXPECT_TRUE(ck::qpdfCheck(f.outPath(name))) << c.road;
                EXPECT_EQ(pagecount(f.outPath(name)), 2) << c.road;
            }
        }
    }
}

TEST(OutputFolders, ARunRemovesTheTemporariesOfKilledRunsOnceForEachFolder)
{
    RunFixture f;
    ASSERT_TRUE(fx::writeTiff(f.inputPath("scan.tif"), 2));
    f.add(QStringLiteral("scan.tif"));
    // The id of a process that no longer runs, which marks a temporary as left behind.
    const qint64 ended = fx::endedprocessid();
    // Gives names such as ".old.PDF.1234-00c0ffee00c0ffee.tmp": a dot, the output's name, the
    // writer's process id, 16 hex digits.
    const auto temporary = [](const char *name, qint64 pid, const char *hex = "00c0ffee00c0ffee") {
        return QStringLiteral(".%1.%2-%3.tmp").arg(QString::fromUtf8(name)).arg(pid).arg(QString::fromUtf8(hex));
    };
    const QString stale = temporary("old.PDF", ended);
    // Each of these misses at least one mark of a leftover, so a cleanup that looked at fewer
    // marks would remove one of them.
    const QStringList stay{
        temporary("other.PDF", ::getpid()),          // a write of a running process
        temporary("old.PDF", ended, "Xy12Zq"),       // another program's name
        QStringLiteral("old.PDF.%1.tmp").arg(ended), // not hidden
    };
    for (const QString &name : stay + QStringList{stale})
        ASSERT_TRUE(fx::writeBytes(f.outPath(name), QByteArray(4096, 'x')));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(fx::writeBytes(elsewhere.filePath("target"), "kept"));
    // The name is that of a leftover, but it is a symbolic link: both the link and the file it
    // points to have to survive.
    const QString link = temporary("link.PDF", ended);
    ASSERT_TRUE(QFile::link(elsewhere.filePath("target"), f.outPath(link)));

    // One that appears once the run wrote into the folder is not looked for again in this run.
    const QString later = temporary("later.PDF", ended);
    // The check for existence lets the file be written at the first "written" step and not again.
    // The hook refers to locals of this test by reference.
    sethandoverhook([&](std::string_view step) {
        if (step == "written" && !QFileInfo::exists(f.outPath(later)))
            fx::writeBytes(f.outPath(later), "half");
    });
    const bool ended1 = f.run();
    // Taken out before the assertion, which may leave the test: a hook that stayed would point at
    // locals that are gone.
    sethandoverhook(nullptr);
    ASSERT_TRUE(ended1);
    EXPECT_EQ(f.controller.state().snapshot().errorlist, QString());
    // The stale file is the one name missing here.
    QStringList left = stay + QStringList{link, later, QStringLiteral("scan.PDF")};
    left.sort();
    QStringList found = fx::entries(f.outPath());
    found.sort();
    EXPECT_EQ(found, left);
    EXPECT_EQ(fx::fileBytes(elsewhere.filePath("target")), "kept");

    // The next run looks again.
    ASSERT_TRUE(f.run());
    // Its process had ended too, so what kept it through the first run was the time it appeared,
    // not its name.
    EXPECT_FALSE(QFileInfo::exists(f.outPath(later)));
    EXPECT_TRUE(QFileInfo::exists(f.outPath(stay.front())));
}
