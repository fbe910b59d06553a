/*
 * Checks how options are saved to a JSON preferences file, with passwords kept apart in a
 * credential store, and how they are restored from both. Tests prepare the file or the in-memory
 * store, go through save() and restored(), then look at the raw JSON, the store's items or the
 * restored set. The preferences object is built anew for each call, while the credential store
 * lasts for the whole test and stands in for one that outlives a session.
 */
#include "optionfixtures.h"

#include "options/settingsstore.h"
#include "support/fixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
using sorrelin::fixtures::distinctOptions;
using sorrelin::fixtures::readJsonObject;
using sorrelin::fixtures::writeJsonObject;

namespace {

// GoogleTest makes a new fixture for each test, so the folder and the credential store start out
// empty every time.
class SettingsStore : public testing::Test
{
protected:
    QString prefsPath() const { return dir.filePath("preferences.json"); }

    // Restores from the preferences file as it now stands on disk.
    OptionSet restored(OptionSet start = OptionSet())
    {
        // A new object per call reads what is really on disk, including files a test has written
        // by hand.
        JsonPreferences prefs(prefsPath());
        loadsettings(start, prefs, credentials);
        return start;
    }

    // Returns void because ASSERT needs that. A failure ends this helper only; the calling test
    // goes on.
    void save(const OptionSet &options)
    {
        JsonPreferences prefs(prefsPath());
        ASSERT_TRUE(Savesettings(options, prefs, credentials).ok());
    }

    QByteArray prefsBytes() const { return fixtures::fileBytes(prefsPath()); }

    QTemporaryDir dir;
    // Tests reach into items directly and set failReads or failWrites to imitate a store that
    // refuses.
    MemoryCredentialStore credentials;
};

} // namespace

TEST_F(SettingsStore, EmptyStoresLeaveEveryInitialValue)
{
    EXPECT_EQ(restored(), OptionSet());
    // A broken preferences file reads as empty, too.
    ASSERT_TRUE(fixtures::writeBytes(prefsPath(), "{\"pdftitle\": \"x\","));
    EXPECT_EQ(restored(), OptionSet());
}

TEST_F(SettingsStore, SavesEveryOptionUnderItsKeyWithItsType)
{
    const OptionSet o = distinctOptions();
    save(o);

    const QJsonObject stored = readJsonObject(prefsPath());
    // Popups are stored as strings holding the row number and check boxes as JSON Booleans. Text
    // keeps its outer blanks, tabs included, which the profile writer would drop.
    const QJsonObject expected{
        {"picturequality", "5"},
        {"pdfversionnumber", "17"},
        {"pagesize", "6"},
        {"resizeby", "1"},
        {"fileformat", "2"},
        {"onestepcheck", true},
        {"pdfcompressionlevel", "8"},
        {"resizeto", "25"},
        {"savein", "/tmp/out dir/"},
        {"mergealltosinglepdf", true},
        {"pdfauthor", " Ann "},
        {"pdfsubject", "\tSubject\t"},
        {"pdftitle", " Title "},
        {"singlepdfname", " All.pdf "},
        {"dotsperinch", " 300 "},
        {"hidepassword", true},
        {"hidepassword1", true},
        {"allowprint", true},
        {"allowcopy", true},
    };
    EXPECT_EQ(stored, expected); // 19 keys, nothing else: the passwords are not among them
    EXPECT_EQ(credentials.items.value("pdfpassword"), " view pw ");
    EXPECT_EQ(credentials.items.value("pdffullpassword"), QString::fromUtf8("m\u00e4ster"));
    EXPECT_FALSE(prefsBytes().contains("view pw"));

    EXPECT_EQ(restored(), o);

    // An empty password is written too, replacing the earlier item.
    OptionSet cleared = o;
    cleared.pdfpassword.clear();
    save(cleared);
    // value() would return an empty string for an absent item as well, so the item's presence is
    // checked first.
    ASSERT_TRUE(credentials.items.contains("pdfpassword"));
    EXPECT_EQ(credentials.items.value("pdfpassword"), QString());
    // Starts from a set with a password, so the empty result must come from the stored item and
    // not from an initial value.
    EXPECT_EQ(restored(distinctOptions()).pdfpassword, QString());
}

TEST_F(SettingsStore, PopupWithoutRowIsStoredAsMinusOneAndSavedBackTheSame)
{
    // Leaves out resizeto and picturequality, since a stored -1 does not come back as -1 for those
    // two but as their fallback rows.
    OptionSet o;
    o.pagesize = -1;
    o.resizeby = -1;
    o.fileformat = -1;
    o.pdfcompressionlevel = -1;
    o.pdfversionnumber = -1;
    save(o);
    EXPECT_EQ(readJsonObject(prefsPath()).value("pagesize"), "-1");
    const QByteArray first = prefsBytes();

    const OptionSet back = restored();
    EXPECT_EQ(back, o);
    save(back);
    // Loading and saving again must give the same bytes, so a popup without a row does not drift
    // from one session to the next.
    EXPECT_EQ(prefsBytes(), first);
}

TEST_F(SettingsStore, StoredPopupTextsAndFallbacks)
{
    // The same text is stored under three popups with different rows. "8" is past the last row of
    // pagesize, giving -1, but still a row of the other two. "60" is past the end of all three:
    // pagesize stays at -1, resizeto falls back to 0 and picturequality to 4. Text that is no
    // number reads as row 0.
    const struct
    {
        const char *text;
        int pagesize; // a popup without a fallback
        int resizeto;
        int picturequality;
    } cases[] = {
        {"-1", -1, 0, 4}, {"2.7", 2, 2, 2}, {"abc", 0, 0, 0}, {"", 0, 0, 0},
        {"7", 7, 7, 7},   {"8", -1, 8, 8},  {"60", -1, 0, 4}, // outside the rows: no selected row, then the fallbacks
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(
            writeJsonObject(prefsPath(), {{"pagesize", c.text}, {"resizeto", c.text}, {"picturequality", c.text}}));
        OptionSet start;
        // No case expects 1, so an option that loading failed to set is noticed.
        start.pagesize = start.resizeto = start.picturequality = 1;
        const OptionSet o = restored(start);
        EXPECT_EQ(o.pagesize, c.pagesize) << c.text;
        EXPECT_EQ(o.resizeto, c.resizeto) << c.text;
        EXPECT_EQ(o.picturequality, c.picturequality) << c.text;
    }
}

TEST_F(SettingsStore, ValueOfTheWrongTypeLeavesItsOptionAndTheRestGoesOn)
{
    ASSERT_TRUE(writeJsonObject(prefsPath(), {
                                                 {"resizeby", 2},             // number under a popup key
                                                 {"fileformat", true},        // Boolean under a popup key
                                                 {"allowcopy", "true"},       // string under a check-box key
                                                 {"onestepcheck", 1},         // number under a check-box key
                                                 {"pdftitle", true},          // Boolean under a text key
                                                 {"savein", QJsonArray{"x"}}, // array under a text key
                                                 {"pdfpassword", 5},          // legacy password of the wrong type
                                                 {"DotsPerInch", "300"},      // not the key
                                                 {"pdfauthor", "Bea"},        // these two still apply
                                                 {"allowprint", true},
                                             }));
    OptionSet start = distinctOptions();
    // distinctOptions() has this ticked, so it is cleared first to make the stored true visible.
    start.allowprint = false;
    OptionSet expected = start;
    expected.pdfauthor = "Bea";
    expected.allowprint = true;
    // The password comes from the credential store only; there is none, so it stays.
    EXPECT_EQ(restored(start), expected);
    // Keys here must match in case, unlike attribute names in a profile, so DotsPerInch leaves the
    // initial 150.
    EXPECT_EQ(restored().dotsperinch, "150");
}

TEST_F(SettingsStore, EmptyCombinedNameFallsBackButBlanksStay)
{
    ASSERT_TRUE(writeJsonObject(prefsPath(), {{"singlepdfname", ""}}));
    EXPECT_EQ(restored().singlepdfname, "Combine.PDF");
    ASSERT_TRUE(writeJsonObject(prefsPath(), {{"singlepdfname", " "}}));
    // Blanks are a name of their own, so the fallback does not replace them.
    EXPECT_EQ(restored().singlepdfname, " ");
}

TEST_F(SettingsStore, LegacyPasswordsMoveToTheCredentialStore)
{
    ASSERT_TRUE(writeJsonObject(prefsPath(), {{"pdfpassword", "old view"}, {"pdffullpassword", "old master"}}));
    const OptionSet o = restored();
    EXPECT_EQ(o.pdfpassword, "old view");
    EXPECT_EQ(o.pdffullpassword, "old master");

    // The move happens on saving: the passwords become items and their keys disappear from the
    // file.
    save(o);
    EXPECT_EQ(credentials.items.value("pdfpassword"), "old view");
    EXPECT_EQ(credentials.items.value("pdffullpassword"), "old master");
    const QJsonObject stored = readJsonObject(prefsPath());
    EXPECT_FALSE(stored.contains("pdfpassword"));
    EXPECT_FALSE(stored.contains("pdffullpassword"));
    // The blank after "old" is part of both passwords, so one search covers them.
    EXPECT_FALSE(prefsBytes().contains("old "));
}

TEST_F(SettingsStore, CredentialStoreItemWinsOverALegacyValue)
{
    ASSERT_TRUE(writeJsonObject(prefsPath(), {{"pdfpassword", "old"}, {"pdffullpassword", "old"}}));
    credentials.items.insert("pdfpassword", "new");
    credentials.items.insert("pdffullpassword", ""); // an empty item is an item
    const OptionSet o = restored();
    EXPECT_EQ(o.pdfpassword, "new");
    // The empty item still beats the legacy "old"; a mere test for an empty string would let the
    // old password return.
    EXPECT_EQ(o.pdffullpassword, "");
}

TEST_F(SettingsStore, FailedCredentialWriteKeepsTheLegacyValueAndWritesNoPassword)
{
    ASSERT_TRUE(writeJsonObject(prefsPath(), {{"pdfpassword", "old view"}}));
    // Reads still work and find no item, which is why the legacy value comes through on loading.
    credentials.failWrites = true;
    OptionSet o = restored();
    ASSERT_EQ(o.pdfpassword, "old view");
    o.pdfpassword = "typed view";
    o.pdffullpassword = "typed master";
    // save() asserts success, so a refused credential write does not make saving the other options
    // fail.
    save(o);

    EXPECT_TRUE(credentials.items.isEmpty());
    const QJsonObject stored = readJsonObject(prefsPath());
    EXPECT_EQ(stored.value("pdfpassword"), "old view"); // not lost
    EXPECT_FALSE(stored.contains("pdffullpassword"));
    // The newly typed passwords are lost rather than written in plain text, and the legacy one
    // stays as the last copy that can be restored.
    EXPECT_FALSE(prefsBytes().contains("typed"));
    EXPECT_EQ(restored().pdfpassword, "old view");
}

TEST_F(SettingsStore, WithoutACredentialStorePasswordsAreNotKept)
{
    credentials.failReads = credentials.failWrites = true;
    const OptionSet o = distinctOptions();
    save(o);
    EXPECT_FALSE(prefsBytes().contains("view pw"));
    // The plain ASCII tail of the master password, so the search works however the file would
    // encode its second letter.
    EXPECT_FALSE(prefsBytes().contains("ster"));
    const OptionSet back = restored();
    // The store can neither keep nor return a password, so the initial empty value remains.
    EXPECT_EQ(back.pdfpassword, QString());
    EXPECT_EQ(back.pdffullpassword, QString());
    EXPECT_EQ(back.pdftitle, o.pdftitle); // the rest is kept as usual

    // A store that cannot be read still lets a legacy value through.
    ASSERT_TRUE(writeJsonObject(prefsPath(), {{"pdffullpassword", "old master"}}));
    EXPECT_EQ(restored().pdffullpassword, "old master");
}
