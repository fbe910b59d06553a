/*
 * Opens PDF files through PdfDocument::open and checks which of its outcomes comes back: an open
 * document, a locked one or a failure. The tests write their input with the fixtures first, and
 * stop at once if that fails, since later checks would then say nothing about PdfDocument. Where a
 * document opens, its page count, encryption flags or warnings are checked against what was
 * written.
 */
#include "platform/pdfdocument.h"
#include "support/fixtures.h"
#include "support/foldertest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

// Adds nothing to FolderTest; it only gives these tests a suite name of their own.
class PdfDocumentTest : public sorrelin::fixtures::FolderTest
{
};

TEST_F(PdfDocumentTest, OpensPlainDocumentWithPagesAndInformation)
{
    ASSERT_TRUE(fx::writePdf(path("three.pdf"), {.pages = 3, .title = QStringLiteral("Quarterly – Ü")}));
    auto opened = PdfDocument::open(path("three.pdf"));
    // Must stop the test on failure, because the lines below dereference the document.
    ASSERT_TRUE(opened.ok()) << opened.message.toStdString();
    EXPECT_FALSE(opened.document->isEncrypted());
    EXPECT_FALSE(opened.document->needsPassword());
    EXPECT_EQ(opened.document->pageCount(), 3);
    // Page indexes start at 0, so 2 is the last of three pages; 3 and -1 lie just outside and give
    // no value instead of an error.
    EXPECT_TRUE(opened.document->page(2).has_value());
    EXPECT_FALSE(opened.document->page(3).has_value());
    EXPECT_FALSE(opened.document->page(-1).has_value());
    EXPECT_EQ(opened.document->info().value(QStringLiteral("Title")), QStringLiteral("Quarterly – Ü"));
}

TEST_F(PdfDocumentTest, DocumentWithOpenPasswordIsLockedUntilAPasswordOpensIt)
{
    ASSERT_TRUE(fx::writePdf(path("locked.pdf"), {.pages = 2, .userPassword = "user pw", .ownerPassword = "owner pw"}));

    auto noPassword = PdfDocument::open(path("locked.pdf"));
    EXPECT_TRUE(noPassword.locked());
    EXPECT_EQ(noPassword.document, nullptr);
    // A wrong password reports the same state as none at all, not a failure.
    EXPECT_TRUE(PdfDocument::open(path("locked.pdf"), "wrong").locked());

    // Either password opens the file. needsPassword() describes the file and not the session: it
    // stays true after a password was accepted.
    for (const char *password : {"user pw", "owner pw"}) {
        auto opened = PdfDocument::open(path("locked.pdf"), password);
        ASSERT_TRUE(opened.ok()) << password;
        EXPECT_TRUE(opened.document->isEncrypted());
        EXPECT_TRUE(opened.document->needsPassword());
        EXPECT_EQ(opened.document->pageCount(), 2);
    }
}

// The counterpart of the locked file: encrypted, yet opened without a password, so the two flags
// must differ.
TEST_F(PdfDocumentTest, OwnerPasswordOnlyDocumentOpensWithoutPassword)
{
    ASSERT_TRUE(fx::writePdf(path("restricted.pdf"), {.pages = 1, .ownerPassword = "owner pw"}));
    auto opened = PdfDocument::open(path("restricted.pdf"));
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(opened.document->isEncrypted());
    EXPECT_FALSE(opened.document->needsPassword());
}

TEST_F(PdfDocumentTest, UnreadableFilesFailWithoutThrowing)
{
    ASSERT_TRUE(fx::writeBytes(path("text.pdf"), "this is not a PDF at all"));
    ASSERT_TRUE(fx::writeBytes(path("empty.pdf"), ""));
    // Covers content that is no PDF, a file of zero bytes and a path never written. An exception
    // leaving open() would fail the test too.
    for (const char *name : {"text.pdf", "empty.pdf", "missing.pdf"}) {
        auto opened = PdfDocument::open(path(name));
        EXPECT_EQ(opened.status, PdfDocument::OpenStatus::Failed) << name;
        EXPECT_FALSE(opened.message.isEmpty()) << name;
    }
}

TEST_F(PdfDocumentTest, TruncatedDocumentIsRepairedOrRefused)
{
    ASSERT_TRUE(fx::writePdf(path("whole.pdf"), {.pages = 3}));
    QFile whole(path("whole.pdf"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // Multiplies before dividing, as 2 / 3 alone would be 0 in integers: 1000 bytes give 666. The
    // cut removes the end of the file, where a reader looks for the way to the cross-reference
    // data.
    ASSERT_TRUE(fx::writeBytes(path("cut.pdf"), bytes.left(bytes.size() * 2 / 3)));

    auto opened = PdfDocument::open(path("cut.pdf"));
    // Both outcomes are allowed, but a repaired file must carry warnings and no extra pages, and a
    // refused one must be Failed rather than locked.
    if (opened.ok()) {
        EXPECT_LE(opened.document->pageCount(), 3);
        EXPECT_FALSE(opened.document->takeWarnings().isEmpty());
    } else {
        EXPECT_EQ(opened.status, PdfDocument::OpenStatus::Failed);
    }
}
