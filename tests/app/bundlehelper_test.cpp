/*
 * Tests reading values from Info.plist text, asking a yes/no question and running a handler behind
 * a guard that stops exceptions. The plist tests point the bundle folder at a temporary directory
 * and write their own list there. Dialog answers are scripted, so no test waits for a user.
 */
#include "app/application.h"
#include "app/bundlehelper.h"
#include "mainwindow/scripteddialogs.h"
#include "support/fixtures.h"

#include <QTemporaryDir>

#include <stdexcept>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

class BundleHelperTest : public testing::Test
{
protected:
    void SetUp() override { setbundlefolder(dir.path()); }
    void TearDown() override { setbundlefolder(QString()); }
    // A failed write ends only this helper, because ASSERT_TRUE returns from the function it
    // stands in; the calling test goes on.
    void plist(const QByteArray &text) { ASSERT_TRUE(fx::writeBytes(dir.filePath("Info.plist"), text)); }

    QTemporaryDir dir;
};

TEST_F(BundleHelperTest, ReadsTheValueLineAfterTheKeyLine)
{
    plist("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
          "\t\t<key>cfbundleidentifier</key>\n\t\t<string>org.example.App</string>\n"
          "  <key>CFBundleVersion</key>  \n  <string>4.4.5.998</string>\n"
          "<key>Short</key>\n<string></string>\n"
          "<key>Other</key>\n<integer>1234</integer>\n"
          "<key>Tiny</key>\n<true/>\n"
          "<key>Last</key>\n</dict>\n</plist>\n");
    // Keys match whatever their case and outer spaces. The result ">1234<" is what remains of the
    // integer line without its first 8 and last 9 characters, the lengths of the two string tags.
    const struct
    {
        const char *key;
        const char *value;
    } cases[] = {
        {"CFBundleIdentifier", "org.example.App"},
        {"CFBundleVersion", "4.4.5.998"},
        {" CFBundleVersion ", "4.4.5.998"},
        {"Short", ""},
        {"Other", ">1234<"},
        {"Tiny", "Not Found"},
        {"Absent", "Not Found"},
        {"Last", "Not Found"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getplistinfo(QString::fromUtf8(c.key)), QString::fromUtf8(c.value)) << c.key;
    EXPECT_EQ(getbundleid(), "org.example.App");
    EXPECT_EQ(pappversion, "CFBundleVersion");
}

TEST_F(BundleHelperTest, MissingOrBinaryListIsNotFound)
{
    EXPECT_EQ(getbundleid(), "Not Found");
    // The literal is split after \x12 because the C and F that follow are hex digits and would be
    // read into the escape.
    plist(QByteArray("bplist00\xd1\x01\x02_\x10\x12"
                     "CFBundleIdentifier",
                     33));
    EXPECT_EQ(getbundleid(), "Not Found");
}

TEST(MessageDialog, TrimsTheQuestionAndAnswersYesOnly)
{
    ScriptedDialogs dialogs;
    dialogs.yesNoAnswers = {true, false};
    EXPECT_TRUE(messagedlg(dialogs, "  Download now ?  "));
    EXPECT_FALSE(messagedlg(dialogs, "Again ?"));
    EXPECT_EQ(dialogs.questions, QStringList({"Download now ?", "Again ?"}));
}

TEST(LastGuard, StopsEveryKindOfExceptionAndCountsIt)
{
    int caught = 0;
    EXPECT_TRUE(guardeddelivery([] { return true; }, caught));
    EXPECT_FALSE(guardeddelivery([]() -> bool { throw std::runtime_error("handler failed"); }, caught));
    // An int does not derive from std::exception, so only a catch-all stops it.
    EXPECT_FALSE(guardeddelivery([]() -> bool { throw 42; }, caught));
    EXPECT_EQ(caught, 2);
}
