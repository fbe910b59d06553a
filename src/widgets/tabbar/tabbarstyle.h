#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

#include <memory>

namespace sorrelin {

// True when the application palette is a dark one (its window colour is darker than its text).
bool isDarkAppearance();

// A colour with a light-mode and a dark-mode value; resolved when it is used.
struct ColorGroup
{
    QColor light;
    QColor dark;

    QColor resolved() const { return isDarkAppearance() ? dark : light; }
};

// The look of a tab strip: colour groups for the strip, the tabs in their states, the close
// icon and the menu buttons, and the font in which tab widths are measured.
class TabBarStyle
{
public:
    // Every colour group black in light mode and red in dark mode.
    TabBarStyle();
    virtual ~TabBarStyle() = default;

    static std::shared_ptr<TabBarStyle> Safari();
    static std::shared_ptr<TabBarStyle> Edge();

    ColorGroup BackgroundColor;
    ColorGroup DisabledTabBackgroundColor;
    ColorGroup DisabledTabTextColor;
    QString FontName = QStringLiteral("System");
    qint64 FontSize = 12;
    ColorGroup HoverTabBackgroundColor;
    ColorGroup HoverTabCloseColor;
    ColorGroup HoverTabTextColor;
    ColorGroup InactiveTabBackgroundColor;
    ColorGroup InactiveTabTextColor;
    ColorGroup MenuButtonBackgroundColor;
    ColorGroup MenuButtonBorderColor;
    ColorGroup MenuButtonColor;
    ColorGroup MenuButtonHoverBackgroundColor;
    ColorGroup MenuButtonHoverColor;
    QString Name;
    ColorGroup SelectedTabBackgroundColor;
    ColorGroup SelectedTabBottomBorderColor;
    ColorGroup SelectedTabTextColor;
    ColorGroup SelectedTabTopBorderColor;
    ColorGroup TabBorderColor;
    ColorGroup TabCloseColor;
    QVariant Tag;
};

} // namespace sorrelin
