// The colour tables of the ready-made styles in light and dark mode.
#include "tabbarsupport.h"

using namespace sorrelin;
using namespace sorrelin::test;

namespace {

// One colour group and what it must resolve to in both ready-made styles. The group is a pointer
// to member, so a single loop can read the same field from any style object. The expected values
// are plain RGB without an alpha byte.
struct Row
{
    const char *name;
    ColorGroup TabBarStyle::*group;
    QRgb safariLight, safariDark, edgeLight, edgeDark;
};

// The first two tests both walk this table, so a row must hold the factory colours and its group
// must also start with the constructor's defaults.
const Row kRows[] = {
    {"BackgroundColor", &TabBarStyle::BackgroundColor, 0xEFEFEF, 0x111111, 0xC2C1C2, 0x181818},
    {"DisabledTabBackgroundColor", &TabBarStyle::DisabledTabBackgroundColor, 0xEFEFEF, 0x111111, 0xFF0000, 0xFF0000},
    {"DisabledTabTextColor", &TabBarStyle::DisabledTabTextColor, 0x606060, 0x7F7F7F, 0x2C2C2C, 0xDFDFDF},
    {"HoverTabBackgroundColor", &TabBarStyle::HoverTabBackgroundColor, 0xDDDFDF, 0x181818, 0xCCCECB, 0x1F201F},
    {"HoverTabCloseColor", &TabBarStyle::HoverTabCloseColor, 0x626262, 0x868686, 0xAAA8AB, 0xE0DFDF},
    {"HoverTabTextColor", &TabBarStyle::HoverTabTextColor, 0x626262, 0x868686, 0x2C2C2C, 0xDFDFDF},
    {"InactiveTabBackgroundColor", &TabBarStyle::InactiveTabBackgroundColor, 0xEFEFEF, 0x111111, 0xC2C1C2, 0x181818},
    {"InactiveTabTextColor", &TabBarStyle::InactiveTabTextColor, 0x606060, 0x7F7F7F, 0x2C2C2C, 0xDFDFDF},
    {"MenuButtonBackgroundColor", &TabBarStyle::MenuButtonBackgroundColor, 0xFFFFFF, 0x1D1D1D, 0xC2C1C2, 0x181818},
    {"MenuButtonBorderColor", &TabBarStyle::MenuButtonBorderColor, 0xD7D9D9, 0x2A2A2A, 0x5E5F5F, 0x575658},
    {"MenuButtonColor", &TabBarStyle::MenuButtonColor, 0x606060, 0x7F7F7F, 0x000000, 0xFFFFFF},
    {"MenuButtonHoverBackgroundColor", &TabBarStyle::MenuButtonHoverBackgroundColor, 0xFFFFFF, 0x1D1D1D, 0xAAA8AB,
     0x3A3A3A},
    {"MenuButtonHoverColor", &TabBarStyle::MenuButtonHoverColor, 0x2E2E2E, 0xFFFFFF, 0x000000, 0xFFFFFF},
    {"SelectedTabBackgroundColor", &TabBarStyle::SelectedTabBackgroundColor, 0xFFFFFF, 0x1D1D1D, 0xF5F5F5, 0x2C2D2D},
    {"SelectedTabBottomBorderColor", &TabBarStyle::SelectedTabBottomBorderColor, 0xD7D9D9, 0x2A2A2A, 0xFF0000,
     0xFF0000},
    {"SelectedTabTextColor", &TabBarStyle::SelectedTabTextColor, 0x606060, 0xFFFFFF, 0x2C2C2C, 0xDFDFDF},
    {"SelectedTabTopBorderColor", &TabBarStyle::SelectedTabTopBorderColor, 0xD7D9D9, 0x2A2A2A, 0xD7D9D9, 0x2A2A2A},
    {"TabBorderColor", &TabBarStyle::TabBorderColor, 0xD7D9D9, 0x2A2A2A, 0x5E5F5F, 0x575658},
    {"TabCloseColor", &TabBarStyle::TabCloseColor, 0x626262, 0x868686, 0x2C2C2C, 0xDFDFDF},
};

// Colours are compared as text so that a failure prints them readably. The alpha is included, so a
// colour with the right RGB but some transparency still fails.
QString hex(const QColor &colour)
{
    return colour.name(QColor::HexArgb).toUpper();
}

// fromRgb ignores the top byte and makes the colour opaque, so 0xEFEFEF becomes "#FFEFEFEF".
QString hex(QRgb rgb)
{
    return hex(QColor::fromRgb(rgb));
}

} // namespace

TEST(TabBarStyle, FactoryColoursResolveByAppearance)
{
    // Both styles are made before the appearance changes, so the same objects must answer
    // differently in each pass: resolved() has to follow the current appearance, not the one at
    // creation.
    const auto safari = TabBarStyle::Safari();
    const auto edge = TabBarStyle::Edge();
    EXPECT_EQ(safari->Name, "Safari");
    EXPECT_EQ(edge->Name, "Edge");
    for (bool dark : {false, true}) {
        // Scoped to one pass, so the saved palette is back before the next pass begins.
        ScopedAppearance appearance(dark);
        // Without the switch the colour checks below would compare against the wrong columns, so
        // the test stops here.
        ASSERT_EQ(isDarkAppearance(), dark);
        for (const Row &row : kRows) {
            // The outer parentheses are needed because a member call binds tighter than the member
            // pointer operator.
            EXPECT_EQ(hex(((*safari).*row.group).resolved()), hex(dark ? row.safariDark : row.safariLight))
                << "Safari " << row.name << (dark ? " dark" : " light");
            EXPECT_EQ(hex(((*edge).*row.group).resolved()), hex(dark ? row.edgeDark : row.edgeLight))
                << "Edge " << row.name << (dark ? " dark" : " light");
        }
    }
}

TEST(TabBarStyle, ConstructorIsBlackInLightAndRedInDark)
{
    TabBarStyle style;
    EXPECT_EQ(style.FontName, "System");
    EXPECT_EQ(style.FontSize, 12);
    EXPECT_EQ(style.Name, QString());
    EXPECT_FALSE(style.Tag.isValid());
    for (const Row &row : kRows) {
        // Both halves are read directly instead of through resolved(), so the result does not
        // depend on the palette.
        EXPECT_EQ(hex((style.*row.group).light), hex(0x000000)) << row.name;
        EXPECT_EQ(hex((style.*row.group).dark), hex(0xFF0000)) << row.name;
    }
}

TEST(TabBarStyle, EachFactoryCallMakesAnIndependentStyle)
{
    const auto first = TabBarStyle::Safari();
    const auto second = TabBarStyle::Safari();
    // The pointers are compared; with one shared object the checks below would mean nothing.
    ASSERT_NE(first, second);
    first->BackgroundColor.light = QColor(0x123456);
    first->FontSize = 20;
    EXPECT_EQ(hex(second->BackgroundColor.light), hex(0xEFEFEF));
    EXPECT_EQ(second->FontSize, 12);
    EXPECT_EQ(second->FontName, "System");
}
