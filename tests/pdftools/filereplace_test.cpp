// The replacement of a file by a finished temporary beside it.
#include "pdftools/filereplace.h"
#include "support/fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(FileReplace, TemporariesOfAKilledCopyGoAtTheNextReplace)
{
    QTemporaryDir dir;
    QProcess shell;
    shell.start("/bin/sh", {"-c", "echo half > \"$0/.doc.pdf.$$-Xy12Zq.tmp\"; echo $$; kill -9 $$", dir.path()});
    shell.waitForFinished(10000);
    const QString killed =
        QStringLiteral(".doc.pdf.%1-Xy12Zq.tmp").arg(QString::fromUtf8(shell.readAllStandardOutput()).trimmed());
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(killed)));
    ASSERT_TRUE(fixtures::writeBytes(dir.filePath("new.pdf"), "new contents"));
    ASSERT_TRUE(replacefile(dir.filePath("new.pdf"), dir.filePath("doc.pdf")).ok());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"doc.pdf", "new.pdf"}));
}
