/*
 * Builds tab strip styles from constant colour tables. A list of member pointers fixes the order
 * of the colour groups, and each palette holds a light and a dark value at the same index, so one
 * loop can fill a whole style. The named factories first get the constructor's default colours and
 * then overwrite every group from their palette. Both values stay in the style and
 * isDarkAppearance chooses between them at the time of use, so a style needs no rebuilding when
 * the application palette changes.
 */
#include "widgets/tabbar/tabbarstyle.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace sorrelin {

namespace {

using GroupMember = ColorGroup TabBarStyle::*;

// The nineteen colour groups in declared order.
constexpr std::array<GroupMember, 19> kGroups = {
    &TabBarStyle::BackgroundColor,
    &TabBarStyle::DisabledTabBackgroundColor,
    &TabBarStyle::DisabledTabTextColor,
    &TabBarStyle::HoverTabBackgroundColor,
    &TabBarStyle::HoverTabCloseColor,
    &TabBarStyle::HoverTabTextColor,
    &TabBarStyle::InactiveTabBackgroundColor,
    &TabBarStyle::InactiveTabTextColor,
    &TabBarStyle::MenuButtonBackgroundColor,
    &TabBarStyle::MenuButtonBorderColor,
    &TabBarStyle::MenuButtonColor,
    &TabBarStyle::MenuButtonHoverBackgroundColor,
    &TabBarStyle::MenuButtonHoverColor,
    &TabBarStyle::SelectedTabBackgroundColor,
    &TabBarStyle::SelectedTabBottomBorderColor,
    &TabBarStyle::SelectedTabTextColor,
    &TabBarStyle::SelectedTabTopBorderColor,
    &TabBarStyle::TabBorderColor,
    &TabBarStyle::TabCloseColor,
};

// One palette row. The values are written without an alpha byte, which QColor::fromRgb ignores:
// every colour made from them is opaque.
struct LightDark
{
    QRgb light;
    QRgb dark;
};

using Palette = std::array<LightDark, 19>;

// Rows belong to kGroups by position only; the names beside them are not checked. Adding, removing
// or moving a group means the same change in kGroups and in both palettes. A palette one row short
// still compiles, and its last group becomes 0x000000 in both modes.
constexpr Palette kSafari = {{
    {0xEFEFEF, 0x111111}, // BackgroundColor
    {0xEFEFEF, 0x111111}, // DisabledTabBackgroundColor
    {0x606060, 0x7F7F7F}, // DisabledTabTextColor
    {0xDDDFDF, 0x181818}, // HoverTabBackgroundColor
    {0x626262, 0x868686}, // HoverTabCloseColor
    {0x626262, 0x868686}, // HoverTabTextColor
    {0xEFEFEF, 0x111111}, // InactiveTabBackgroundColor
    {0x606060, 0x7F7F7F}, // InactiveTabTextColor
    {0xFFFFFF, 0x1D1D1D}, // MenuButtonBackgroundColor
    {0xD7D9D9, 0x2A2A2A}, // MenuButtonBorderColor
    {0x606060, 0x7F7F7F}, // MenuButtonColor
    {0xFFFFFF, 0x1D1D1D}, // MenuButtonHoverBackgroundColor
    {0x2E2E2E, 0xFFFFFF}, // MenuButtonHoverColor
    {0xFFFFFF, 0x1D1D1D}, // SelectedTabBackgroundColor
    {0xD7D9D9, 0x2A2A2A}, // SelectedTabBottomBorderColor
    {0x606060, 0xFFFFFF}, // SelectedTabTextColor
    {0xD7D9D9, 0x2A2A2A}, // SelectedTabTopBorderColor
    {0xD7D9D9, 0x2A2A2A}, // TabBorderColor
    {0x626262, 0x868686}, // TabCloseColor
}};

constexpr Palette kEdge = {{
    {0xC2C1C2, 0x181818}, // BackgroundColor
    {0xFF0000, 0xFF0000}, // DisabledTabBackgroundColor
    {0x2C2C2C, 0xDFDFDF}, // DisabledTabTextColor
    {0xCCCECB, 0x1F201F}, // HoverTabBackgroundColor
    {0xAAA8AB, 0xE0DFDF}, // HoverTabCloseColor
    {0x2C2C2C, 0xDFDFDF}, // HoverTabTextColor
    {0xC2C1C2, 0x181818}, // InactiveTabBackgroundColor
    {0x2C2C2C, 0xDFDFDF}, // InactiveTabTextColor
    {0xC2C1C2, 0x181818}, // MenuButtonBackgroundColor
    {0x5E5F5F, 0x575658}, // MenuButtonBorderColor
    {0x000000, 0xFFFFFF}, // MenuButtonColor
    {0xAAA8AB, 0x3A3A3A}, // MenuButtonHoverBackgroundColor
    {0x000000, 0xFFFFFF}, // MenuButtonHoverColor
    {0xF5F5F5, 0x2C2D2D}, // SelectedTabBackgroundColor
    {0xFF0000, 0xFF0000}, // SelectedTabBottomBorderColor
    {0x2C2C2C, 0xDFDFDF}, // SelectedTabTextColor
    {0xD7D9D9, 0x2A2A2A}, // SelectedTabTopBorderColor
    {0x5E5F5F, 0x575658}, // TabBorderColor
    {0x2C2C2C, 0xDFDFDF}, // TabCloseColor
}};

ColorGroup group(QRgb light, QRgb dark)
{
    return ColorGroup{QColor::fromRgb(light), QColor::fromRgb(dark)};
}

// Sets the name and the colours only; FontName, FontSize and Tag keep the defaults from the class.
// Each call makes a new object, so changing one style leaves others of the same name alone.
std::shared_ptr<TabBarStyle> makeStyle(const QString &name, const Palette &colours)
{
    auto style = std::make_shared<TabBarStyle>();
    style->Name = name;
    for (std::size_t i = 0; i < kGroups.size(); ++i)
        (*style).*kGroups[i] = group(colours[i].light, colours[i].dark);
    return style;
}

} // namespace

bool isDarkAppearance()
{
    const QPalette palette = QGuiApplication::palette();
    // Lightness runs from 0 to 255. A window colour of 0x111111 (17) under white text (255) counts
    // as dark; equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

TabBarStyle::TabBarStyle()
{
    // A group declared in the class but left out of kGroups would be skipped here and keep two
    // invalid colours.
    for (GroupMember member : kGroups)
        this->*member = group(0x000000, 0xFF0000);
}

std::shared_ptr<TabBarStyle> TabBarStyle::Safari()
{
    return makeStyle(QStringLiteral("Safari"), kSafari);
}

std::shared_ptr<TabBarStyle> TabBarStyle::Edge()
{
    return makeStyle(QStringLiteral("Edge"), kEdge);
}

} // namespace sorrelin
