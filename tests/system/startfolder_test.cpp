// Where the dialogs open: a remembered folder while it exists, else Documents, else home.
#include "system/startfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(StartFolder, FallsBackToAnExistingFolder)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString kept = scratch.filePath("kept");
    ASSERT_TRUE(QDir().mkpath(kept));
    QFile file(scratch.filePath("a file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QString home = QDir::homePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The cases below delete this folder with all it holds, so the test stops here unless it is
    // the Documents folder under the home in use.
    ASSERT_EQ(documents, home + "/Documents"); // the tests' private home
    struct Case
    {
        const char *what;
        bool documentsExist;
        QString remembered;
        QString expected;
    };
    // "gone" is never created, while the remembered file does exist: a check for mere existence
    // would wrongly accept the file as a folder.
    const Case cases[] = {
        {"no Documents folder", false, QString(), home},
        {"Documents", true, QString(), documents},
        {"a remembered folder", false, kept, kept},
        {"a remembered folder that has gone", true, scratch.filePath("gone"), documents},
        {"a remembered folder that has gone, no Documents", false, scratch.filePath("gone"), home},
        {"a remembered file", true, file.fileName(), documents},
    };
    // Each case sets the state of Documents for itself, so their order does not matter. Both calls
    // also succeed when there is nothing to do: mkpath on an existing folder, removeRecursively on
    // a missing one.
    for (const Case &c : cases) {
        if (c.documentsExist)
            ASSERT_TRUE(QDir().mkpath(documents));
        else
            ASSERT_TRUE(QDir(documents).removeRecursively());
        EXPECT_EQ(dialogstartfolder(c.remembered), c.expected) << c.what;
    }
    QDir(documents).removeRecursively();
}
