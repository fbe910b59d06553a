#include "engine/pagelevel.h"
#include "pdftools/pdftools.h"

#include <filtersettings.h>

#include <gtest/gtest.h>

using namespace sorrelin;

// The page pass takes its settings from the level's table, qf from the description written
// from it: the two read the same at every level, and a level out of range reads as 2.
TEST(PageLevel, SettingsBuiltFromTheTableEqualTheDescriptionQfReads)
{
    for (const int level : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, -1}) {
        SCOPED_TRACE(level);
        const qf::FilterSettings built = levelsettings(level);
        const std::optional<qf::FilterSettings> read =
            qf::parsefiltersettings(qpdfencryptor::filterdescription(level).toStdString());
        ASSERT_TRUE(read);
        EXPECT_EQ(built.compressionQuality, read->compressionQuality); // exactly: qf's JPEG quality follows it
        EXPECT_EQ(built.jpeg, read->jpeg);
        EXPECT_EQ(built.resolution, read->resolution);
        EXPECT_EQ(built.interpolate, read->interpolate);
        EXPECT_EQ(built.monoResolution, read->monoResolution);
        EXPECT_EQ(built.name, read->name);
    }
    EXPECT_EQ(levelsettings(0).name, "8");
    EXPECT_EQ(levelsettings(9).name, "1");
}
