#include "engine/runtexts.h"
#include "runs/optiontext.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(OptionText, PositiveWholeNumber)
{
    EXPECT_EQ(positivewholenumber("150"), 150);
    EXPECT_EQ(positivewholenumber(" 72 "), 72);
    for (const char *bad : {"", "0", "-150", "abc", "15x", "1.5", "99999999999999999999999"})
        EXPECT_FALSE(positivewholenumber(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(OptionText, NamedPageSizes)
{
    EXPECT_EQ(namedpagesize("A4"), QSize(595, 842));
    EXPECT_EQ(namedpagesize("a5"), QSize(419, 595));
    EXPECT_EQ(namedpagesize("LETTER"), QSize(612, 792));
    EXPECT_EQ(namedpagesize("Legal"), QSize(612, 1008));
    EXPECT_EQ(namedpagesize("B4"), QSize(709, 1001));
    EXPECT_EQ(namedpagesize("A3"), QSize(842, 1191));
    EXPECT_FALSE(namedpagesize("As Is").has_value());
    EXPECT_FALSE(namedpagesize(" A4").has_value()); // compared whole, not trimmed
}

TEST(OptionText, OutputFolderFollowsSourceFolderInAnyCaseAndBlanks)
{
    for (const char *own : {"[Source Folder]", "[source folder]", "  [SOURCE FOLDER] ", "", "   "})
        EXPECT_EQ(outputfolder(QString::fromUtf8(own), "/in/"), "/in/") << own;
    EXPECT_EQ(outputfolder("/out/ ", "/in/"), "/out/ "); // any other text is used as it stands
}

// The captured values stand for the texts a run compared before: a format or mode text in any
// letter case, nothing trimmed; a level only as one digit 1 to 9.
TEST(OptionText, CaptureTurnsFormatResizeAndLevelTextsIntoValues)
{
    const struct
    {
        const char *text;
        OutputFormat format;
    } formats[] = {{"PDF", OutputFormat::Pdf},    {"pdf", OutputFormat::Pdf},    {"Jpg", OutputFormat::Jpg},
                   {"PNG", OutputFormat::Png},    {"png", OutputFormat::Png},    {"", OutputFormat::Other},
                   {" PDF", OutputFormat::Other}, {"JPEG", OutputFormat::Other}, {"TIFF", OutputFormat::Other}};
    for (const auto &c : formats)
        EXPECT_EQ(outputformat(QString::fromUtf8(c.text)), c.format) << c.text;

    const struct
    {
        const char *text;
        ResizeMode mode;
    } modes[] = {{"None", ResizeMode::None},
                 {"Percentage", ResizeMode::Percentage},
                 {"PERCENTAGE", ResizeMode::Percentage},
                 {"Page Size", ResizeMode::PageSize},
                 {"page size", ResizeMode::PageSize},
                 {"PageSize", ResizeMode::None},
                 {"Page Size ", ResizeMode::None},
                 {"", ResizeMode::None}};
    for (const auto &c : modes)
        EXPECT_EQ(resizemode(QString::fromUtf8(c.text)), c.mode) << c.text;

    const struct
    {
        const char *text;
        int level;
    } levels[] = {{"1", 1},  {"5", 5},  {"9", 9},  {"", 2},  {"0", 2},
                  {"10", 2}, {" 5", 2}, {"5 ", 2}, {"x", 2}, {"\xd9\xa3", 2}}; // an Arabic-Indic three
    for (const auto &c : levels)
        EXPECT_EQ(compressionlevel(QString::fromUtf8(c.text)), c.level) << c.text;
}
