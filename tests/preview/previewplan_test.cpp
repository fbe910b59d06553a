/*
 * Checks by table the small decisions behind a preview: how far a TIFF is reduced for its pane,
 * which format a file name's ending selects, and which whole number a text begins with. Each table
 * row goes through a plain function call, so the rows do not depend on each other.
 */
#include "preview/previewplan.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(TiffReadPlanTest, RatioOfTheLargerSidesChoosesTheRead)
{
    struct Case
    {
        QSize picture, pane;
        TiffRoad road;
        TiffReadPlan expected;
    };
    // The pane's larger side is 397, and the ratio is the picture's larger side over it, rounded
    // down: 4000 / 397 gives 10. The widths 1588, 3176 and 3573 are exactly 4, 8 and 9 times 397,
    // which pins where the re-render factor changes: still 2 at ratio 4, still 4 at 8, and 8 from
    // 9.
    const QSize pane(274, 397);
    const Case cases[] = {
        // A first showing reduces by 4 whenever the picture is at least twice the pane.
        {{4000, 3000}, pane, TiffRoad::FirstShowing, {10, true, 4}},
        {{800, 600}, pane, TiffRoad::FirstShowing, {2, true, 4}},
        {{700, 500}, pane, TiffRoad::FirstShowing, {1, false, 0}},
        // A re-render's factor grows with the ratio.
        {{2000, 1500}, pane, TiffRoad::Rerender, {5, true, 4}},
        {{2000, 1500}, {600, 800}, TiffRoad::Rerender, {2, true, 0}},
        {{2000, 1500}, {1100, 1100}, TiffRoad::Rerender, {1, false, 0}},
        {{1200, 900}, pane, TiffRoad::Rerender, {3, true, 2}},
        {{1588, 900}, pane, TiffRoad::Rerender, {4, true, 2}},
        {{3176, 900}, pane, TiffRoad::Rerender, {8, true, 4}},
        {{3573, 900}, pane, TiffRoad::Rerender, {9, true, 8}},
        {{14043, 9933}, pane, TiffRoad::Rerender, {35, true, 8}},
        // A pane with no size yet counts as one pixel, never a division by zero.
        {{10, 10}, {0, 0}, TiffRoad::Rerender, {10, true, 8}},
    };
    for (const Case &c : cases) {
        const TiffReadPlan plan = tiffreadplan(c.picture, c.pane, c.road);
        EXPECT_EQ(plan, c.expected) << c.picture.width() << "x" << c.picture.height() << " in " << c.pane.width() << "x"
                                    << c.pane.height() << ": ratio " << plan.ratio << " factor " << plan.factor;
    }
    // This plan's factor is 0, yet its step must be 1: a step of 0 would never move on.
    EXPECT_EQ(tiffreadplan({2000, 1500}, {600, 800}, TiffRoad::Rerender).step(), 1);
    EXPECT_EQ(tiffreadplan({4000, 3000}, pane, TiffRoad::FirstShowing).step(), 4);
}

TEST(PreviewFormatTest, EndingsInAnyCase)
{
    // Only the last ending counts, and it needs its dot.
    const std::pair<const char *, PreviewFormat> cases[] = {
        {"a.jpg", PreviewFormat::Jpeg}, {"a.JPEG", PreviewFormat::Jpeg}, {"a.Jfif", PreviewFormat::Jpeg},
        {"a.tif", PreviewFormat::Tiff}, {"a.Tiff", PreviewFormat::Tiff}, {"a.PNG", PreviewFormat::Png},
        {"a.pdf", PreviewFormat::Pdf},  {"a.PDF", PreviewFormat::Pdf},   {"a.tiff.bak", PreviewFormat::None},
        {"a.jpe", PreviewFormat::None}, {"", PreviewFormat::None},       {"pdf", PreviewFormat::None},
    };
    for (const auto &[name, format] : cases)
        EXPECT_EQ(previewformat(QString::fromLatin1(name)), format) << name;
}

TEST(LeadingIntTest, IntegerPartOfTheLeadingNumber)
{
    // The number is cut towards zero, not down: -2.5 gives -2. Text without a leading number gives
    // 0.
    const std::pair<const char *, qint64> cases[] = {
        {"12", 12}, {"3.9", 3}, {" 7 pages", 7}, {"-2.5", -2}, {"abc", 0}, {"", 0}, {"+4", 4},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(leadingint(QString::fromLatin1(text)), value) << text;
}
