/*
 * Takes the filter description that qpdfencryptor::filterdescription gives for each level, reads
 * it with qf::parsefiltersettings and compares the fields with a fixed table. The compression
 * quality read from it then goes through qf::jpegquality, which must fall from level to level.
 * Text that is no usable description must give an empty result, not default settings. The tests
 * share no state.
 */
#include "filtersettings.h"
#include "pdftools/pdftools.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(QfFilterSettings, ReadsEveryLevelsDescription)
{
    const struct
    {
        int level;
        bool jpeg;
        int resolution;
        // The name counts down as the level goes up: ten minus the level, so level 1 is "9" and
        // level 9 is "1".
        const char *name;
    } cases[] = {
        {1, false, 600, "9"}, {2, true, 600, "8"}, {3, true, 600, "7"}, {4, true, 300, "6"}, {5, true, 300, "5"},
        {6, true, 300, "4"},  {7, true, 150, "3"}, {8, true, 150, "2"}, {9, true, 150, "1"},
    };
    for (const auto &c : cases) {
        const auto settings = qf::parsefiltersettings(qpdfencryptor::filterdescription(c.level).toStdString());
        ASSERT_TRUE(settings) << c.level;
        EXPECT_EQ(settings->jpeg, c.jpeg) << c.level;
        EXPECT_EQ(settings->resolution, c.resolution) << c.level;
        EXPECT_EQ(settings->monoResolution, c.resolution) << c.level;
        EXPECT_TRUE(settings->interpolate) << c.level;
        EXPECT_EQ(settings->name, c.name) << c.level;
    }
}

TEST(QfFilterSettings, JpegQualityRunsFromBestAtLevelTwoToSmallestAtNine)
{
    // One above the top of the JPEG quality scale, so level 2, at 91, passes the first comparison.
    int previous = 101;
    QList<int> qualities;
    for (int level = 2; level <= 9; ++level) {
        const auto settings = qf::parsefiltersettings(qpdfencryptor::filterdescription(level).toStdString());
        ASSERT_TRUE(settings);
        const int quality = qf::jpegquality(settings->compressionQuality);
        EXPECT_LT(quality, previous) << "level " << level;
        previous = quality;
        qualities << quality;
    }
    EXPECT_EQ(qualities, (QList<int>{91, 81, 69, 55, 39, 35, 26, 10}));
    EXPECT_EQ(qf::jpegquality(5.0), 95);
    // The same 10 that level nine gives.
    EXPECT_EQ(qf::jpegquality(-5.0), 10);
}

TEST(QfFilterSettings, RefusesWhatIsNoFilterDescription)
{
    const char *bad[] = {
        "",
        "not xml",
        "<plist version=\"1.0\"><dict></dict></plist>",
        "<plist version=\"1.0\"><dict><key>FilterData</key><dict/></dict></plist>",
        ("<plist><dict><key>FilterData</key><dict><key>ColorSettings</key><dict><key>ImageSettings</key><dict>"
         "<key>ImageCompression</key><string>ImageLZW</string></dict></dict></dict></dict></plist>"),
        // elements where text belongs, and an entity of a DTD that is never fetched
        "<plist><dict><key>FilterData<dict/></key></dict></plist>",
        "<!DOCTYPE plist SYSTEM \"http://127.0.0.1:9/plist.dtd\"><plist><dict>&outside;</dict></plist>",
    };
    for (const char *text : bad)
        EXPECT_FALSE(qf::parsefiltersettings(text)) << text;
}
