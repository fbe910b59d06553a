// The replacement of a file by a finished temporary beside it.
#include "pdftools/filereplace.h"
#include "support/fixtures.h"
#include "support/toolrun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(FileReplace, TemporariesOfAKilledCopyGoAtTheNextReplace)
{
    QTemporaryDir dir;
    // The shell sees the directory as $0 and puts its own process number, $$, into the file name.
    // After kill -9 that process is gone, so its temporary is an orphan.
    const checks::ToolRun shell = checks::runTool(
        "/bin/sh", {"-c", "echo half > \"$0/.doc.pdf.$$-Xy12Zq.tmp\"; echo $$; kill -9 $$", dir.path()});
    const QString killed = QStringLiteral(".doc.pdf.%1-Xy12Zq.tmp").arg(shell.text().trimmed());
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(killed)));
    ASSERT_TRUE(fixtures::writeBytes(dir.filePath("new.pdf"), "new contents"));
    ASSERT_TRUE(replacefile(dir.filePath("new.pdf"), dir.filePath("doc.pdf")).ok());
    // The leftover begins with a dot, so only a listing with hidden files would show it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"doc.pdf", "new.pdf"}));
}
