/*
 * Stamps resolution, author, title, subject and software name into JPEG files through updateexif
 * and reads them back with exiftool. Two helpers are also tested alone: santitext, which turns
 * typographic quotes into plain ones, and exiftoolarguments, which builds the command line for the
 * fallback. The fallback is reached with a file that has no usable JPEG structure, while a script
 * in a temporary resources folder stands in for exiftool. The resources folder is global state, so
 * the fixture resets it after each test.
 */
#include "pdftools/pdftools.h"
#include "support/exifchecks.h"
#include "support/fixtures.h"
#include "support/foldertest.h"
#include "support/imagepdf.h"
#include "support/pdfchecks.h"
#include "system/resources.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;
namespace ck = sorrelin::checks;

namespace {

bool writeJpeg(const QString &path)
{
    return fx::writeBytes(path, fx::encodeJpeg(fx::photoPixels(32, 24, 3), 32, 24, 3, 80));
}

// The file's tags as exiftool reads them, keyed "group:tag".
QJsonObject tags(const QString &path)
{
    // -G1 puts the specific group in front of each tag, so a property stored in both IFD0 and
    // XMP-dc can be told apart.
    return ck::exifTags(path, {"-G1", "-XMP:all", "-EXIF:all"});
}

// The order is resolution, author, title, subject, software. The strings carry outer blanks, curly
// and low quotes, backticks and a backslash, so one stamping covers both the trimming and
// santitext: the author has to come out as Ann "Bee".
const qpdfencryptor::ExifValues values{"150", "  Ann \u201CBee\u201D  ", "It\u2019s `here`", "a \\ b \u201Equote\u201C",
                                       qpdfencryptor::exifsoftware("4.4.5")};

class JpegMetadataTest : public sorrelin::fixtures::FolderTest
{
protected:
    // Runs after a failed ASSERT too, so that no later test looks for exiftool in a temporary
    // folder that is already deleted.
    void TearDown() override { setresourcesfolder(QString()); }
};

} // namespace

TEST(SantiText, NormalisesQuotesWithoutBackslashes)
{
    // Quotes are replaced one for one, and low quotes count as opening ones. The backslash and the
    // apostrophe must pass through without an escape in front of them.
    const struct
    {
        const char16_t *in, *out;
    } cases[] = {
        {u"\"plain\"", u"\"plain\""},
        {u"\u201Ctyped\u201D", u"\"typed\""},
        {u"\u201Elow\u201C", u"\"low\""},
        {u"\u2018a\u2019 \u201Ab", u"'a' 'b"},
        {u"`grave`", u"'grave'"},
        {u"back\\slash 'apos'", u"back\\slash 'apos'"},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(qpdfencryptor::santitext(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

TEST(ExifToolArguments, OrderAndConditions)
{
    EXPECT_EQ(qpdfencryptor::exiftoolarguments("/p/x y.jpg", {"300", " A ", "T", "S", "sw"}),
              (QStringList{"/p/x y.jpg", "-XResolution=300", "-YResolution=300", "-artist=A", "-author=A",
                           "-xmp:title=T", "-xmp:subject=S", "-overwrite_original_in_place"}));
    // A blank author, title or subject adds no argument, and a tab counts as blank, but an empty
    // resolution is still passed on as an empty value. The software name appears in neither list.
    EXPECT_EQ(qpdfencryptor::exiftoolarguments("/p/x.jpg", {"", "  ", "", "\t", "sw"}),
              (QStringList{"/p/x.jpg", "-XResolution=", "-YResolution=", "-overwrite_original_in_place"}));
    // exiftool would read a leading dash as an option, so the relative name has to come out as an
    // absolute path.
    const QStringList relative = qpdfencryptor::exiftoolarguments("-x.jpg", {"1", "", "", "", ""});
    EXPECT_TRUE(relative.first().startsWith('/')) << "a file name is never taken for an option";
    EXPECT_EQ(qpdfencryptor::exifsoftware("4.4.5"), "Sorrelin  v4.4.5");
}

TEST_F(JpegMetadataTest, NewPacketCarriesTheValuesAsTyped)
{
    ASSERT_TRUE(writeJpeg(path("page 1.jpg")));
    const Status status = qpdfencryptor::updateexif(path("page 1.jpg"), values);
    ASSERT_TRUE(status.ok()) << status.error().toStdString();
    const QJsonObject t = tags(path("page 1.jpg"));
    // The toolkit reconciles the TIFF properties with the file's EXIF block, and xmp:Title is an
    // alias of dc:title; read back where it puts them.
    EXPECT_EQ(t.value("IFD0:XResolution").toVariant().toString(), "150") << QJsonDocument(t).toJson().toStdString();
    // A number in exiftool's JSON would give an empty string from QJsonValue::toString; the way
    // through QVariant takes a number and a string alike.
    EXPECT_EQ(t.value("IFD0:YResolution").toVariant().toString(), "150");
    EXPECT_EQ(t.value("IFD0:Artist").toString(), "Ann \"Bee\"");
    EXPECT_EQ(t.value("XMP-dc:Creator").toString(), "Ann \"Bee\"");
    EXPECT_EQ(t.value("XMP-dc:Title").toString(), "It's 'here'");
    EXPECT_EQ(t.value("XMP-xmp:Subject").toString(), "a \\ b \"quote\"");
    EXPECT_EQ(t.value("IFD0:Software").toString(), "Sorrelin  v4.4.5");
    EXPECT_EQ(ck::runTool("exiftool", {"-validate", "-warning", path("page 1.jpg")}).exitCode, 0);
}

// With the usual limit of 255 bytes for a file name, the first name (82 * 3 + 4 = 250) has room
// for exempi's 5 bytes but not for exiftool's 12, and the second (251 + 4 = 255) has room for
// neither.
TEST_F(JpegMetadataTest, AFileWhoseNameLeavesNoRoomForTheToolsTemporariesIsStamped)
{
    // 250 and 255 bytes: exempi's temporary adds 5 bytes to the name, exiftool's 12.
    for (const QString &name : {QString::fromUtf8("\xe6\x96\x87").repeated(82) + ".JPG", QString(251, u'p') + ".jpg"}) {
        ASSERT_TRUE(writeJpeg(path(name)));
        ASSERT_TRUE(QFile::setPermissions(path(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
        const Status status = qpdfencryptor::updateexif(path(name), values);
        ASSERT_TRUE(status.ok()) << status.error().toStdString();
        EXPECT_EQ(tags(path(name)).value("IFD0:Artist").toString(), "Ann \"Bee\"");
        // The mask drops Qt's owner bits and leaves user, group and other, so this checks that
        // mode 0644 survives the stamping.
        EXPECT_EQ(QFile::permissions(path(name)) & 0x0FFF,
                  QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        EXPECT_EQ(fx::entries(dir.path()), QStringList{name});
        // The next name needs an empty folder, since the listing above must hold exactly one
        // entry.
        ASSERT_TRUE(QFile::remove(path(name)));
    }
}

TEST_F(JpegMetadataTest, ExistingPacketIsUpdated)
{
    ASSERT_TRUE(writeJpeg(path("p.jpg")));
    ASSERT_TRUE(qpdfencryptor::updateexif(path("p.jpg"), values).ok());
    // The file now has a packet from the first call, so the new resolution and title must replace
    // 150 and the old title.
    ASSERT_TRUE(qpdfencryptor::updateexif(path("p.jpg"), {"300", "", "New", "", "sw"}).ok());
    const QJsonObject t = tags(path("p.jpg"));
    EXPECT_EQ(t.value("IFD0:XResolution").toVariant().toString(), "300");
    EXPECT_EQ(t.value("XMP-dc:Title").toString(), "New");
}

TEST_F(JpegMetadataTest, FallsBackToExiftoolWithAnArgumentList)
{
    // A file exempi cannot update: no JPEG structure after the first marker.
    ASSERT_TRUE(fx::writeBytes(path("odd 'name'.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, '\x01')));
    QTemporaryDir fake;
    ASSERT_TRUE(QDir(fake.path()).mkpath("exiftool"));
    // The script writes one argument per line, so a path with blanks or quotes that was split or
    // unquoted on the way would show up as different lines.
    const QByteArray log = QFile::encodeName(path("args.log"));
    ASSERT_TRUE(
        fx::writeScript(fake.filePath("exiftool/exiftool"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + "'\n"));
    setresourcesfolder(fake.path());

    const Status status = qpdfencryptor::updateexif(path("odd 'name'.jpg"), values);
    EXPECT_TRUE(status.ok()) << status.error().toStdString();
    // The last line break leaves an empty part after the split, which has to be skipped for the
    // lists to match.
    EXPECT_EQ(QString::fromUtf8(fx::fileBytes(QFile::decodeName(log))).split('\n', Qt::SkipEmptyParts),
              qpdfencryptor::exiftoolarguments(path("odd 'name'.jpg"), values));
}

TEST_F(JpegMetadataTest, FailuresAreReportedNotThrown)
{
    ASSERT_TRUE(fx::writeBytes(path("bad.jpg"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64, '\x01')));
    setresourcesfolder(dir.path()); // no exiftool here
    // Neither way works for this file: its structure is unusable and the resources folder holds no
    // exiftool.
    EXPECT_FALSE(qpdfencryptor::updateexif(path("bad.jpg"), values).ok());
    EXPECT_FALSE(qpdfencryptor::updateexif(path("missing.jpg"), values).ok());
}
