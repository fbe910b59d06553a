// Savesettings and loadsettings against the real Secret Service (run inside with-secret-service).
#include "optionfixtures.h"

#include "options/settingsstore.h"
#include "support/files.h"
#include "support/toolrun.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
using sorrelin::fixtures::distinctOptions;
using sorrelin::fixtures::readJsonObject;
using sorrelin::fixtures::writeJsonObject;

namespace {

// What another Secret Service client finds under the item's attributes.
QString lookedUp(const QString &service, const QString &key)
{
    // The exit code tells an absent item from one with an empty password, so absence gets a marker
    // of its own. The text is not trimmed, because outer blanks belong to the password.
    const checks::ToolRun tool =
        checks::runTool("secret-tool", {"lookup", "user", key, "server", service}, {.timeLimitMs = 30000});
    return tool.exitCode == 0 ? tool.text() : QStringLiteral("<none>");
}

} // namespace

TEST(SettingsStoreKeychain, PasswordsLiveInTheSecretServiceOnly)
{
    QTemporaryDir dir;
    const QString prefsPath = dir.filePath("preferences.json");
    const QString service = QStringLiteral("SorrelinTest-roundtrip");
    const OptionSet o = distinctOptions();
    {
        // Both stores go out of scope before anything is checked, so the later load works with new
        // objects and cannot lean on what these held in memory.
        JsonPreferences prefs(prefsPath);
        KeychainCredentialStore keychain(service);
        ASSERT_TRUE(Savesettings(o, prefs, keychain).ok());
    }
    EXPECT_EQ(lookedUp(service, "pdfpassword"), " view pw ");
    EXPECT_EQ(lookedUp(service, "pdffullpassword"), QString::fromUtf8("m\u00e4ster"));
    const QByteArray stored = fixtures::fileBytes(prefsPath);
    EXPECT_FALSE(stored.contains("view pw"));
    // Not even the key's name may appear in the preferences file.
    EXPECT_FALSE(stored.contains("pdfpassword"));

    JsonPreferences prefs(prefsPath);
    KeychainCredentialStore keychain(service);
    OptionSet back;
    loadsettings(back, prefs, keychain);
    // Unlike a profile, this way keeps outer blanks and savein, so the whole set must match.
    EXPECT_EQ(back, o);
}

TEST(SettingsStoreKeychain, LegacyPasswordMovesIntoTheSecretService)
{
    QTemporaryDir dir;
    const QString prefsPath = dir.filePath("preferences.json");
    const QString service = QStringLiteral("SorrelinTest-legacy");
    // Sets up a preferences file that still holds a password in plain text beside an ordinary
    // option.
    ASSERT_TRUE(writeJsonObject(prefsPath, {{"pdfpassword", "legacy view"}, {"pdftitle", "T"}}));

    OptionSet o;
    {
        JsonPreferences prefs(prefsPath);
        KeychainCredentialStore keychain(service);
        loadsettings(o, prefs, keychain);
        EXPECT_EQ(o.pdfpassword, "legacy view");
        // Loading merely reads the old value; it is this save that writes the item and takes the
        // key out of the file.
        ASSERT_TRUE(Savesettings(o, prefs, keychain).ok());
    }
    EXPECT_EQ(lookedUp(service, "pdfpassword"), "legacy view");
    EXPECT_FALSE(readJsonObject(prefsPath).contains("pdfpassword"));
    // Removing the password must leave its neighbours in the file alone.
    EXPECT_EQ(readJsonObject(prefsPath).value("pdftitle"), "T");

    JsonPreferences prefs(prefsPath);
    KeychainCredentialStore keychain(service);
    OptionSet back;
    loadsettings(back, prefs, keychain);
    // The file no longer has the key, so the value can come only from the Secret Service.
    EXPECT_EQ(back.pdfpassword, "legacy view");
}
