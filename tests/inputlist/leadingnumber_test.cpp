/*
 * Reads the number at the start of a text: leading blanks and a sign are allowed, "12abc" gives
 * 12, and no digits give 0.
 */
#include "inputlist/leadingnumber.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(LeadingNumber, ReadsTheNumberATextStartsWith)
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
