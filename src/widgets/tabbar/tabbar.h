#pragma once

#include "widgets/tabbar/tabbaritem.h"
#include "widgets/tabbar/tabbarrenderer.h"
#include "widgets/tabbar/tabbarstyle.h"

#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace sorrelin {

// What the tab strip tells its owner. Every handler is optional; one that is not set is not
// called. Handlers run after the state update and the redraw request. Coordinates are control
// coordinates in points. An exception a handler throws passes out of the operation that raised
// the event; when that operation is a mouse or paint notification, the control catches it there
// so it never reaches the event loop.
struct TabBarEvents
{
    std::function<void(const TabBarItemPtr &tab, qint64 index)> DidAddTab;
    std::function<void(qint64 x, qint64 y)> DidContextualClickLeftMenuButton;
    std::function<void(qint64 x, qint64 y)> DidContextualClickRightMenuButton;
    std::function<void(const TabBarItemPtr &tab, qint64 x, qint64 y)> DidContextualClickTab;
    std::function<void(const TabBarItemPtr &tab, qint64 index)> DidFinishDragging;
    std::function<void(const TabBarItemPtr &tab)> DidRemoveTab;
    std::function<void(const TabBarItemPtr &tab, qint64 index)> DidSelectTab;
    std::function<void(const TabBarItemPtr &tab, qint64 index)> DidStartDragging;
    std::function<void()> MouseExit;
    std::function<void(qint64 x, qint64 y)> MouseMove;
    // The answer is not used.
    std::function<bool(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)> MouseWheel;
    std::function<void()> PressedLeftMenuButton;
    std::function<void()> PressedRightMenuButton;
};

// A custom-drawn horizontal tab strip: an ordered list of tabs, one selected index, a
// horizontal scroll offset, hover/press/drag state and two optional menu buttons. All drawing
// is done by its Renderer with its Style. Lengths are points (device-independent pixels).
class TabBar : public QWidget
{
    Q_OBJECT
public:
    // Ticks: sixty to the second.
    using TickSource = std::function<double()>;

    explicit TabBar(QWidget *parent = nullptr);
    ~TabBar() override;

    TabBarEvents Events;

    bool AllowDragReordering() const { return m_allowDragReordering; }
    void SetAllowDragReordering(bool value) { m_allowDragReordering = value; }
    bool FirstTabIsFixed() const { return m_firstTabIsFixed; }
    void SetFirstTabIsFixed(bool value) { m_firstTabIsFixed = value; }
    bool HasLeftBorder() const { return m_hasLeftBorder; }
    void SetHasLeftBorder(bool value) { m_hasLeftBorder = value; }
    bool HasRightBorder() const { return m_hasRightBorder; }
    void SetHasRightBorder(bool value) { m_hasRightBorder = value; }
    std::optional<QRectF> LeftMenuButtonBounds() const { return m_leftMenuButtonBounds; }
    void SetLeftMenuButtonBounds(const std::optional<QRectF> &value) { m_leftMenuButtonBounds = value; }
    std::optional<QRectF> RightMenuButtonBounds() const { return m_rightMenuButtonBounds; }
    void SetRightMenuButtonBounds(const std::optional<QRectF> &value) { m_rightMenuButtonBounds = value; }

    // Width less the menu buttons in use; throws NilObjectException when a menu button flag is
    // set and there is no renderer.
    double AvailableTabSpace() const;
    qint64 DraggingTabLeftEdgeXOffset() const { return m_draggingTabLeftEdgeXOffset; }
    bool HasLeftMenuButton() const { return m_hasLeftMenuButton; }
    void SetHasLeftMenuButton(bool value);
    bool HasRightMenuButton() const { return m_hasRightMenuButton; }
    void SetHasRightMenuButton(bool value);
    bool IsDraggingTab() const { return m_isDraggingTab; }
    QPixmap LeftMenuButtonIcon() const { return m_leftMenuButtonIcon; }
    void SetLeftMenuButtonIcon(const QPixmap &icon);
    QPixmap RightMenuButtonIcon() const { return m_rightMenuButtonIcon; }
    void SetRightMenuButtonIcon(const QPixmap &icon);
    qint64 MouseDragX() const { return m_mouseDragX; }
    qint64 MouseDragY() const { return m_mouseDragY; }
    qint64 MouseMoveX() const { return m_mouseMoveX; }
    qint64 MouseMoveY() const { return m_mouseMoveY; }
    std::shared_ptr<TabBarRenderer> Renderer() const { return m_renderer; }
    void SetRenderer(std::shared_ptr<TabBarRenderer> renderer) { m_renderer = std::move(renderer); }
    qint64 ScrollPosX() const { return m_scrollPosX; }
    // Clamps to 0 .. the part of the renderer's strip that does not fit; dropped without renderer.
    void SetScrollPosX(qint64 value);
    // The tab at the selected index, or null when that index names no tab.
    TabBarItemPtr SelectedTab() const;
    // As stored: may be -1 or name no tab.
    qint64 SelectedTabIndex() const { return m_selectedTabIndex; }
    // Makes and keeps a default style when none is set.
    std::shared_ptr<TabBarStyle> Style();
    void SetStyle(std::shared_ptr<TabBarStyle> style);
    qint64 TabCount() const { return m_tabs.size(); }

    // Index failures throw OutOfBoundsException (see the messages in the implementation).
    virtual void AddTabAt(qint64 index, const QString &caption, const QPixmap &icon, const QVariant &tag, bool closable,
                          bool enabled);
    virtual void AppendTab(const QString &caption, const QPixmap &icon, const QVariant &tag, bool closable,
                           bool enabled);
    virtual void PageLeft();
    virtual void PageRight();
    virtual TabBarItemPtr PopTab();
    virtual void RemoveAll();
    virtual void RemoveTabAt(qint64 index);
    // Throws InvalidArgumentException for a null tab (the list holds items only).
    virtual void ReplaceTabAt(qint64 index, const TabBarItemPtr &tab);
    virtual void SelectTabAtIndex(qint64 index);
    // The control's own list: changes through it raise no events and request no redraw.
    virtual QList<TabBarItemPtr> &Tabs() { return m_tabs; }

    // Replaces the tick counter (null restores the clock).
    void SetTickSource(TickSource ticks);

protected:
    // Notifications in control coordinates; the Qt event handlers below call them and keep any
    // exception from reaching the event loop.
    virtual bool MouseDown(qint64 x, qint64 y, bool contextual);
    virtual void MouseDrag(qint64 x, qint64 y);
    virtual void MouseExit();
    virtual void MouseMove(qint64 x, qint64 y);
    virtual void MouseUp(qint64 x, qint64 y);
    virtual bool MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);
    virtual void Paint(QPainter *g);
    virtual void ScaleFactorChanged();

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool ValidTabIndex(qint64 index) const;
    qint64 TabIndexAtXY(qint64 x, qint64 y, bool ignoreSelectedTab) const;
    bool OverCloseIconAtIndex(qint64 index) const;
    bool OverLeftMenuButton(qint64 x, qint64 y) const;
    bool OverRightMenuButton(qint64 x, qint64 y) const;
    void SwapTabs(qint64 first, qint64 second, bool refresh);

    // The renderer, which the menu button queries need; throws NilObjectException without one.
    TabBarRenderer &menuButtonRenderer() const;
    bool overMenuButton(bool wanted, bool (TabBarRenderer::*supports)() const, const std::optional<QRectF> &bounds,
                        qint64 x, qint64 y) const;
    double ticks() const;
    void requestRedraw() { update(); }
    template <typename Step>
    void guarded(const char *what, Step step);

    bool m_allowDragReordering = true;
    bool m_firstTabIsFixed = false;
    bool m_hasLeftBorder = false;
    bool m_hasRightBorder = false;
    std::optional<QRectF> m_leftMenuButtonBounds;
    std::optional<QRectF> m_rightMenuButtonBounds;

    qint64 m_draggingTabLeftEdgeXOffset = 0;
    qint64 m_dragIndex = -1;
    bool m_hasLeftMenuButton = false;
    bool m_hasRightMenuButton = false;
    bool m_isDraggingTab = false;
    bool m_lastClickWasContextual = false;
    QPixmap m_leftMenuButtonIcon;
    qint64 m_mouseDownIndex = -1;
    double m_mouseDownTicks = 0;
    qint64 m_mouseDownX = 0;
    qint64 m_mouseDownY = 0;
    qint64 m_mouseDragX = 0;
    qint64 m_mouseDragY = 0;
    qint64 m_mouseMoveX = -1;
    qint64 m_mouseMoveY = -1;
    qint64 m_mouseOverIndex = -1;
    bool m_mouseOverLeftMenuButton = false;
    bool m_mouseOverRightMenuButton = false;
    bool m_needsFullRedraw = true;
    qint64 m_paintLeft = 0;
    qint64 m_paintTop = 0;
    qint64 m_paintWidth = 0;
    std::shared_ptr<TabBarRenderer> m_renderer;
    QPixmap m_rightMenuButtonIcon;
    double m_scaleX = 0;
    qint64 m_scrollPosX = 0;
    qint64 m_selectedTabIndex = 0;
    std::shared_ptr<TabBarStyle> m_style;
    QList<TabBarItemPtr> m_tabs;

    TickSource m_ticks;
    Qt::MouseButton m_pressButton = Qt::NoButton; // the button of the press being tracked
    int m_wheelRemainderX = 0;                    // wheel eighths of a degree not yet delivered
    int m_wheelRemainderY = 0;
};

} // namespace sorrelin
