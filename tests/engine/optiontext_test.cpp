#include "engine/optiontext.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(OptionText, LeadingNumber)
{
    const struct
    {
        const char *text;
        double value;
    } cases[] = {{"50", 50}, {"110", 110}, {"  33", 33}, {"12abc", 12}, {"2.5x", 2.5},
                 {"-4", -4}, {"abc", 0},   {"", 0},      {".", 0},      {"+7", 7}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(leadingnumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

// Blanks around the number are allowed; zero, signs, fractions, trailing letters and a number too
// large for the type give no value instead of a partial one.
TEST(OptionText, PositiveWholeNumber)
{
    EXPECT_EQ(positivewholenumber("150"), 150);
    EXPECT_EQ(positivewholenumber(" 72 "), 72);
    for (const char *bad : {"", "0", "-150", "abc", "15x", "1.5", "99999999999999999999999"})
        EXPECT_FALSE(positivewholenumber(QString::fromUtf8(bad)).has_value()) << bad;
}

// Sizes are in points, 72 to the inch, rounded to the nearest. A4 is 210 by 297 mm: 210 / 25.4 *
// 72 = 595.3 gives 595, and 297 / 25.4 * 72 = 841.9 gives 842.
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

// The marker text is recognised after trimming and in any case, and a blank text means the same.
TEST(OptionText, OutputFolderFollowsSourceFolderInAnyCaseAndBlanks)
{
    for (const char *own : {"[Source Folder]", "[source folder]", "  [SOURCE FOLDER] ", "", "   "})
        EXPECT_EQ(outputfolder(QString::fromUtf8(own), "/in/"), "/in/") << own;
    EXPECT_EQ(outputfolder("/out/ ", "/in/"), "/out/ "); // any other text is used as it stands
}
