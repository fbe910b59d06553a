#pragma once

#include "widgets/tabbar/tabbaritem.h"
#include "widgets/tabbar/tabbarrenderer.h"

#include <QPixmap>
#include <QPointer>

#include <memory>

class QFont;

namespace sorrelin {

class TabBarStyle;

// Lays all tabs side by side at one common width (at least 120 points) in a strip 28 points
// high, draws the strip into a cache picture at the window's scale factor on every Render and
// copies it onto the control shifted left by the scroll offset. Draws no menu buttons.
class TabBarRendererSafari : public TabBarRenderer
{
public:
    explicit TabBarRendererSafari(TabBar *owner);

    qint64 BufferWidth() const override;
    double LeftMenuButtonWidth() const override { return 0; }
    QString Name() const override;
    TabBar *Owner() const override { return m_owner.data(); }
    // Throws NilObjectException without a context, an owner or a style.
    void Render(QPainter *g, qint64 scrollOffset, bool fullRedraw) override;
    double RightMenuButtonWidth() const override { return 0; }
    bool SupportsLeftMenuButton() const override { return false; }
    bool SupportsRightMenuButton() const override { return false; }
    qint64 TabBarHeight() const override { return 28; }

    // The font captions are drawn in: the system's fixed-width font at 14 pixels.
    static QFont CaptionFont();
    // The font tab widths are measured in: name "System" is the system's general font.
    static QFont MeasuringFont(const TabBarStyle &style);

private:
    void DrawTabCloseIcon(TabBarItem &tab, qint64 left, QPainter *g, const TabBarStyle &style);
    void RenderTab(TabBarItem &tab, QPainter *g, double x, const TabBarStyle &style, double width);
    void SetGraphicsBackgroundColor(const TabBarItem &tab, QPainter *g, bool selected, bool hovered,
                                    const TabBarStyle &style);
    void SetGraphicsFontProperties(const TabBarItem &tab, QPainter *g, bool selected, bool hovered);
    double TabWidth(const TabBarItem &tab, QPainter *g, const TabBarStyle &style);

    QPixmap m_buffer; // null until the first Render
    QPointer<TabBar> m_owner;
};

} // namespace sorrelin
