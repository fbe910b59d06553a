// KeychainCredentialStore against the real Secret Service (run inside with-secret-service).
#include "platform/credentialstore.h"

#include <gtest/gtest.h>

using namespace sorrelin;
using Status = CredentialStore::Status;

TEST(Keychain, WriteReadReplaceRemove)
{
    // A service name of its own keeps these items apart from those of the default service,
    // "Sorrelin".
    KeychainCredentialStore store(QStringLiteral("SorrelinTest-items"));
    EXPECT_EQ(store.read("absent").status, Status::NotFound);

    // The blanks must come back untrimmed, and an empty text must read as Ok, not as NotFound. The
    // last text holds a character outside the basic plane: two QString units, four bytes in UTF-8.
    // All go to the same key, so each write after the first replaces a stored text.
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral(" blanks around "), QString(),
                             QString::fromUtf8("\u00e4\u00f6\u00fc \u20ac \U0001F511")};
    for (const QString &text : texts) {
        ASSERT_TRUE(store.write("item", text).ok()) << text.toStdString();
        const CredentialStore::Result read = store.read("item");
        ASSERT_EQ(read.status, Status::Ok) << read.error.toStdString();
        EXPECT_EQ(read.text, text);
    }

    EXPECT_TRUE(store.remove("item").ok());
    EXPECT_EQ(store.read("item").status, Status::NotFound);
    EXPECT_TRUE(store.remove("item").ok()); // nothing left to remove is fine
}

TEST(Keychain, ItemsAreKeptApartByServiceAndKey)
{
    KeychainCredentialStore one(QStringLiteral("SorrelinTest-one"));
    KeychainCredentialStore two(QStringLiteral("SorrelinTest-two"));
    ASSERT_TRUE(one.write("pdfpassword", "first").ok());
    ASSERT_TRUE(one.write("pdffullpassword", "second").ok());
    EXPECT_EQ(two.read("pdfpassword").status, Status::NotFound);
    // Read only after the second key was written, so a store that ignored the key would return
    // "second" here.
    EXPECT_EQ(one.read("pdfpassword").text, "first");
    EXPECT_EQ(one.read("pdffullpassword").text, "second");
    EXPECT_EQ(KeychainCredentialStore().service(), "Sorrelin");
}
