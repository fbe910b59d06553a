/*
 * Draws the tab strip as equally wide tabs in an off-screen pixmap, then copies that pixmap to the
 * control, shifted by the scroll offset. Render measures the tabs with TabWidth, derives one
 * common width from the widest, and passes each tab to RenderTab, which paints it and writes its
 * rectangles back into the item. Pointer, scroll, selection and drag state are read from the
 * owning TabBar, so Render checks the owner first and the drawing helpers rely on that check.
 */
#include "widgets/tabbar/tabbarrenderersafari.h"

#include "widgets/tabbar/tabbar.h"
#include "widgets/tabbar/tabbarexceptions.h"
#include "widgets/tabbar/tabbarstyle.h"
#include "widgets/tabbar/tabmaths.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace sorrelin {

namespace {

constexpr double kMinimumTabWidth = 120;
constexpr double kCaptionMargin = 20;
constexpr double kCloseIconAllowance = 16; // the icon's 6 points and a gap of 10
constexpr double kIconGap = 5;
constexpr double kCloseIconInset = 10;
constexpr double kCloseIconHalf = 3;
constexpr double kCloseIconPen = 2;
constexpr int kCaptionPixelSize = 14;

// The drawing colour: lines, text and fills all take it; the pen keeps its width.
void setDrawingColor(QPainter *g, const QColor &colour)
{
    QPen pen = g->pen();
    pen.setColor(colour);
    g->setPen(pen);
    g->setBrush(colour);
}

// Device-independent, so a 32-pixel icon with a pixel ratio of 2 counts as 16 points.
double iconWidth(const TabBarItem &tab)
{
    return tab.Icon.isNull() ? 0 : tab.Icon.deviceIndependentSize().width();
}

double rightEdge(const TabBarItem &tab)
{
    return tab.Bounds ? tab.Bounds->left() + tab.Bounds->width() : 0;
}

} // namespace

TabBarRendererSafari::TabBarRendererSafari(TabBar *owner) : m_owner(owner) {}

// Counts device pixels: a 500-point strip at scale 2 gives 1000.
qint64 TabBarRendererSafari::BufferWidth() const
{
    return Owner() && !m_buffer.isNull() ? m_buffer.width() : 0;
}

QString TabBarRendererSafari::Name() const
{
    return QStringLiteral("Safari");
}

QFont TabBarRendererSafari::CaptionFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(kCaptionPixelSize);
    font.setBold(false);
    font.setItalic(false);
    return font;
}

// "System" selects the platform's general font; other names go to QFont. The int conversion drops
// any fraction of the size.
QFont TabBarRendererSafari::MeasuringFont(const TabBarStyle &style)
{
    QFont font = style.FontName == QLatin1String("System") ? QFontDatabase::systemFont(QFontDatabase::GeneralFont)
                                                           : QFont(style.FontName);
    font.setPixelSize(int(style.FontSize));
    return font;
}

void TabBarRendererSafari::Render(QPainter *g, qint64 scrollOffset, bool /*fullRedraw: always rebuilt*/)
{
    if (!g)
        throw NilObjectException(QStringLiteral("Cannot render to a Nil graphics context."));
    TabBar *owner = Owner();
    if (!owner)
        throw NilObjectException(QStringLiteral("Cannot render as the owning tab bar is Nil."));
    const std::shared_ptr<TabBarStyle> stylePtr = owner->Style();
    if (!stylePtr)
        throw NilObjectException(QStringLiteral("Cannot render as the tab bar's style object is Nil."));
    const TabBarStyle &style = *stylePtr;
    const QList<TabBarItemPtr> tabs = owner->Tabs();
    const qint64 count = tabs.size();

    // Every entry is dereferenced, so the list must hold no null items.
    double widest = 0;
    for (const TabBarItemPtr &tab : tabs)
        widest = std::max(widest, TabWidth(*tab, g, style));
    // At least the control's width: three 120-point tabs in a 500-point bar give 500, while five
    // give 600 and the strip can scroll.
    const double stripWidth = std::max(double(owner->width()), double(count) * widest);

    const qreal scale = owner->devicePixelRatioF();
    const qint64 stripPoints = TabMaths::Truncate(stripWidth);
    m_buffer = QPixmap(QSize(qRound(double(stripPoints) * scale), qRound(double(TabBarHeight()) * scale)));
    m_buffer.setDevicePixelRatio(scale);

    // A strip of zero width, as with no tabs in a bar of no width, gives a null pixmap that cannot
    // be painted on, so drawing is skipped.
    if (!m_buffer.isNull()) {
        m_buffer.fill(Qt::transparent);
        QPainter buffer(&m_buffer);
        buffer.setPen(QPen(Qt::black, 1));
        const double bufferWidth = m_buffer.deviceIndependentSize().width();
        // Shares spare room equally: three 120-point tabs in a 500-point strip grow to about 166.7
        // each.
        if (count > 0 && bufferWidth > double(count) * widest)
            widest = bufferWidth / double(count);
        const double tabWidth = std::max(widest, kMinimumTabWidth);

        setDrawingColor(&buffer, style.BackgroundColor.resolved());
        buffer.fillRect(QRectF(0, 0, bufferWidth, double(TabBarHeight())), buffer.brush());

        double nextX = 0;
        double selectedX = 0;
        for (qint64 i = 0; i < count; ++i) {
            // Unselected tabs are drawn now, while the selected one only has its slot reserved.
            // With 150-point tabs and index 1 selected, tab 0 goes at 0, selectedX becomes 150 and
            // tab 2 goes at 300. The slot stays reserved during a drag, so the other tabs do not
            // close up.
            if (i != owner->SelectedTabIndex()) {
                RenderTab(*tabs.at(i), &buffer, nextX, style, tabWidth);
                nextX = rightEdge(*tabs.at(i));
            } else if (i == 0) {
                selectedX = 0;
                nextX = tabWidth;
            } else {
                // The previous tab was drawn earlier in this loop, so its Bounds are current.
                selectedX = rightEdge(*tabs.at(i - 1));
                nextX = selectedX + tabWidth;
            }
        }
        // The selected tab goes on top; while dragged it follows the pointer.
        if (const TabBarItemPtr selected = owner->SelectedTab()) {
            const double x =
                owner->IsDraggingTab() ? double(owner->MouseDragX() - owner->DraggingTabLeftEdgeXOffset()) : selectedX;
            RenderTab(*selected, &buffer, x, style, tabWidth);
        }
    }

    // No menu buttons are drawn here, so bounds set earlier are cleared.
    owner->SetLeftMenuButtonBounds(std::nullopt);
    owner->SetRightMenuButtonBounds(std::nullopt);
    g->drawPixmap(QPointF(double(-scrollOffset), 0), m_buffer);
}

// Text, margins and icon, but never below the minimum. An 80-point caption on an enabled, closable
// tab needs 80 + 20 + 16 = 116 and gets 120; a 16-point icon adds 16 + 5, giving 137. The
// measuring font stays set on g afterwards.
double TabBarRendererSafari::TabWidth(const TabBarItem &tab, QPainter *g, const TabBarStyle &style)
{
    g->setFont(MeasuringFont(style));
    double margin = kCaptionMargin;
    if (tab.Enabled && tab.Closable)
        margin += kCloseIconAllowance;
    const double text = QFontMetricsF(g->font(), g->device()).horizontalAdvance(tab.Caption);
    const double width = tab.Icon.isNull() ? text + margin : text + iconWidth(tab) + margin + kIconGap;
    return std::max(kMinimumTabWidth, width);
}

void TabBarRendererSafari::RenderTab(TabBarItem &tab, QPainter *g, double x, const TabBarStyle &style, double width)
{
    TabBar *owner = Owner();
    const double height = double(TabBarHeight());
    const bool selected = owner->SelectedTab().get() == &tab;
    // Tabs are laid out in buffer coordinates, so the scroll position is added to the pointer: 50
    // in a bar scrolled by 200 is 250. This uses the owner's ScrollPosX, so the offset passed to
    // Render must match it for the highlight to fall under the pointer.
    const qint64 pointerX = owner->MouseMoveX() + owner->ScrollPosX();
    const bool hovered = owner->MouseMoveX() != -1 && x <= double(pointerX) && double(pointerX) <= x + width;

    SetGraphicsBackgroundColor(tab, g, selected, hovered, style);
    g->fillRect(QRectF(x, 0, width, height), g->brush());

    if (selected) {
        setDrawingColor(g, style.SelectedTabBottomBorderColor.resolved());
        g->drawLine(QPointF(x, height - 1), QPointF(x + width, height - 1));
    } else {
        setDrawingColor(g, style.TabBorderColor.resolved());
        g->drawLine(QPointF(x, 0), QPointF(x + width, 0));
        g->drawLine(QPointF(x, height - 1), QPointF(x + width, height - 1));
    }
    setDrawingColor(g, style.TabBorderColor.resolved());
    // A tab at the strip's start gets a left edge only if the bar asks for one.
    if (x > 0 || owner->HasLeftBorder())
        g->drawLine(QPointF(x, 0), QPointF(x, height));
    if (x < m_buffer.deviceIndependentSize().width() || owner->HasRightBorder())
        g->drawLine(QPointF(x + width, 0), QPointF(x + width, height));

    if (tab.Enabled && tab.Closable && hovered)
        DrawTabCloseIcon(tab, TabMaths::Truncate(x + kCloseIconInset), g, style);

    // Must come before the metrics, which are taken from the font this sets.
    SetGraphicsFontProperties(tab, g, selected, hovered);
    const QFontMetricsF metrics(g->font(), g->device());
    const bool hasIcon = !tab.Icon.isNull();
    const double content = metrics.horizontalAdvance(tab.Caption) + (hasIcon ? iconWidth(tab) + kIconGap : 0);
    // Centres icon, gap and caption as one block. For a 150-point tab at 0 with a 16-point icon
    // and 70-point caption, the block is 91 wide and starts at 29.5, and the text starts at 50.5.
    double contentX = x + width / 2 - content / 2;
    if (hasIcon) {
        g->drawPixmap(QPointF(contentX, height / 2 - tab.Icon.deviceIndependentSize().height() / 2), tab.Icon);
        contentX += iconWidth(tab) + kIconGap;
    }
    // The point given to drawText is the baseline, hence the ascent added to the top of the
    // centred line.
    g->drawText(QPointF(contentX, (height - metrics.height()) / 2 + metrics.ascent()), tab.Caption);

    // Render places the following tab from this right edge, so it must be set before the next tab
    // is drawn.
    tab.Bounds = QRectF(x, 0, width, double(TabBarHeight()));
}

void TabBarRendererSafari::DrawTabCloseIcon(TabBarItem &tab, qint64 left, QPainter *g, const TabBarStyle &style)
{
    TabBar *owner = Owner();
    const double middle = double(TabBarHeight()) / 2;
    const double l = double(left);
    // Set before the hover test below, which uses it. A tab at 150 has its icon box from 160 to
    // 166.
    tab.CloseIconBounds = QRectF(l, middle - kCloseIconHalf, 2 * kCloseIconHalf, 2 * kCloseIconHalf);
    const bool over = tab.CloseIconBounds->contains(
        QPointF(double(owner->MouseMoveX() + owner->ScrollPosX()), double(owner->MouseMoveY())));
    setDrawingColor(g, over ? style.HoverTabCloseColor.resolved() : style.TabCloseColor.resolved());
    QPen pen = g->pen();
    pen.setWidthF(kCloseIconPen); // stays for the rest of this render
    g->setPen(pen);
    g->drawLine(QPointF(l, middle - kCloseIconHalf), QPointF(l + 2 * kCloseIconHalf, middle + kCloseIconHalf));
    g->drawLine(QPointF(l, middle + kCloseIconHalf), QPointF(l + 2 * kCloseIconHalf, middle - kCloseIconHalf));
}

// Selection wins over disabled, and disabled over hover, so a disabled tab shows no hover colour.
void TabBarRendererSafari::SetGraphicsBackgroundColor(const TabBarItem &tab, QPainter *g, bool selected, bool hovered,
                                                      const TabBarStyle &style)
{
    const ColorGroup &group = selected       ? style.SelectedTabBackgroundColor
                              : !tab.Enabled ? style.DisabledTabBackgroundColor
                              : hovered      ? style.HoverTabBackgroundColor
                                             : style.InactiveTabBackgroundColor;
    setDrawingColor(g, group.resolved());
}

// Keeps the same order of precedence as SetGraphicsBackgroundColor, so text and background show
// the same state; change both together.
void TabBarRendererSafari::SetGraphicsFontProperties(const TabBarItem &tab, QPainter *g, bool selected, bool hovered)
{
    const std::shared_ptr<TabBarStyle> style = Owner()->Style();
    g->setFont(CaptionFont());
    const ColorGroup &group = selected       ? style->SelectedTabTextColor
                              : !tab.Enabled ? style->DisabledTabTextColor
                              : hovered      ? style->HoverTabTextColor
                                             : style->InactiveTabTextColor;
    setDrawingColor(g, group.resolved());
}

} // namespace sorrelin
