/*
 * Runs loadinputs through its three adders, folder, file list and drop, on files made in a
 * temporary folder. The fixture's load() hooks both progress callbacks, so rows gather in list
 * while steps and status lines gather in seen, and the tests compare these with the returned
 * LoadResult. Both keep growing from one load to the next, so a test that loads repeatedly has to
 * reset them. The last test bypasses load() and gives each run its own state, since a run there
 * might not end.
 */
#include "inputlist/loadinputs.h"
#include "support/fixtures.h"
#include "support/notregular.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

// What a load reported, in order: each step with the row count at that moment.
struct Seen
{
    std::vector<std::pair<LoadStep, int>> steps;
    QStringList lines;
};

class LoadInputsTest : public testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    LoadResult load(Adder adder, const QStringList &paths)
    {
        LoadProgress progress;
        // The row count is read when the callback fires, so a test can tell a step that comes
        // before its row from one that comes after.
        progress.step = [this](LoadStep step) { seen.steps.emplace_back(step, list.count()); };
        progress.statusline = [this](const QString &line) { seen.lines << line; };
        return loadinputs(adder, paths, list, progress);
    }
    QStringList names() const
    {
        QStringList cells;
        for (int row = 0; row < list.count(); ++row)
            cells << list.row(row).name;
        return cells;
    }
    int count(LoadStep step) const
    {
        int n = 0;
        for (const auto &s : seen.steps)
            n += s.first == step;
        return n;
    }

    // GoogleTest builds a new fixture for each TEST_F, so the folder, the list and the record
    // start empty every time.
    QTemporaryDir dir;
    FileListModel list;
    Seen seen;
};

} // namespace

TEST_F(LoadInputsTest, FolderTakesItsOwnFilesHiddenOnesAndLinkTargets)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("in/sub"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    ASSERT_TRUE(fx::writeTiff(path("in/a.tif"), 3));
    ASSERT_TRUE(fx::writeTiff(path("in/empty.tif"), 0));
    ASSERT_TRUE(fx::writePdf(path("in/b.pdf"), {.pages = 2}));
    ASSERT_TRUE(fx::writePdf(path("in/locked.pdf"), {.pages = 1, .userPassword = "u", .ownerPassword = "o"}));
    ASSERT_TRUE(fx::writeBytes(path("in/.hidden.jpg"), "x"));
    ASSERT_TRUE(fx::writeBytes(path("in/notes.txt"), "x"));
    ASSERT_TRUE(fx::writeBytes(path("in/sub/inner.jpg"), "x"));
    ASSERT_TRUE(fx::writeBytes(path("elsewhere/target.png"), "x"));
    ASSERT_TRUE(QFile::link(path("elsewhere/target.png"), path("in/link.png")));
    // The target in/gone.jpg is never created, which leaves this link dangling.
    ASSERT_TRUE(QFile::link(path("in/gone.jpg"), path("in/broken.jpg")));
    // The name is handled as raw bytes because a lone 0xE9 is not valid UTF-8. The file is first
    // written under a plain name and then renamed with the C call.
    const QByteArray raw = QFile::encodeName(path("in"));
    ASSERT_TRUE(fx::writeBytes(path("in/latin.tif"), "x"));
    ASSERT_EQ(::rename((raw + "/latin.tif").constData(), (raw + "/caf\xe9.tif").constData()), 0);

    const LoadResult result = load(Adder::AddFolder, {path("in")});
    ::unlink((raw + "/caf\xe9.tif").constData()); // QTemporaryDir cannot remove what it cannot name

    // Name order of the listing; a TIFF without images gets a row of 0 pages from a folder.
    EXPECT_EQ(names(), QStringList({".hidden.jpg", "a.tif", "b.pdf", "empty.tif", "target.png"}));
    EXPECT_EQ(result.added, 5);
    EXPECT_TRUE(result.lastfolder.isEmpty());
    // Row 3 is empty.tif, counting from 0 in the name order checked above.
    EXPECT_EQ(list.row(3).pageCount, "0");
    EXPECT_EQ(list.row(1).folder, path("in") + "/");
    EXPECT_EQ(list.row(4).folder, path("elsewhere") + "/") << "a link stands for its target";
    // The locked PDF gets a line but no row. The badly encoded name is reported after it, although
    // "caf" sorts before "locked", so the lines do not follow name order overall.
    EXPECT_EQ(seen.lines, QStringList({"locked.pdf is a Password Locked PDF Document",
                                       "caf\uFFFD.tif cannot be added: its name is not valid UTF-8;"
                                       " rename the file and add it again"}));
    // Every item but the locked file refreshes the count: rows, the broken link, the text
    // file and the sub-folder.
    EXPECT_EQ(count(LoadStep::Counted), 8);
}

TEST_F(LoadInputsTest, FilesAreAddedInTheirOrderDuplicatesAndMissingOnesToo)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("other"));
    ASSERT_TRUE(fx::writeTiff(path("a.tif"), 2));
    ASSERT_TRUE(fx::writeTiff(path("empty.tif"), 0));
    ASSERT_TRUE(fx::writeBytes(path("other/notes.txt"), "x"));

    // The refused notes.txt comes last and in another folder on purpose: lastfolder must still be
    // that of the second a.tif, the last path whose name passes.
    const LoadResult result =
        load(Adder::AddFiles, {path("a.tif"), path("missing.jpg"), path("missing.pdf"), path("missing.tif"),
                               path("empty.tif"), path("a.tif"), path("other/notes.txt")});
    // A JPEG is never opened; an unreadable PDF has no pages; a TIFF without images is skipped.
    EXPECT_EQ(names(), QStringList({"a.tif", "missing.jpg", "missing.pdf", "a.tif"}));
    EXPECT_EQ(list.row(2).pageCount, "0");
    EXPECT_EQ(result.added, 4);
    // The folder of the last file that passed the name test, not the refused one's.
    EXPECT_EQ(result.lastfolder, dir.path());
    EXPECT_TRUE(seen.lines.isEmpty());
    // Neither missing.tif nor empty.tif refreshes the count, so 7 paths give 4 + 1 = 5 refreshes.
    EXPECT_EQ(count(LoadStep::Counted), 5) << "four rows and the refused name";
}

TEST_F(LoadInputsTest, DropPassesOverFoldersAndRefusedNamesQuietly)
{
    // The folder has an accepted extension, so only the fact that it is a folder can keep it out.
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.pdf"));
    ASSERT_TRUE(fx::writePdf(path("b.pdf"), {.pages = 3}));
    ASSERT_TRUE(fx::writeBytes(path("notes.txt"), "x"));

    // droppedfiles judges only whether an item is a local file: the folder and notes.txt stay in,
    // to be passed over by the load. The second b.pdf is lost because it follows the web address.
    const QStringList dropped = droppedfiles(
        {QUrl::fromLocalFile(path("folder.pdf")), QUrl::fromLocalFile(path("notes.txt")),
         QUrl::fromLocalFile(path("b.pdf")), QUrl("https://example.org/c.pdf"), QUrl::fromLocalFile(path("b.pdf"))});
    EXPECT_EQ(dropped, QStringList({path("folder.pdf"), path("notes.txt"), path("b.pdf")}))
        << "an item that carries no file ends the drop";
    const LoadResult result = load(Adder::Drop, dropped);
    EXPECT_EQ(names(), QStringList({"b.pdf"}));
    // A new row's range covers the whole document, here 3 pages.
    EXPECT_EQ(list.row(0).range, "1-3");
    EXPECT_EQ(result.added, 1);
    EXPECT_TRUE(result.lastfolder.isEmpty());
    EXPECT_TRUE(seen.steps.empty()) << "a drop leaves the count to its caller";
}

TEST_F(LoadInputsTest, ProgressPointsFallOnTheCandidateCount)
{
    // 61 candidates in name order; the 60th is refused, so only the 30th row paints the count.
    QStringList files;
    // Padding to two digits makes name order equal number order, p01 to p61, so a folder load
    // meets the files in the same sequence as the explicit list.
    for (int i = 1; i <= 61; ++i) {
        const QString name = QStringLiteral("p%1.%2").arg(i, 2, 10, QChar('0')).arg(i == 60 ? "txt" : "jpg");
        ASSERT_TRUE(fx::writeBytes(path(name), "x"));
        files << path(name);
    }
    using Step = std::pair<LoadStep, int>;
    // This step fires after the row is added, so it sees 30 rows. At candidate 60 no row is added
    // and it stays silent; candidate 61 brings the rows to 60, yet it is still silent, so
    // candidates are what count.
    const Step thirtieth{LoadStep::EveryThirtieth, 30};
    const struct
    {
        Adder adder;
        QStringList paths;
        // EveryTwentieth belongs to folder loads alone and fires before the candidate's row:
        // candidate 20 sees 19 rows, 40 sees 39 and 60 sees 59.
        std::vector<Step> points; // the steps other than Counted, with the rows at each
    } cases[] = {
        {Adder::AddFolder,
         {dir.path()},
         {{LoadStep::EveryTwentieth, 19}, thirtieth, {LoadStep::EveryTwentieth, 39}, {LoadStep::EveryTwentieth, 59}}},
        {Adder::AddFiles, files, {thirtieth}},
        {Adder::Drop, files, {thirtieth}},
    };
    for (const auto &c : cases) {
        // Without this reset, rows and steps of the previous adder would be counted again.
        list.clear();
        seen = {};
        EXPECT_EQ(load(c.adder, c.paths).added, 60);
        std::vector<Step> points = seen.steps;
        std::erase_if(points, [](const Step &s) { return s.first == LoadStep::Counted; });
        EXPECT_EQ(points, c.points) << int(c.adder);
        EXPECT_EQ(count(LoadStep::Counted), c.adder == Adder::Drop ? 0 : 61) << "rows and the refused name";
    }
}

TEST_F(LoadInputsTest, WhatIsNotARegularFileGetsItsLineAndTheLoadGoesOn)
{
    // Each kind the examination reads its own way, under the trap's name.
    const QStringList traps{"a.pdf", "b.tif", "c.jpg"};
    // The expected lines follow the order of the traps, which is both the order of the path list
    // and name order in a folder.
    QStringList lines;
    for (const QString &name : traps)
        lines << name + " cannot be added: it is not a regular file";
    using Kind = fx::NotRegular;
    const struct
    {
        Adder adder;
        std::vector<Kind> named; // the kinds that get their lines; the others are passed over quietly
    } cases[] = {
        {Adder::AddFiles, {Kind::Fifo, Kind::Device, Kind::Folder}},
        // A link stands for its target, whose name "zero" is refused; a folder is not entered.
        {Adder::AddFolder, {Kind::Fifo}},
        {Adder::Drop, {Kind::Fifo, Kind::Device}}, // a dropped folder is passed over
    };
    for (const auto &c : cases) {
        for (const fx::NotRegularCase &trap : fx::notregularcases()) {
            // A separate folder for each adder and kind keeps the traps of one run out of the
            // next.
            const QString folder = path(QStringLiteral("%1 %2").arg(int(c.adder)).arg(int(trap.kind)));
            ASSERT_TRUE(QDir().mkpath(folder));
            QStringList paths;
            for (const QString &name : traps) {
                ASSERT_TRUE(fx::makenotregular(folder + u'/' + name, trap.kind));
                paths << folder + u'/' + name;
            }
            // The good file comes after the traps in the path list and by name, so its row proves
            // that the load got past all of them.
            ASSERT_TRUE(fx::writeTiff(folder + "/good.tif", 2));
            paths << folder + "/good.tif";
            if (c.adder == Adder::AddFolder)
                paths = QStringList{folder};

            struct Loaded
            {
                FileListModel list;
                QStringList lines;
            };
            // If the load hangs, the assertion below leaves the test while the load may still be
            // running. The shared pointer and the by-value captures let it keep its list, lines
            // and paths alive, with no reference to this scope.
            auto loaded = std::make_shared<Loaded>();
            const Adder adder = c.adder;
            ASSERT_TRUE(fx::returnswithin([loaded, adder, paths] {
                LoadProgress progress;
                progress.statusline = [&](const QString &line) { loaded->lines << line; };
                loadinputs(adder, paths, loaded->list, progress);
            })) << int(c.adder)
                << " " << trap.trap << ": the load has not ended";
            const bool named = std::find(c.named.begin(), c.named.end(), trap.kind) != c.named.end();
            // Joining turns a run without lines into an empty string, so one comparison checks the
            // text, order and number of lines as well as silence.
            EXPECT_EQ(loaded->lines.join(u'|'), named ? lines.join(u'|') : QString())
                << int(c.adder) << " " << trap.trap;
            // This has to be an ASSERT, because the next check reads row 0.
            ASSERT_EQ(loaded->list.count(), 1) << int(c.adder) << " " << trap.trap;
            EXPECT_EQ(loaded->list.row(0).name, "good.tif");
        }
    }
}
