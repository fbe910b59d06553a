/*
 * Pins the fixed set of four input types and the rule that decides which dropped URLs the list
 * takes. The set is read both through its joined text and through its named members, and
 * dropaccepts is run over a table of URLs whose local paths lie in a temporary folder.
 */
#include "inputlist/filetypes.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(FileTypes, SetHoldsTheFourTypesInOrder)
{
    const FileTypeSet &set = FileTypes1();
    EXPECT_EQ(FileTypeSet::All(), "image/jpeg;image/png;image/tiff;special/folder");
    ASSERT_EQ(set.all.size(), 4);
    QStringList names;
    for (const FileType &type : set.all) {
        names << type.Name;
        EXPECT_TRUE(type.Imported) << type.Name.toStdString();
        // The type text sits in Name alone; MIMEType stays empty although the names look like MIME
        // types.
        EXPECT_TRUE(type.MIMEType.isEmpty());
        EXPECT_TRUE(type.ConformsTo.isEmpty());
    }
    // Ties the order of the list to the order of the joined text.
    EXPECT_EQ(names.join(u';'), FileTypeSet::All());
    EXPECT_EQ(set.ImageTiff.Extensions, ".tif;.tiff");
    EXPECT_EQ(set.Jpeg.Extensions, ".jpg");
    EXPECT_EQ(set.Png.UTI, "public.png");
    EXPECT_EQ(set.SpecialFolder.MacType, "fold");
    EXPECT_TRUE(set.SpecialFolder.UTI.isEmpty());
}

TEST(FileTypes, DropFilterTakesLocalFilesOfTheListsTypesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The only entry made inside the temporary folder. The files in the table do not exist, so
    // their verdict rests on the name, while scans.pdf.d, whose last suffix is d, can pass only by
    // being found as a folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath("scans.pdf.d"));
    const QString base = dir.path() + u'/';
    const struct
    {
        QString url;
        bool accepted;
    } cases[] = {
        {QUrl::fromLocalFile(base + "a.jpg").toString(), true},
        {QUrl::fromLocalFile(base + "A.JPG").toString(), true},
        {QUrl::fromLocalFile(base + "a.jpeg").toString(), true},
        {QUrl::fromLocalFile(base + "a.JFIF").toString(), true},
        {QUrl::fromLocalFile(base + "a.png").toString(), true},
        {QUrl::fromLocalFile(base + "a.tif").toString(), true},
        {QUrl::fromLocalFile(base + "a.Tiff").toString(), true},
        {QUrl::fromLocalFile(base + "a.pdf").toString(), true},
        {QUrl::fromLocalFile(base + "scan one.PDF").toString(), true},
        {QUrl::fromLocalFile(base + "scans.pdf.d").toString(), true}, // a folder
        {QUrl::fromLocalFile(base).toString(), true},
        {QUrl::fromLocalFile(base + "a.gif").toString(), false},
        {QUrl::fromLocalFile(base + "a.jpe").toString(), false},
        {QUrl::fromLocalFile(base + "a.jpg.exe").toString(), false},
        {QUrl::fromLocalFile(base + "tiff").toString(), false},
        {"file://localhost" + base + "b.png", true},
        {"file://fileserver/share/a.jpg", false},
        {"https://example.org/a.jpg", false},
        {"smb://fileserver/share/a.tif", false},
        {"a.jpg", false}, // no scheme
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dropaccepts(QUrl(c.url)), c.accepted) << c.url.toStdString();
}
