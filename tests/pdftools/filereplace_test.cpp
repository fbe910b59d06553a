// The replacement of a file by a finished copy written beside it.
#include "pdftools/filereplace.h"
#include "support/fixtures.h"
#include "support/fullfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

TEST(FileReplace, TheDestinationOfAnyLengthIsReplacedWithItsPermissions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("new.pdf"), "new contents"));
    // The second name has 251 + 4 = 255 characters, the longest that common Linux file systems
    // allow. A temporary name made by adding to the destination's name would be too long there.
    for (const QString &name : {QStringLiteral("doc.pdf"), QString(251, u'd') + ".pdf"}) {
        ASSERT_TRUE(fx::writeBytes(dir.filePath(name), "old"));
        ASSERT_TRUE(QFile::setPermissions(dir.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const Status replaced = replacefile(dir.filePath("new.pdf"), dir.filePath(name));
        ASSERT_TRUE(replaced.ok()) << replaced.error().toStdString();
        EXPECT_EQ(fx::fileBytes(dir.filePath(name)), "new contents");
        // The mask drops the owner bits and keeps user, group and others, so this also shows that
        // nobody else gained access.
        EXPECT_EQ(QFile::permissions(dir.filePath(name)) & 0x0FFF, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // The new file is still there, so its contents were copied and not moved; the second round
        // needs it again.
        EXPECT_EQ(fx::entries(dir.path()), (QStringList{name, "new.pdf"}));
        // Cleared so that the next listing holds only its own two names.
        ASSERT_TRUE(QFile::remove(dir.filePath(name)));
    }
}

TEST(FileReplace, AFullDiskKeepsTheDestinationAndLeavesNothing)
{
    fx::FullFolder full;
    ASSERT_TRUE(full.ok()) << full.why().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("new.pdf"), QByteArray(3000, 'n')));
    ASSERT_TRUE(fx::writeBytes(full.path("doc.pdf"), "old"));
    // Filled only after the old document is in place, so that the 3000 new bytes find no room.
    ASSERT_TRUE(full.fill());
    const Status replaced = replacefile(dir.filePath("new.pdf"), full.path("doc.pdf"));
    EXPECT_FALSE(replaced.ok());
    EXPECT_TRUE(replaced.error().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << replaced.error().toStdString();
    EXPECT_EQ(fx::fileBytes(full.path("doc.pdf")), "old");
    // The filler comes from fill(); a partly written copy would appear as a third entry.
    EXPECT_EQ(fx::entries(full.path()), (QStringList{"doc.pdf", "filler"}));
}
