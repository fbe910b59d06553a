/*
 * Checks that option sets survive being written to an XML profile and read back, and pins down
 * what the reader accepts. One group writes distinctOptions() to a temporary file and looks at the
 * raw XML, the file mode or the options read back. The other feeds hand-made XML through read()
 * and readInto() and compares whole option sets, so an unwanted change in another field shows up
 * too. Reading works on an option set that already holds values, hence the tests choose starting
 * values that differ from the expected ones where that matters.
 */
#include "optionfixtures.h"

#include "options/settingsprofile.h"
#include "support/toolrun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

using namespace sorrelin;
using sorrelin::fixtures::distinctOptions;

namespace {

// Serves the XML from memory, so the reader's rules can be tried without a file. On entry options
// holds what the controls would hold, and a field the document leaves alone keeps that value.
Status read(const QByteArray &xml, OptionSet &options)
{
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return readProfile(buffer, options);
}

// Takes start by value, so the caller's set stays as it was and can be compared later. The check
// is an EXPECT because a fatal ASSERT can only be used in a function returning void; after a
// failure the set is still returned.
OptionSet readInto(const QByteArray &xml, OptionSet start = OptionSet())
{
    EXPECT_TRUE(read(xml, start).ok()) << xml.constData();
    return start;
}

// The elements go in as they are, so a caller must escape special characters in attribute values
// itself.
QByteArray profileWith(const QByteArray &elements)
{
    return "<?xml version=\"1.0\"?>\n<SORRELIN>" + elements + "</SORRELIN>";
}

// Trims the output because a tool ends it with a line break; without that the comparison with "20"
// would fail. A tool that hangs is limited to 30 seconds.
std::pair<int, QString> runTool(const QString &program, const QStringList &arguments)
{
    const checks::ToolRun run = checks::runTool(program, arguments, {.timeLimitMs = 30000});
    return {run.exitCode, run.text().trimmed()};
}

} // namespace

TEST(SettingsProfile, WrittenFileIsPlainXmlWithTwentyElementsInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.wbx");
    ASSERT_TRUE(writeProfileFile(path, distinctOptions()).ok());

    // Any XML tool opens it.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    // A machine without xmllint fails this test instead of skipping it.
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed";
    EXPECT_EQ(runTool(xmllint, {"--noout", path}).first, 0);
    // Two counts are needed: 20 elements named HF and 20 children of any name together show that
    // the root has no child of another name.
    EXPECT_EQ(runTool(xmllint, {"--xpath", "count(/SORRELIN/HF)", path}), std::make_pair(0, QString("20")));
    EXPECT_EQ(runTool(xmllint, {"--xpath", "count(/SORRELIN/*)", path}).second, "20");

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.name(), u"SORRELIN");
    EXPECT_TRUE(xml.attributes().isEmpty());
    std::vector<std::pair<QString, QString>> written;
    // readNextStartElement() returns false at the next end tag. Without skipCurrentElement() the
    // reader would still stand inside the first HF, meet its end tag and leave the loop after one
    // element.
    while (xml.readNextStartElement()) {
        EXPECT_EQ(xml.name(), u"HF");
        // Fatal, because at(0) below needs an attribute to exist.
        ASSERT_EQ(xml.attributes().size(), 1);
        written.emplace_back(xml.attributes().at(0).name().toString(), xml.attributes().at(0).value().toString());
        xml.skipCurrentElement();
    }
    // The loop also ends on a parse error, which this tells apart from reaching the end of the
    // root.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    // The vector compares order as well as content. Text is written without its outer blanks: "
    // Ann " becomes "Ann", and " 300 " becomes "300" before it is encoded to MzAw. Popups are
    // written as row numbers, check boxes as true or false, and savein is left out.
    const std::vector<std::pair<QString, QString>> expected{
        {"picturequality", "5"},
        {"pdfversionnumber", "17"},
        {"resizeby", "1"},
        {"pagesize", "6"},
        {"fileformat", "2"},
        {"onestepcheck", "true"},
        {"resizeto", "25"},
        {"mergealltosinglepdf", "true"},
        {"pdfauthor", "Ann"},
        {"pdfsubject", "Subject"},
        {"pdftitle", "Title"},
        {"singlepdfname", "All.pdf"},
        {"pdfcompressionlevel", "8"},
        {"hidepassword", "true"},
        {"pdfpassword", "dmlldyBwdw=="}, // Base64 of "view pw"
        {"hidepassword1", "true"},
        {"dotsperinch", "MzAw"},             // Base64 of "300"
        {"pdffullpassword", "bcOkc3Rlcg=="}, // Base64 of "m\u00e4ster" in UTF-8
        {"allowcopy", "true"},
        {"allowprint", "true"},
    };
    EXPECT_EQ(written, expected);

    // A popup with no selected row is written as -1, and an unticked box is written out as false
    // instead of being omitted.
    OptionSet none;
    none.pagesize = -1;
    EXPECT_TRUE(profileDocument(none).contains("pagesize=\"-1\""));
    EXPECT_TRUE(profileDocument(none).contains("onestepcheck=\"false\""));
}

TEST(SettingsProfile, RoundTripKeepsEverythingButOuterBlanksAndSaveIn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.wbx");
    const OptionSet written = distinctOptions();
    ASSERT_TRUE(writeProfileFile(path, written).ok());

    // These three start with values of their own, so the comparison shows which ones the profile
    // replaces (both passwords) and which one it leaves (savein).
    OptionSet reader; // what the controls hold when the profile is read
    reader.savein = "/kept/";
    reader.pdfpassword = "reader view";
    reader.pdffullpassword = "reader master";
    ASSERT_TRUE(readProfileFile(path, reader).ok());

    // Starts from what was written and corrects the fields that lose outer blanks. The master
    // password has none, so it is expected unchanged.
    OptionSet expected = written;
    expected.pdfauthor = "Ann";
    expected.pdfsubject = "Subject";
    expected.pdftitle = "Title";
    expected.singlepdfname = "All.pdf";
    expected.dotsperinch = "300";
    expected.savein = "/kept/";
    expected.pdfpassword = "view pw";
    EXPECT_EQ(reader, expected);

    // Empty passwords in the profile leave the ones the controls hold.
    OptionSet noPasswords = written;
    // A password of blanks alone counts as empty, just like a cleared one, because outer blanks
    // are dropped.
    noPasswords.pdfpassword = "  ";
    noPasswords.pdffullpassword.clear();
    ASSERT_TRUE(writeProfileFile(path, noPasswords).ok());
    // The reader still holds the passwords from the first read, so finding them afterwards proves
    // that this second read did not blank them.
    ASSERT_TRUE(readProfileFile(path, reader).ok());
    EXPECT_EQ(reader.pdfpassword, "view pw");
    EXPECT_EQ(reader.pdffullpassword, QString::fromUtf8("m\u00e4ster"));
}

TEST(SettingsProfile, ProfileHoldingAPasswordIsReadableByItsOwnerOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("profile.wbx");
    // Asks the file system afresh on each call. The mask drops the file type and keeps the
    // permission bits; a failed stat gives -1, which can never equal 0600.
    const auto mode = [&] {
        struct stat st = {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };

    OptionSet plain = distinctOptions();
    plain.pdfpassword.clear();
    // A blank master password must not count as a password here either, so this first profile
    // holds none.
    plain.pdffullpassword = " ";
    ASSERT_TRUE(writeProfileFile(path, plain).ok());

    // Each password alone must be enough to restrict the file. The first pair names its type so
    // that the list's type can be deduced.
    for (const auto &[view, master] : {std::pair<QString, QString>{"view", ""}, {"", "master"}}) {
        OptionSet secret = plain;
        secret.pdfpassword = view;
        secret.pdffullpassword = master;
        ASSERT_TRUE(writeProfileFile(path, secret).ok()); // replaces the readable one
        EXPECT_EQ(mode(), 0600) << view.toStdString() << master.toStdString();
        // Opens the file up again, so the next pass cannot get 0600 merely by keeping the mode of
        // the file it replaces.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    }
    // With the old file gone, the restricted mode has to come from creating the file, not from
    // replacing one.
    QFile::remove(path);
    ASSERT_TRUE(writeProfileFile(path, distinctOptions()).ok()); // a new one
    EXPECT_EQ(mode(), 0600);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"profile.wbx"});
}

TEST(SettingsProfile, ProfilesThatCarryPasswordsStillSetThem)
{
    // "view pw" and "m\u00e4ster" (UTF-8) in Base64.
    const OptionSet o = readInto(profileWith("<HF pdfpassword=\"dmlldyBwdw==\"/><HF pdffullpassword=\"bcOkc3Rlcg==\"/>"
                                             "<HF dotsperinch=\" NzI= \"/>"));
    EXPECT_EQ(o.pdfpassword, "view pw");
    EXPECT_EQ(o.pdffullpassword, QString::fromUtf8("m\u00e4ster"));
    // The blanks around NzI= do not spoil the decoding, which gives 72.
    EXPECT_EQ(o.dotsperinch, "72");

    // Empty values, blanks, text that is not Base64 and bytes that are not UTF-8 leave the field.
    OptionSet start;
    // Both passwords start filled, so a value wrongly taken as empty would wipe them visibly.
    // readInto() also expects success: an unusable value is passed over and does not make the
    // document fail.
    start.pdfpassword = "kept";
    start.pdffullpassword = "kept too";
    const OptionSet kept =
        readInto(profileWith("<HF pdfpassword=\"\"/><HF dotsperinch=\"  \"/><HF pdffullpassword=\"not base64!\"/>"
                             "<HF pdffullpassword=\"/w==\"/>"),
                 start);
    EXPECT_EQ(kept.pdfpassword, "kept");
    EXPECT_EQ(kept.dotsperinch, "150");
    // Tried twice in one document: first with text that is not Base64, then with /w==, which
    // decodes to the single byte 0xFF, a byte that occurs in no UTF-8 text.
    EXPECT_EQ(kept.pdffullpassword, "kept too");
}

TEST(SettingsProfile, ReaderRules)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        void (*change)(OptionSet &); // what reading changes, from the initial values
    } cases[] = {
        {"names match without regard to case", profileWith("<HF PDFTITLE=\"T\"/><HF AllowCopy=\"true\"/>"),
         [](OptionSet &o) {
             o.pdftitle = "T";
             o.allowcopy = true;
         }},
        {"the last occurrence wins", profileWith("<HF pdftitle=\"one\"/><HF pdftitle=\"two\" PDFtitle=\"three\"/>"),
         [](OptionSet &o) { o.pdftitle = "three"; }},
        {"two option attributes on one element", profileWith("<HF pdfauthor=\"A\" pdfsubject=\"S\"/>"),
         [](OptionSet &o) {
             o.pdfauthor = "A";
             o.pdfsubject = "S";
         }},
        {"any root and child names, other nodes passed over",
         "<other a=\"1\"><!-- c --><X pdftitle=\" spaced \">text</X><empty/>between<HF unknown=\"1\"/></other>",
         [](OptionSet &o) { o.pdftitle = " spaced "; }},
        {"only the root's children count", profileWith("<HF><HF pdftitle=\"deep\"/></HF>"), [](OptionSet &) {}},
        {"savein is not read", profileWith("<HF savein=\"/elsewhere/\"/>"), [](OptionSet &) {}},
        {"check boxes tick only on true",
         profileWith("<HF allowcopy=\"TRUE\"/><HF allowprint=\"True\"/><HF hidepassword=\"yes\"/>"
                     "<HF hidepassword1=\"1\"/><HF onestepcheck=\" true\"/>"),
         [](OptionSet &o) {
             // The case of the word does not matter, but the whole value must be the word: "yes",
             // "1" and " true" with a leading blank do not count.
             o.allowcopy = true;
             o.allowprint = true;
         }},
        {"popup values",
         profileWith("<HF pagesize=\"2.9\"/><HF fileformat=\"x\"/><HF resizeby=\"-1\"/>"
                     "<HF resizeto=\"-1\"/><HF picturequality=\"-1\"/><HF pdfversionnumber=\"99\"/>"),
         [](OptionSet &o) {
             // The fraction of 2.9 is cut off, and text that is no number reads as row 0. A value
             // of -1 stays for resizeby, while resizeto falls back to 0 and picturequality to 4.
             // Row 99 does not exist, which leaves no selection.
             o.pagesize = 2;
             o.fileformat = 0;
             o.resizeby = -1;
             o.resizeto = 0;
             o.picturequality = 4;
             o.pdfversionnumber = -1;
         }},
        {"empty combined name falls back", profileWith("<HF singlepdfname=\"\"/>"),
         [](OptionSet &o) { o.singlepdfname = "Combine.PDF"; }},
        {"blank combined name stays", profileWith("<HF singlepdfname=\"  \"/>"),
         [](OptionSet &o) { o.singlepdfname = "  "; }},
    };
    for (const auto &c : cases) {
        OptionSet start;
        // With row 1 selected, the text "x" that reads as row 0 makes a visible change. The filled
        // savein likewise shows whether the reader left it alone.
        start.fileformat = 1;
        start.savein = "/here/";
        OptionSet expected = start;
        c.change(expected);
        EXPECT_EQ(readInto(c.xml, start), expected) << c.name;
    }
}

// The first HF in the later cases is valid on its own, so a reader that applied options while
// parsing would already have changed the title. Changes may take effect only once the whole
// document has proved well formed.
TEST(SettingsProfile, BrokenDocumentChangesNothing)
{
    const QByteArray cases[] = {
        "",
        "not xml at all",
        "<SORRELIN><HF pdftitle=\"x\"/>",                           // cut short after a valid option
        "<SORRELIN><HF pdftitle=\"x\"/></SORRELIN><extra/>",        // a second root
        "<SORRELIN><HF pdftitle=\"x\" pdftitle=\"y\"/></SORRELIN>", // an attribute given twice
    };
    for (const QByteArray &xml : cases) {
        OptionSet o = distinctOptions();
        const Status outcome = read(xml, o);
        EXPECT_FALSE(outcome.ok()) << xml.constData();
        EXPECT_EQ(o, distinctOptions()) << xml.constData();
        // Checks the message up to the line number and leaves the number and the rest open.
        EXPECT_TRUE(outcome.error().startsWith("it is not a well-formed settings profile (line "))
            << outcome.error().toStdString();
    }

    QTemporaryDir dir;
    OptionSet o = distinctOptions();
    const Status missing = readProfileFile(dir.filePath("missing.wbx"), o);
    EXPECT_FALSE(missing.ok());
    EXPECT_TRUE(missing.error().startsWith("the file cannot be read")) << missing.error().toStdString();
    // The same option set goes through both failing reads, so the comparison below covers the two.
    EXPECT_FALSE(readProfileFile(dir.path(), o).ok()); // a folder
    EXPECT_EQ(o, distinctOptions());
}

TEST(SettingsProfile, FailedWriteSaysWhy)
{
    QTemporaryDir dir;
    // The writer must report the absent folder, not create it.
    const Status noFolder = writeProfileFile(dir.filePath("no such folder/profile.wbx"), OptionSet());
    EXPECT_FALSE(noFolder.ok());
    EXPECT_FALSE(noFolder.error().isEmpty());
    const Status folder = writeProfileFile(dir.path(), OptionSet()); // a folder is no file
    EXPECT_FALSE(folder.ok());
    EXPECT_FALSE(folder.error().isEmpty());
    // The same with passwords: nothing is left behind.
    EXPECT_FALSE(writeProfileFile(dir.filePath("no such folder/profile.wbx"), distinctOptions()).ok());
    EXPECT_FALSE(writeProfileFile(dir.path(), distinctOptions()).ok());
    // Also shows that none of the four attempts made the absent folder on the way.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
