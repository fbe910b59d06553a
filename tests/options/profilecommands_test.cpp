/*
 * Runs savetoxml and loadfromxml against scripted dialogs and checks the outcome, the messages,
 * the file on disk and the options in memory. A path queued in saveAnswers or openAnswers plays
 * the user's pick, and a run with none queued counts as cancelled. Loads also get a scripted busy
 * wheel, which must end hidden however the load ends, and a callback that hands the loaded options
 * to the controls. Failed commands must leave the earlier file or options as they were and give
 * the reason in a single message.
 */
#include "optionfixtures.h"
#include "support/scriptedprofiledialogs.h"

#include "options/profilecommands.h"
#include "options/settingsprofile.h"
#include "support/fixtures.h"
#include "support/fullfolder.h"
#include "system/pause.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

using namespace sorrelin;
using sorrelin::fixtures::distinctOptions;
using sorrelin::fixtures::ScriptedBusyWheel;
using sorrelin::fixtures::ScriptedProfileDialogs;

namespace {

QString documents()
{
    return QDir::home().filePath("Documents");
}

// The tests' home starts without a Documents folder; here there is one to open the dialogs in.
class DocumentsFolder : public testing::Environment
{
    void SetUp() override { QDir().mkpath(documents()); }
};
// The variable is there for its initialiser, which registers the folder's creation before main
// starts the tests. GoogleTest takes ownership of the environment and deletes it.
testing::Environment *const kDocumentsFolder = testing::AddGlobalTestEnvironment(new DocumentsFolder);

} // namespace

TEST(ProfileCommands, SaveAsksInTheDocumentsFolderAndSaysSavedOnceWritten)
{
    QTemporaryDir dir;
    ScriptedProfileDialogs<> dialogs;
    dialogs.saveAnswers = {dir.filePath("mine.wbx")};
    EXPECT_EQ(savetoxml(distinctOptions(), dialogs), ProfileOutcome::Done);

    ASSERT_EQ(dialogs.saveRequests.size(), 1u);
    const SaveDialogRequest &asked = dialogs.saveRequests.front();
    EXPECT_EQ(asked.title, "Save Settings Profile File (WBX)");
    EXPECT_EQ(asked.message, "You can use this to save the settings for later usage or to share with someone else");
    EXPECT_EQ(asked.fileType, "wbx");
    EXPECT_EQ(asked.startFolder, documents());
    EXPECT_EQ(asked.proposedName, "settingsprofile.wbx");
    EXPECT_EQ(dialogs.messages, QStringList{"Settings File mine.wbx Saved"});

    OptionSet back;
    // Reading the file back shows that "Saved" was said of a profile that can be loaded again.
    ASSERT_TRUE(readProfileFile(dir.filePath("mine.wbx"), back).ok());
    EXPECT_EQ(back.pdftitle, "Title");
}

TEST(ProfileCommands, CancelledSaveWritesAndShowsNothing)
{
    ScriptedProfileDialogs<> dialogs;
    EXPECT_EQ(savetoxml(distinctOptions(), dialogs), ProfileOutcome::Cancelled);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(ProfileCommands, FailedSaveNeverSaysSaved)
{
    QTemporaryDir dir;
    // Two ways to fail: a file in a folder that does not exist, and a path that is itself a
    // folder.
    for (const QString &path : {dir.filePath("gone/mine.wbx"), dir.path()}) {
        ScriptedProfileDialogs<> dialogs;
        dialogs.saveAnswers = {path};
        EXPECT_EQ(savetoxml(OptionSet(), dialogs), ProfileOutcome::Failed);
        ASSERT_EQ(dialogs.messages.size(), 1);
        const QString name = path.section('/', -1);
        EXPECT_TRUE(dialogs.messages.front().startsWith("Settings File " + name + " could not be saved: "))
            << dialogs.messages.front().toStdString();
        // The comparison is case-sensitive, so the "saved" in "could not be saved" does not count
        // as the success message.
        EXPECT_FALSE(dialogs.messages.front().contains("Saved"));
    }
    // The save must not create the missing folder on its way to failing.
    EXPECT_FALSE(QFile::exists(dir.filePath("gone")));
}

TEST(ProfileCommands, AFullDiskKeepsTheEarlierProfileAndSaysWhy)
{
    fixtures::FullFolder full;
    ASSERT_TRUE(full.ok()) << full.why().toStdString();
    OptionSet earlier;
    earlier.pdftitle = QStringLiteral("Earlier");
    for (const bool secret : {false, true}) {
        const QString path = full.path(secret ? "secret.wbx" : "mine.wbx");
        // The earlier profile is written while there is still room; the disk is filled afterwards,
        // so the save under test is the write that runs out of space.
        ASSERT_TRUE(writeProfileFile(path, earlier).ok());
        const QByteArray before = fixtures::fileBytes(path);
        ASSERT_TRUE(full.fill());
        ScriptedProfileDialogs<> dialogs;
        dialogs.saveAnswers = {path};
        OptionSet later = distinctOptions();
        // The first pass saves without passwords and the second with both, so the two kinds of
        // profile must each keep the earlier file intact.
        if (!secret)
            later.pdfpassword = later.pdffullpassword = QString();
        EXPECT_EQ(savetoxml(later, dialogs), ProfileOutcome::Failed);
        // The reason is taken from strerror, so the expected text follows the platform's own
        // wording for a full disk.
        EXPECT_EQ(dialogs.messages,
                  QStringList{QStringLiteral("Settings File %1 could not be saved: %2.")
                                  .arg(path.section('/', -1), QString::fromLocal8Bit(std::strerror(ENOSPC)))});
        EXPECT_EQ(fixtures::fileBytes(path), before);
        // Removing the filler makes room for the next pass to write its earlier profile, and
        // leaves the final listing to show that no partial or temporary file stayed behind.
        ASSERT_TRUE(QFile::remove(full.path("filler")));
    }
    EXPECT_EQ(fixtures::entries(full.path()), QStringList({"mine.wbx", "secret.wbx"}));
}

namespace {

// Records, in order, what a load does to the window: the wheel, pauses, controls and messages.
class LoadSteps
{
public:
    LoadSteps()
    {
        // This hook is global and, like the two callbacks, holds `this`, so the object must stay
        // where it was built and the destructor takes the hook away. Building a second recorder
        // redirects the pauses to it.
        setpausehook([this](double seconds) { steps << QStringLiteral("pause %1").arg(seconds); });
        dialogs.onMessage = [this](const QString &text) { steps << "message " + text; };
        busy.onChange = [this](bool visible) { steps << (visible ? "wheel shown" : "wheel hidden"); };
    }
    ~LoadSteps() { setpausehook({}); }

    ProfileOutcome load(OptionSet &options)
    {
        // Records the title at the moment the controls are filled, which shows both when that
        // happens and that the options already hold the file's values.
        return loadfromxml(options, dialogs, busy,
                           [this](const OptionSet &loaded) { steps << "controls " + loaded.pdftitle; });
    }

    ScriptedProfileDialogs<> dialogs;
    ScriptedBusyWheel busy;
    QStringList steps;
};

} // namespace

TEST(ProfileCommands, LoadReadsThePickedFileIntoTheControlsBeforeSayingSo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("shared.wbx");
    ASSERT_TRUE(fixtures::writeBytes(path, "<SORRELIN><HF pdftitle=\"From file\"/><HF resizeto=\"-1\"/></SORRELIN>"));
    LoadSteps load;
    load.dialogs.openAnswers = {path};

    OptionSet o;
    // Set to 30 so that the 0 checked below must come from the load: the file's -1 ends up as 0,
    // neither kept as -1 nor skipped.
    o.resizeto = 30;
    EXPECT_EQ(load.load(o), ProfileOutcome::Done);
    EXPECT_EQ(o.pdftitle, "From file");
    EXPECT_EQ(o.resizeto, 0);
    // The order is the point: the controls are filled before the message claims so, and the wheel
    // stays up until the message is done.
    EXPECT_EQ(load.steps, QStringList({"wheel shown", "pause 0.1", "controls From file", "message Settings Loaded",
                                       "wheel hidden"}));

    ASSERT_EQ(load.dialogs.openRequests.size(), 1u);
    const OpenDialogRequest &asked = load.dialogs.openRequests.front();
    EXPECT_EQ(asked.title, "Select Settings Profile File (WBX)");
    EXPECT_EQ(asked.prompt, "Select Settings Profile File (WBX)");
    EXPECT_EQ(asked.fileType, "wbx");
    EXPECT_EQ(asked.startFolder, documents());

    // Cancelled: the wheel still shows and pauses, then hides; no control changes.
    LoadSteps cancelled;
    // The newer recorder now owns the pause hook, so the first one must not be used for another
    // load from here on.
    EXPECT_EQ(cancelled.load(o), ProfileOutcome::Cancelled);
    EXPECT_EQ(cancelled.steps, QStringList({"wheel shown", "pause 0.1", "wheel hidden"}));
}

TEST(ProfileCommands, CancelledLoadChangesNothingAndLeavesTheWheelHidden)
{
    ScriptedProfileDialogs<> dialogs;
    ScriptedBusyWheel busy;
    OptionSet o = distinctOptions();
    EXPECT_EQ(loadfromxml(o, dialogs, busy, {}), ProfileOutcome::Cancelled);
    EXPECT_EQ(o, distinctOptions());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(busy.visible);
}

TEST(ProfileCommands, BrokenOrUnreadableProfileChangesNothingAndSaysSo)
{
    QTemporaryDir dir;
    // The root element is never closed. The text is 28 characters long, 10 for the root tag and 18
    // for the HF element, which is where the column 28 in the message comes from.
    ASSERT_TRUE(fixtures::writeBytes(dir.filePath("broken.wbx"), "<SORRELIN><HF pdftitle=\"x\"/>"));
    ASSERT_TRUE(fixtures::writeBytes(dir.filePath("empty.wbx"), ""));
    const struct
    {
        QString path;
        QString says;
    } cases[] = {
        {dir.filePath("broken.wbx"),
         "Settings File broken.wbx could not be loaded: it is not a well-formed settings "
         "profile (line 1, column 28: Premature end of document). No settings were changed."},
        {dir.filePath("empty.wbx"), "Settings File empty.wbx could not be loaded: it is not a well-formed settings "
                                    "profile"},
        {dir.filePath("missing.wbx"), "Settings File missing.wbx could not be loaded: the file cannot be read ("},
    };
    for (const auto &c : cases) {
        ScriptedProfileDialogs<> dialogs;
        ScriptedBusyWheel busy;
        dialogs.openAnswers = {c.path};
        OptionSet o = distinctOptions();
        EXPECT_EQ(loadfromxml(o, dialogs, busy, {}), ProfileOutcome::Failed);
        // The broken file gives a title before it breaks off, so this also shows that values read
        // ahead of the error do not reach the caller's options.
        EXPECT_EQ(o, distinctOptions());
        ASSERT_EQ(dialogs.messages.size(), 1);
        // Just the start and end are compared, because two of the cases leave the detailed reason
        // between them open.
        EXPECT_TRUE(dialogs.messages.front().startsWith(c.says)) << dialogs.messages.front().toStdString();
        EXPECT_TRUE(dialogs.messages.front().endsWith(". No settings were changed."));
        EXPECT_FALSE(busy.visible);
    }
}

TEST(ProfileCommands, WheelIsHiddenEvenWhenTheMessageThrows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fixtures::writeBytes(dir.filePath("ok.wbx"), "<SORRELIN/>"));
    ScriptedProfileDialogs<> dialogs;
    ScriptedBusyWheel busy;
    dialogs.openAnswers = {dir.filePath("ok.wbx")};
    // Throws at the last step before the wheel would normally be hidden, so hiding it has to
    // happen while the exception passes through as well.
    dialogs.onMessage = [](const QString &) { throw std::runtime_error("message box failed"); };
    OptionSet o;
    EXPECT_THROW(loadfromxml(o, dialogs, busy, {}), std::runtime_error);
    EXPECT_FALSE(busy.visible);
}
