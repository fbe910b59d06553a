// KeychainCredentialStore against the real Secret Service (run inside with-secret-service).
#include "system/credentialstore.h"

#include <gtest/gtest.h>

#include <utility>

using namespace sorrelin;

namespace {

// Only the NotFound kind counts. A read that fails for another reason, such as a service that
// cannot be reached, gives false and so fails the test instead of passing for an absent item.
bool notfound(const Result<QString> &read)
{
    return !read.ok() && read.kind() == FailureKind::NotFound;
}

} // namespace

TEST(Keychain, WriteReadReplaceRemove)
{
    KeychainCredentialStore store(QStringLiteral("SorrelinTest-items"));
    EXPECT_TRUE(notfound(store.read("absent")));

    // Blanks at both ends would show trimming, the empty text must read back as a stored item and
    // not as a missing one, and the last text has characters of 2, 3 and 4 bytes in UTF-8. From
    // the second round on, each write replaces an existing item.
    const QString texts[] = {QStringLiteral("plain"), QStringLiteral(" blanks around "), QString(),
                             QString::fromUtf8("\u00e4\u00f6\u00fc \u20ac \U0001F511")};
    for (const QString &text : texts) {
        ASSERT_TRUE(store.write("item", text).ok()) << text.toStdString();
        const Result<QString> read = store.read("item");
        ASSERT_TRUE(read.ok()) << read.error().toStdString();
        EXPECT_EQ(read.value(), text);
    }

    EXPECT_TRUE(store.remove("item").ok());
    EXPECT_TRUE(notfound(store.read("item")));
    EXPECT_TRUE(store.remove("item").ok()); // nothing left to remove is fine
}

TEST(Keychain, ItemsAreKeptApartByServiceAndKey)
{
    KeychainCredentialStore one(QStringLiteral("SorrelinTest-one"));
    KeychainCredentialStore two(QStringLiteral("SorrelinTest-two"));
    ASSERT_TRUE(one.write("pdfpassword", "first").ok());
    ASSERT_TRUE(one.write("pdffullpassword", "second").ok());
    EXPECT_TRUE(notfound(two.read("pdfpassword")));
    // Both items are read only after both writes, so a second write that landed on the first item
    // would show.
    for (const auto &[key, text] : {std::pair{"pdfpassword", "first"}, std::pair{"pdffullpassword", "second"}}) {
        const Result<QString> read = one.read(key);
        ASSERT_TRUE(read.ok()) << key << ": " << read.error().toStdString();
        EXPECT_EQ(read.value(), text);
    }
    EXPECT_EQ(KeychainCredentialStore().service(), "Sorrelin");
}
