/*
 * Checks JsonPreferences against real files in temporary folders. Values are set in memory and
 * reach the disk with synchronize(), after which a fresh object on the same path shows what was
 * really stored. The failure tests make the target impossible to write or the disk full, and check
 * that the error names the file and that neither the new values in memory nor the earlier contents
 * on disk are lost. The default path depends on application names that the whole process shares,
 * so that test puts them back.
 */
#include "support/fixtures.h"
#include "support/fullfolder.h"
#include "system/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace sorrelin;
using sorrelin::fixtures::writeBytes;

TEST(Preferences, StringsAndBooleansStayApartAcrossASave)
{
    QTemporaryDir dir;
    // The folder "sub" does not exist yet, so the save has to create it.
    const QString path = dir.filePath("sub/preferences.json");
    {
        JsonPreferences prefs(path);
        // The same word is stored once as a string and once as a boolean; a format that kept
        // everything as text could not tell them apart on reading.
        prefs.setString("text", "true");
        prefs.setBool("box", true);
        prefs.setString("empty", "");
        prefs.setString("gone", "x");
        prefs.remove("gone");
        const Status saved = prefs.synchronize();
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    }
    JsonPreferences back(path);
    EXPECT_TRUE(back.value("text").isString());
    EXPECT_EQ(back.value("text").toString(), "true");
    EXPECT_TRUE(back.value("box").isBool());
    EXPECT_TRUE(back.value("box").toBool());
    // An empty string is a stored value, whereas a removed key must read as undefined.
    EXPECT_TRUE(back.value("empty").isString());
    EXPECT_TRUE(back.value("gone").isUndefined());
    EXPECT_EQ(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList{"preferences.json"}); // no leftovers
}

TEST(Preferences, MissingOrBrokenFileReadsAsEmptyAndForeignKeysAreKept)
{
    QTemporaryDir dir;
    EXPECT_TRUE(JsonPreferences(dir.filePath("missing.json")).value("a").isUndefined());
    // Three kinds of damage: an object cut off before its closing brace, valid JSON whose root is
    // an array, and bytes that are not UTF-8.
    for (const QByteArray &broken : {QByteArray("{\"a\": \"x\""), QByteArray("[\"a\"]"), QByteArray("\xff\xfe")}) {
        ASSERT_TRUE(writeBytes(dir.filePath("broken.json"), broken));
        EXPECT_TRUE(JsonPreferences(dir.filePath("broken.json")).value("a").isUndefined()) << broken.constData();
    }

    ASSERT_TRUE(writeBytes(dir.filePath("p.json"), "{\"DotsPerInch\": 300, \"a\": \"x\"}"));
    {
        // DotsPerInch is a number this test never sets, so the save has to carry it over from the
        // loaded file with its type.
        JsonPreferences prefs(dir.filePath("p.json"));
        EXPECT_TRUE(prefs.value("DotsPerInch").isDouble());
        prefs.setString("a", "y");
        ASSERT_TRUE(prefs.synchronize().ok());
    }
    JsonPreferences back(dir.filePath("p.json"));
    EXPECT_EQ(back.value("a").toString(), "y");
    EXPECT_EQ(back.value("DotsPerInch").toInt(), 300);
}

TEST(Preferences, DefaultFileFollowsTheApplicationNames)
{
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName("SorrelinTestOrg");
    QCoreApplication::setApplicationName("SorrelinTestApp");
    const QString path = JsonPreferences::defaultFilePath();
    // The names go back before the first assertion, because a failing ASSERT returns at once and
    // would leave the test names to whatever runs next in this process.
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);

    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(path, config + "/SorrelinTestOrg/SorrelinTestApp/preferences.json");
}

TEST(Preferences, FailedSaveSaysSoAndKeepsTheValuesInMemory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeBytes(dir.filePath("file"), "x"));
    JsonPreferences prefs(dir.filePath("file/preferences.json")); // its folder cannot exist
    prefs.setString("a", "x");
    const Status saved = prefs.synchronize();
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().startsWith(dir.filePath("file/preferences.json"))) << saved.error().toStdString();
    EXPECT_EQ(prefs.value("a").toString(), "x");
}

TEST(Preferences, AFullDiskKeepsTheEarlierFileAndNamesItInTheFailure)
{
    fixtures::FullFolder full;
    ASSERT_TRUE(full.ok()) << full.why().toStdString();
    const QString path = full.path("preferences.json");
    {
        JsonPreferences prefs(path);
        prefs.setString("pdfauthor", "earlier");
        ASSERT_TRUE(prefs.synchronize().ok());
    }
    const QByteArray earlier = fixtures::fileBytes(path);
    // The disk is filled only after the first save, so there is an earlier file to lose when the
    // second one finds no room.
    ASSERT_TRUE(full.fill());
    JsonPreferences prefs(path);
    prefs.setString("pdfauthor", "later");
    const Status saved = prefs.synchronize();
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().startsWith(path)) << saved.error().toStdString();
    EXPECT_TRUE(saved.error().contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << saved.error().toStdString();
    EXPECT_EQ(fixtures::fileBytes(path), earlier);
    EXPECT_EQ(JsonPreferences(path).value("pdfauthor").toString(), "earlier");
    // Only the file that takes up the space and the earlier preferences may be there; a
    // half-written temporary would be a third entry.
    EXPECT_EQ(fixtures::entries(full.path()), QStringList({"filler", "preferences.json"}));
}
