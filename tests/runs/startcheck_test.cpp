/*
 * Feeds checkstart() hand-built file lists and options and compares the problem and the exact
 * message it gives back. Tests of made-up folders pass in a probe from probewith(), which answers
 * from a map, so they leave the disk alone. The others start from OneInput, whose real temporary
 * folder goes through the default probe. The tables that call checkstart() build list and options
 * afresh for each case, so no case depends on the one before it.
 */
#include "inputlist/filelistmodel.h"
#include "options/optionset.h"
#include "options/popuplists.h"
#include "runs/startcheck.h"
#include "support/fixtures.h"

#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

// A probe that finds every folder writable but those it is told of.
FolderProbe probewith(QMap<QString, FolderState> states)
{
    // Folders are matched by their exact text, so "/out" and "/out/" are two keys. One that is not
    // in the map gets a default-made FolderState, which the tables count on as writable. The map
    // is held by value, so the probe can outlive the argument.
    return [states](const QString &folder) { return states.value(folder); };
}

const FolderState kReadOnly{FolderState::NotWritable, QStringLiteral("Read-only file system")};

void addrows(FileListModel &list, const QStringList &folders)
{
    for (const QString &folder : folders)
        list.appendRow(QStringLiteral("a.pdf"), QStringLiteral("1"), QStringLiteral("1"), folder);
}

// Options hold the row number of a choice, so the tables name the choice and look it up here. The
// match is exact, and a text that is not in the list fails the test but still returns -1.
int row(const QStringList &rows, const char *text)
{
    const int at = int(rows.indexOf(QString::fromUtf8(text)));
    EXPECT_GE(at, 0) << text;
    return at;
}

// One input whose folder is the Save In folder, both writable: only the option under test can
// refuse the run.
struct OneInput
{
    OneInput()
    {
        addrows(list, {dir.path() + "/"});
        options.savein = dir.path();
    }
    // Removes the folder when it is destroyed, so the probe must run while the OneInput lives.
    QTemporaryDir dir;
    FileListModel list;
    OptionSet options;
};

} // namespace

// With no rows the list is what gets refused, even when Save In is blank as well. Blank takes in
// spaces, tabs and line breaks, not just an empty text.
TEST(StartCheck, RefusesAnEmptyListFirstThenABlankSaveIn)
{
    const struct
    {
        int rows;
        const char *savein;
        StartCheck::Problem problem;
        const char *message;
    } cases[] = {
        {0, "", StartCheck::NothingToProcess, "There is Nothing to Process"},
        {0, "/out/", StartCheck::NothingToProcess, "There is Nothing to Process"},
        {1, "", StartCheck::SaveInMissing, "Please Enter the Save In Folder Details before proceeding"},
        {1, " \t\n ", StartCheck::SaveInMissing, "Please Enter the Save In Folder Details before proceeding"},
        {1, "/out/", StartCheck::Ready, ""},
        {2, "[Source Folder]", StartCheck::Ready, ""},
    };
    for (const auto &c : cases) {
        FileListModel list;
        for (int i = 0; i < c.rows; ++i)
            list.appendRow(QStringLiteral("a.pdf"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("/in/"));
        OptionSet options;
        options.savein = QString::fromUtf8(c.savein);
        // An unusable folder, or a bad folder probe, never comes before these two.
        const StartCheck check = checkstart(list, options, probewith({}));
        EXPECT_EQ(check.problem, c.problem) << c.rows << " rows, Save In \"" << c.savein << "\"";
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
        EXPECT_EQ(check.ready(), c.problem == StartCheck::Ready);
        // Runs a refused case again with both folders read-only. The same message must come back:
        // one row with a blank Save In still asks for the folder, although /in/ cannot be written.
        if (c.problem != StartCheck::Ready) {
            EXPECT_EQ(checkstart(list, options, probewith({{"/in/", kReadOnly}, {"/out/", kReadOnly}})).message,
                      check.message);
        }
    }
}

// Save In leads to one of three kinds of target: the folder typed, each input's own folder, or for
// a merge the first input's folder. The cases check which of them gets probed and when a bad
// answer stops the run.
TEST(StartCheck, RefusesAFolderTheOutputsCannotGoInto)
{
    const FolderState missing{FolderState::Missing, {}};
    const FolderState file{FolderState::NotAFolder, {}};
    const struct
    {
        const char *what;
        const char *format;
        bool merge;
        const char *savein;
        // One list row for each folder, in this order. Order matters to a merge, which looks at
        // the first; repeats do not, as /ro/ given twice is named once in the message.
        QStringList rowFolders;
        // Keys must be spelled as the check asks for them. The PNG case is refused only because
        // the parent of /out/new is asked for as "/out"; under another spelling the probe would
        // call it writable.
        QMap<QString, FolderState> states;
        const char *message; // "" for ready
    } cases[] = {
        {"a read-only folder",
         "PDF",
         false,
         "/out",
         {"/in/"},
         {{"/out", kReadOnly}},
         "The Save In folder /out cannot be written: Read-only file system"},
        {"a missing folder",
         "PDF",
         false,
         "/out",
         {"/in/"},
         {{"/out", missing}},
         "The Save In folder /out does not exist"},
        {"a file", "JPG", false, "/out", {"/in/"}, {{"/out", file}}, "The Save In folder /out is not a folder"},
        {"the merged file's folder",
         "PDF",
         true,
         "/out",
         {"/in/"},
         {{"/out", kReadOnly}},
         "The Save In folder /out cannot be written: Read-only file system"},
        {"the folder as typed, blanks kept",
         "PDF",
         false,
         " /out",
         {"/in/"},
         {{" /out", missing}},
         "The Save In folder  /out does not exist"},
        // Page files make their missing output folder, though not its parents.
        {"JPG into a missing folder of a writable one",
         "JPG",
         false,
         "/out/new",
         {"/in/"},
         {{"/out/new", missing}},
         ""},
        {"PNG into a missing folder of a missing one",
         "PNG",
         false,
         "/out/new",
         {"/in/"},
         {{"/out/new", missing}, {"/out", missing}},
         "The Save In folder /out/new does not exist"},
        {"PDF into a missing folder of a writable one",
         "PDF",
         false,
         "/out/new",
         {"/in/"},
         {{"/out/new", missing}},
         "The Save In folder /out/new does not exist"},
        // Each input's own folder: refused only when none of them can be written.
        {"one of two input folders writable",
         "PDF",
         false,
         "[source folder]",
         {"/ro/", "/in/", "/ro/"},
         {{"/ro/", kReadOnly}},
         ""},
        {"no input folder writable",
         "JPG",
         false,
         "[Source Folder]",
         {"/ro/", "/gone/", "/ro/"},
         {{"/ro/", kReadOnly}, {"/gone/", missing}},
         "The Save In folder is [Source Folder], and no input's own folder can be written:\n"
         "/ro/ cannot be written: Read-only file system\n/gone/ does not exist"},
        // A merge writes into the first input's folder only.
        {"a merge into the first input's read-only folder",
         "PDF",
         true,
         "[Source Folder]",
         {"/ro/", "/in/"},
         {{"/ro/", kReadOnly}},
         "The Save In folder /ro/ cannot be written: Read-only file system"},
        {"a merge into the first input's writable folder",
         "PDF",
         true,
         "[Source Folder]",
         {"/in/", "/ro/"},
         {{"/ro/", kReadOnly}},
         ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FileListModel list;
        addrows(list, c.rowFolders);
        OptionSet options;
        options.fileformat = row(fileformatRows(), c.format);
        options.mergealltosinglepdf = c.merge;
        options.savein = QString::fromUtf8(c.savein);
        const StartCheck check = checkstart(list, options, probewith(c.states));
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
        EXPECT_EQ(check.problem, *c.message ? StartCheck::SaveInUnusable : StartCheck::Ready);
    }

    // A long list of unusable input folders names the first few.
    FileListModel list;
    QMap<QString, FolderState> states;
    for (int i = 0; i < 8; ++i) {
        addrows(list, {QStringLiteral("/ro%1/").arg(i)});
        states.insert(QStringLiteral("/ro%1/").arg(i), kReadOnly);
    }
    OptionSet options;
    options.savein = QStringLiteral("[Source Folder]");
    const QStringList lines = checkstart(list, options, probewith(states)).message.split(u'\n');
    // One heading, five folders and the closing count make 7 lines, and 5 + 3 gives the 8 folders.
    // The assertion ends the test on a shorter list, before the indexes below could run past it.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[5], "/ro4/ cannot be written: Read-only file system");
    EXPECT_EQ(lines[6], "and 3 more");
}

TEST(StartCheck, ProbesTheFolderAsItStands)
{
    OneInput in;
    const QDir dir(in.dir.path());
    ASSERT_TRUE(fx::writeBytes(dir.filePath("file"), "x"));
    const struct
    {
        QString folder;
        FolderState::Kind kind;
    } cases[] = {
        {dir.path(), FolderState::Writable},
        {dir.path() + "/", FolderState::Writable},
        {dir.filePath("missing"), FolderState::Missing},
        {dir.filePath("file"), FolderState::NotAFolder},
        {dir.filePath("file/under"), FolderState::Missing},
    };
    // A trailing slash makes no difference, and a path below a plain file counts as Missing, not
    // NotAFolder.
    for (const auto &c : cases)
        EXPECT_EQ(probefolder(c.folder).kind, c.kind) << c.folder.toStdString();
    // A read-only folder, as root sees it too, is the bench's test (it needs a mount).

    // The real probe behind the check.
    EXPECT_TRUE(checkstart(in.list, in.options).ready());
    // Save In is the only thing changed since the check above passed, so the refusal comes from
    // the real probe's answer for this path.
    in.options.savein = dir.filePath("file/under");
    EXPECT_EQ(checkstart(in.list, in.options).message, "The Save In folder " + in.options.savein + " does not exist");
}

// Three things must meet for a refusal: JPG or PNG output, sizing by page size, and a text that is
// not a whole number above zero. "1.5" and "-72" fail, " 300 " passes with its blanks, and "abc"
// passes when the sizing is "None".
TEST(StartCheck, RefusesADotsPerInchThatPageSizedPageFilesCannotUse)
{
    const struct
    {
        const char *format;
        const char *resizeby;
        const char *dpi;
        bool refused;
    } cases[] = {
        {"JPG", "Page Size", "", true},
        {"PNG", "Page Size", "0", true},
        {"JPG", "Page Size", "abc", true},
        {"JPG", "Page Size", "-72", true},
        {"PNG", "Page Size", "1.5", true},
        {"JPG", "Page Size", "150", false},
        {"PNG", "Page Size", " 300 ", false},
        // Elsewhere the resolution sizes nothing.
        {"PDF", "Page Size", "", false},
        {"JPG", "Percentage", "", false},
        {"PNG", "None", "abc", false},
    };
    for (const auto &c : cases) {
        OneInput in;
        in.options.fileformat = row(fileformatRows(), c.format);
        in.options.resizeby = row(resizebyRows(), c.resizeby);
        in.options.dotsperinch = QString::fromUtf8(c.dpi);
        const StartCheck check = checkstart(in.list, in.options);
        SCOPED_TRACE(std::string(c.format) + ", " + c.resizeby + ", \"" + c.dpi + "\"");
        EXPECT_EQ(check.problem, c.refused ? StartCheck::DotsPerInchInvalid : StartCheck::Ready);
        if (c.refused) {
            // The message quotes the text as it was typed, so an empty entry shows as a bare pair
            // of quotes.
            EXPECT_EQ(check.message, QStringLiteral("The Dots Per Inch \"%1\" is not a positive whole number, which "
                                                    "JPG and PNG pages sized by \"Page Size\" need")
                                         .arg(c.dpi));
        }
    }
}

// A name is refused when the part after the last slash is blank once a .pdf ending, in capitals or
// not, is left aside. "sub/ .Pdf" leaves one blank and is refused; "a.pdf.pdf" still has "a.pdf"
// and passes.
TEST(StartCheck, RefusesACombinedFilenameThatLeavesTheMergedFileNoName)
{
    const struct
    {
        const char *name;
        bool merge;
        bool refused;
    } cases[] = {
        {"", true, true},           {"   ", true, true},       {".pdf", true, true}, {".PDF", true, true},
        {"sub/", true, true},       {"sub/ .Pdf", true, true}, {"a", true, false},   {"Combined.PDF", true, false},
        {"a.pdf.pdf", true, false}, {"..", true, false}, // "...pdf"
        {"", false, false},                              // nothing is merged
    };
    for (const auto &c : cases) {
        OneInput in;
        in.options.mergealltosinglepdf = c.merge;
        in.options.singlepdfname = QString::fromUtf8(c.name);
        const StartCheck check = checkstart(in.list, in.options);
        EXPECT_EQ(check.problem, c.refused ? StartCheck::CombinedFilenameMissing : StartCheck::Ready)
            << "\"" << c.name << "\"" << (c.merge ? ", merging" : "");
        EXPECT_EQ(check.message,
                  c.refused ? QStringLiteral("Please Enter the Combined Filename before proceeding") : QString());
    }
}
