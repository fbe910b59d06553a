/*
 * Writes small PDFs, whole, encrypted, cut short or not PDFs at all, into the test's folder and
 * checks what PdfDocument::open makes of them. An open gives a result holding either a document or
 * a failure kind with a text, so the tests take value() only after an ASSERT on ok() or in the
 * branch where the open worked. Locked means that a password is missing or wrong; unreadable files
 * give Other.
 */
#include "pdf/pdfdocument.h"
#include "support/fixtures.h"
#include "support/foldertest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

class PdfDocumentTest : public sorrelin::fixtures::FolderTest
{
};

TEST_F(PdfDocumentTest, OpensPlainDocumentWithPagesAndInformation)
{
    ASSERT_TRUE(fx::writePdf(path("three.pdf"), {.pages = 3, .title = QStringLiteral("Quarterly – Ü")}));
    auto opened = PdfDocument::open(path("three.pdf"));
    ASSERT_TRUE(opened.ok()) << opened.error().toStdString();
    EXPECT_FALSE(opened.value()->isEncrypted());
    EXPECT_FALSE(opened.value()->needsPassword());
    EXPECT_EQ(opened.value()->pageCount(), 3);
    // Page indexes start at 0: of three pages, 2 is the last, while 3 and -1 give no page and no
    // exception.
    EXPECT_TRUE(opened.value()->page(2).has_value());
    EXPECT_FALSE(opened.value()->page(3).has_value());
    EXPECT_FALSE(opened.value()->page(-1).has_value());
    EXPECT_EQ(opened.value()->info().value(QStringLiteral("Title")), QStringLiteral("Quarterly – Ü"));
}

TEST_F(PdfDocumentTest, DocumentWithOpenPasswordIsLockedUntilAPasswordOpensIt)
{
    ASSERT_TRUE(fx::writePdf(path("locked.pdf"), {.pages = 2, .userPassword = "user pw", .ownerPassword = "owner pw"}));

    auto noPassword = PdfDocument::open(path("locked.pdf"));
    EXPECT_FALSE(noPassword.ok());
    EXPECT_EQ(noPassword.kind(), FailureKind::Locked);
    // A wrong password gives the same kind as none, so the kind alone does not tell a caller which
    // it was.
    EXPECT_EQ(PdfDocument::open(path("locked.pdf"), "wrong").kind(), FailureKind::Locked);

    // needsPassword() stays true after a successful open: it describes the file, not whether this
    // object is still locked.
    for (const char *password : {"user pw", "owner pw"}) {
        auto opened = PdfDocument::open(path("locked.pdf"), password);
        ASSERT_TRUE(opened.ok()) << password;
        EXPECT_TRUE(opened.value()->isEncrypted());
        EXPECT_TRUE(opened.value()->needsPassword());
        EXPECT_EQ(opened.value()->pageCount(), 2);
    }
}

TEST_F(PdfDocumentTest, OwnerPasswordOnlyDocumentOpensWithoutPassword)
{
    // Without a user password a reader gets in with the empty one, so this is the case where
    // isEncrypted() and needsPassword() differ.
    ASSERT_TRUE(fx::writePdf(path("restricted.pdf"), {.pages = 1, .ownerPassword = "owner pw"}));
    auto opened = PdfDocument::open(path("restricted.pdf"));
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(opened.value()->isEncrypted());
    EXPECT_FALSE(opened.value()->needsPassword());
}

TEST_F(PdfDocumentTest, UnreadableFilesFailWithoutThrowing)
{
    ASSERT_TRUE(fx::writeBytes(path("text.pdf"), "this is not a PDF at all"));
    ASSERT_TRUE(fx::writeBytes(path("empty.pdf"), ""));
    // missing.pdf is never written; a file that is not there must fail in the same way as one that
    // is no PDF.
    for (const char *name : {"text.pdf", "empty.pdf", "missing.pdf"}) {
        auto opened = PdfDocument::open(path(name));
        EXPECT_FALSE(opened.ok()) << name;
        EXPECT_EQ(opened.kind(), FailureKind::Other) << name;
        EXPECT_FALSE(opened.error().isEmpty()) << name;
    }
}

TEST_F(PdfDocumentTest, TruncatedDocumentIsRepairedOrRefused)
{
    ASSERT_TRUE(fx::writePdf(path("whole.pdf"), {.pages = 3}));
    QFile whole(path("whole.pdf"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Keeps the first two thirds, 600 bytes of 900 for example, so the startxref entry at the end
    // of the file is lost.
    ASSERT_TRUE(fx::writeBytes(path("cut.pdf"), bytes.left(bytes.size() * 2 / 3)));

    auto opened = PdfDocument::open(path("cut.pdf"));
    // Either outcome is accepted, but a repaired document must carry warnings and may not claim
    // more pages than were written.
    if (opened.ok()) {
        EXPECT_LE(opened.value()->pageCount(), 3);
        EXPECT_FALSE(opened.value()->takeWarnings().isEmpty());
    } else {
        EXPECT_EQ(opened.kind(), FailureKind::Other);
    }
}
