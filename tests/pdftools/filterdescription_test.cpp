/*
 * Checks the property list text that filterdescription returns for the levels 1 to 9 and for
 * numbers outside that range. The text of level 1 is written out in full, and levelText derives
 * the other levels from it by swapping four values, so the layout is kept in one place. Whole
 * strings are compared, so a single blank or tab more or less fails the test. A separate parse
 * with QXmlStreamReader shows that the text is also well-formed XML.
 */
#include "pdftools/pdftools.h"

#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <limits>

using namespace sorrelin;

namespace {

// Level "1" as a conventionally indented property list would be, line breaks turned into blanks.
const QString levelOne = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> "
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"> "
    "<plist version=\"1.0\"> <dict> "
    "\t<key>Domains</key> \t<dict> \t\t<key>Applications</key> \t\t<true/> \t\t<key>Printing</key> \t\t<true/> "
    "\t</dict> "
    "\t<key>FilterData</key> \t<dict> \t\t<key>ColorSettings</key> \t\t<dict> \t\t\t<key>ImageSettings</key> "
    "\t\t\t<dict> "
    "\t\t\t\t<key>Compression Quality</key> \t\t\t\t<real>0.91655439138412476</real> "
    "\t\t\t\t<key>ImageCompression</key> \t\t\t\t<string>ImageUncompressed</string> "
    "\t\t\t\t<key>ImageScaleSettings</key> \t\t\t\t<dict> "
    "\t\t\t\t\t<key>ImageResolution</key> \t\t\t\t\t<integer>600</integer> "
    "\t\t\t\t\t<key>ImageScaleFactor</key> \t\t\t\t\t<real>0.0</real> "
    "\t\t\t\t\t<key>ImageScaleInterpolate</key> \t\t\t\t\t<integer>1</integer> "
    "\t\t\t\t\t<key>ImageSizeMax</key> \t\t\t\t\t<integer>0</integer> "
    "\t\t\t\t\t<key>ImageSizeMin</key> \t\t\t\t\t<integer>0</integer> \t\t\t\t</dict> "
    "\t\t\t\t<key>MonoImageScaleSettings</key> \t\t\t\t<dict> "
    "\t\t\t\t\t<key>ImageResolution</key> \t\t\t\t\t<integer>600</integer> "
    "\t\t\t\t\t<key>ImageScaleFactor</key> \t\t\t\t\t<real>0.0</real> "
    "\t\t\t\t\t<key>ImageScaleInterpolate</key> \t\t\t\t\t<integer>1</integer> "
    "\t\t\t\t\t<key>ImageSizeMax</key> \t\t\t\t\t<integer>0</integer> "
    "\t\t\t\t\t<key>ImageSizeMin</key> \t\t\t\t\t<integer>0</integer> \t\t\t\t</dict> "
    "\t\t\t</dict> \t\t</dict> \t</dict> "
    "\t<key>FilterType</key> \t<integer>1</integer> \t<key>Name</key> \t<string>9</string> "
    "</dict> </plist>");

// Each replace changes every match in the text. The resolution therefore lands in both
// ImageScaleSettings and MonoImageScaleSettings, while the integers 1 and 0 stay. Resolution and
// name are matched together with their tags, so a digit inside another value, such as a 9 in the
// quality, is left alone.
QString levelText(const char *quality, const char *compression, int resolution, const char *name)
{
    QString text = levelOne;
    text.replace(QStringLiteral("0.91655439138412476"), QLatin1String(quality));
    text.replace(QStringLiteral("ImageUncompressed"), QLatin1String(compression));
    text.replace(QStringLiteral("<integer>600</integer>"), QStringLiteral("<integer>%1</integer>").arg(resolution));
    text.replace(QStringLiteral("<string>9</string>"), QStringLiteral("<string>%1</string>").arg(QLatin1String(name)));
    return text;
}

} // namespace

TEST(FilterDescription, IsByteExactForEveryLevel)
{
    const struct
    {
        int level;
        const char *quality, *compression;
        int resolution;
        const char *name;
        // Size in UTF-8 bytes, which here varies just with the quality: both compression names
        // have 17 letters and the resolutions three digits. Levels 1 to 4 have a quality of 19
        // characters and give 1348; one more digit at level 5, or the minus sign from level 6 on,
        // gives 1349.
        int length;
    } cases[] = {
        {1, "0.91655439138412476", "ImageUncompressed", 600, "9", 1348},
        {2, "0.81721442937850952", "ImageJPEGCompress", 600, "8", 1348},
        {3, "0.61159753799438477", "ImageJPEGCompress", 600, "7", 1348},
        {4, "0.37021821737289429", "ImageJPEGCompress", 300, "6", 1348},
        {5, "0.092066280543804169", "ImageJPEGCompress", 300, "5", 1349},
        {6, "-0.21558459103107452", "ImageJPEGCompress", 300, "4", 1349},
        {7, "-0.29573005437850952", "ImageJPEGCompress", 150, "3", 1349},
        {8, "-0.48383620381355286", "ImageJPEGCompress", 150, "2", 1349},
        {9, "-0.82953935861587524", "ImageJPEGCompress", 150, "1", 1349},
    };
    EXPECT_EQ(qpdfencryptor::filterdescription(1), levelOne);
    for (const auto &c : cases) {
        const QString text = qpdfencryptor::filterdescription(c.level);
        EXPECT_EQ(text, levelText(c.quality, c.compression, c.resolution, c.name)) << c.level;
        EXPECT_EQ(text.toUtf8().size(), c.length) << c.level;
    }
}

TEST(FilterDescription, AnyOtherLevelTakesLevelTwo)
{
    const QString two = qpdfencryptor::filterdescription(2);
    // The int limits would expose arithmetic on the level, such as level - 1, done before its
    // range is tested.
    for (const int level : {0, 10, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_EQ(qpdfencryptor::filterdescription(level), two) << level;
}

TEST(FilterDescription, IsWellFormedXml)
{
    QXmlStreamReader xml(qpdfencryptor::filterdescription(5));
    int elements = 0;
    // atEnd also turns true at a parse error, so the loop ends on malformed text too; hasError
    // tells the two cases apart.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(elements, 46); // plist, 7 dicts, 22 keys, 16 other values
}
