/*
 * Implements a tab strip: the tab list, its selection, scrolling, drag reordering and menu
 * buttons, with the drawing left to a renderer. Qt's mouse, wheel and paint overrides call the
 * public handlers through guarded(), which turns an exception into a logged warning. A press
 * records what was hit, drag steps swap the selected tab along the strip, and a release either
 * ends the drag or acts on the close icon or menu button. Tab and button bounds are in strip
 * coordinates, so hit tests add m_scrollPosX to the widget's x. Owners hear of changes through the
 * optional callbacks in Events.
 */
#include "widgets/tabbar/tabbar.h"

#include "widgets/tabbar/tabbarexceptions.h"
#include "widgets/tabbar/tabmaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtDebug>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace sorrelin {

namespace {

constexpr double kDragTicks = 10;    // a drag step needs more than this since the last one
constexpr qint64 kDragDistance = 10; // ... and the pointer more than this from the press
constexpr qint64 kEdgeZone = 40;     // drag steps this near an edge scroll the strip
constexpr qint64 kEdgeScrollStep = 40;
constexpr qint64 kWheelFactor = 5; // points per unit of horizontal wheel delta
constexpr int kWheelNotch = 120;   // Qt's angle delta of one wheel notch

// Whole sixtieths of a second since the first call: 500 ms gives 30. The drag limit of 10 is
// therefore a sixth of a second.
double clockTicks()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return double(clock.elapsed() * 60 / 1000);
}

QString indexMessage(const char *before, qint64 index, const char *after)
{
    return QString::fromLatin1(before) + QString::number(index) + QString::fromLatin1(after);
}

// Runs body; any out-of-bounds failure inside it, the event handlers included, becomes one
// with the operation's own message.
template <typename Body>
void withIndexFailure(const QString &message, Body body)
{
    try {
        body();
    } catch (const OutOfBoundsException &) {
        throw OutOfBoundsException(message);
    } catch (const std::out_of_range &) {
        throw OutOfBoundsException(message);
    }
}

// Floors instead of casting, since a cast would turn -0.5 into 0 and count a point just outside
// the widget as inside.
QPoint controlPoint(const QPointF &position)
{
    return QPoint(int(std::floor(position.x())), int(std::floor(position.y())));
}

} // namespace

TabBar::TabBar(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    // Needs an application object to exist before the first TabBar. Qt drops the filter by itself
    // when the widget is destroyed.
    QCoreApplication::instance()->installEventFilter(this);
    SetStyle(std::make_shared<TabBarStyle>());
}

TabBar::~TabBar() = default;

// Only a wanted button that the renderer supports takes room. With a button wanted and no renderer
// set, menuButtonRenderer() throws; with none wanted, the full width is returned without asking
// for a renderer.
double TabBar::AvailableTabSpace() const
{
    qint64 reserved = 0;
    if (m_hasLeftMenuButton && menuButtonRenderer().SupportsLeftMenuButton())
        reserved = TabMaths::Truncate(m_renderer->LeftMenuButtonWidth());
    if (m_hasRightMenuButton && menuButtonRenderer().SupportsRightMenuButton())
        reserved = TabMaths::Truncate(double(reserved) + m_renderer->RightMenuButtonWidth());
    return double(width() - reserved);
}

void TabBar::SetHasLeftMenuButton(bool value)
{
    m_hasLeftMenuButton = value;
    requestRedraw();
}

void TabBar::SetHasRightMenuButton(bool value)
{
    m_hasRightMenuButton = value;
    requestRedraw();
}

void TabBar::SetLeftMenuButtonIcon(const QPixmap &icon)
{
    m_leftMenuButtonIcon = icon;
    requestRedraw();
}

void TabBar::SetRightMenuButtonIcon(const QPixmap &icon)
{
    m_rightMenuButtonIcon = icon;
    requestRedraw();
}

// Keeps the position between 0 and the part of the strip that does not fit. The buffer is measured
// in device pixels: 1600 of them at scale 2 are 800 points, so a 500-point widget scrolls to 300
// at most, and a request for 350 ends there.
void TabBar::SetScrollPosX(qint64 value)
{
    if (!m_renderer)
        return;
    // Before the first paint there is no scale factor yet: nothing can be scrolled.
    double overflow = 0;
    if (m_scaleX > 0)
        overflow = std::max(double(m_renderer->BufferWidth()) / m_scaleX - double(width()), 0.0);
    const qint64 limit = TabMaths::Truncate(overflow);
    m_scrollPosX = TabMaths::Truncate(TabMaths::Clamp(double(value), 0, double(limit)));
    requestRedraw();
}

// Returns null when nothing is selected or the index has gone stale, so callers must test the
// result.
TabBarItemPtr TabBar::SelectedTab() const
{
    return ValidTabIndex(m_selectedTabIndex) ? m_tabs.at(m_selectedTabIndex) : nullptr;
}

std::shared_ptr<TabBarStyle> TabBar::Style()
{
    // SetStyle() accepts null; the next call here then puts a default style in its place.
    if (!m_style)
        m_style = std::make_shared<TabBarStyle>();
    return m_style;
}

void TabBar::SetStyle(std::shared_ptr<TabBarStyle> style)
{
    m_style = std::move(style);
    if (m_renderer)
        requestRedraw();
}

void TabBar::AddTabAt(qint64 index, const QString &caption, const QPixmap &icon, const QVariant &tag, bool closable,
                      bool enabled)
{
    withIndexFailure(indexMessage("Cannot add a tab at index `", index, "`."), [&] {
        auto item = std::make_shared<TabBarItem>(this, caption, icon, tag, closable, enabled);
        // An index equal to the count is allowed and appends, which is how AppendTab() works.
        if (index < 0 || index > TabCount())
            throw OutOfBoundsException(QString());
        m_tabs.insert(index, item);
        requestRedraw();
        // The tab is already in the list when the callback runs, and it stays there if the
        // callback throws.
        if (Events.DidAddTab) {
            const TabBarItemPtr added = m_tabs.at(index);
            Events.DidAddTab(added, index);
        }
    });
}

void TabBar::AppendTab(const QString &caption, const QPixmap &icon, const QVariant &tag, bool closable, bool enabled)
{
    AddTabAt(TabCount(), caption, icon, tag, closable, enabled);
}

// Steps the selection left, wrapping from the first tab to the last: with four tabs, 0 goes to 3.
// Unlike SelectTabAtIndex() it raises no DidSelectTab, and it does not look at Enabled.
void TabBar::PageLeft()
{
    if (TabCount() < 2 || m_selectedTabIndex == -1)
        return;
    m_selectedTabIndex = m_selectedTabIndex == 0 ? TabCount() - 1 : m_selectedTabIndex - 1;
    requestRedraw();
}

// The mirror of PageLeft(): with four tabs, 3 goes to 0.
void TabBar::PageRight()
{
    if (TabCount() < 2 || m_selectedTabIndex == -1)
        return;
    m_selectedTabIndex = m_selectedTabIndex == TabCount() - 1 ? 0 : m_selectedTabIndex + 1;
    requestRedraw();
}

// Does not adjust the selection, which may then lie past the end; SelectedTab() reports that as no
// tab. An empty strip gives null and no event.
TabBarItemPtr TabBar::PopTab()
{
    if (m_tabs.isEmpty())
        return nullptr;
    const TabBarItemPtr removed = m_tabs.takeLast();
    requestRedraw();
    if (Events.DidRemoveTab)
        Events.DidRemoveTab(removed);
    return removed;
}

void TabBar::RemoveAll()
{
    // The count is taken once, so tabs added by a DidRemoveTab callback cannot keep the loop
    // going.
    const qint64 count = TabCount();
    for (qint64 i = 0; i < count; ++i)
        PopTab();
}

void TabBar::RemoveTabAt(qint64 index)
{
    withIndexFailure(indexMessage("Cannot remove tab at index `", index, "` as it is invalid."), [&] {
        if (!ValidTabIndex(index))
            throw OutOfBoundsException(QString());
        const TabBarItemPtr removed = m_tabs.takeAt(index);
        // Counted after the removal. When the last of five tabs was selected (index 4), four
        // remain and the selection becomes 3; an emptied strip gets -1. This is settled before the
        // callback, which may read the selection.
        const qint64 last = TabCount() - 1;
        if (m_tabs.isEmpty())
            m_selectedTabIndex = -1;
        else if (m_selectedTabIndex > last)
            m_selectedTabIndex = last;
        else if (m_selectedTabIndex > 0)
            m_selectedTabIndex -= 1;
        requestRedraw();
        if (Events.DidRemoveTab)
            Events.DidRemoveTab(removed);
    });
}

void TabBar::ReplaceTabAt(qint64 index, const TabBarItemPtr &tab)
{
    // Tested outside the index wrapper, so a null tab is reported as a bad argument even when the
    // index is wrong too.
    if (!tab)
        throw InvalidArgumentException(QStringLiteral("Cannot replace a tab with a Nil tab bar item."));
    withIndexFailure(indexMessage("Cannot replace the tab at index `", index, "` as the index is invalid."), [&] {
        if (!ValidTabIndex(index))
            throw OutOfBoundsException(QString());
        const TabBarItemPtr item = tab; // the caller's reference may name a slot of the list
        m_tabs[index] = item;
        // The replaced position becomes the selected one, yet the change is announced as an added
        // tab, not as a selection.
        m_selectedTabIndex = index;
        requestRedraw();
        if (Events.DidAddTab)
            Events.DidAddTab(item, index);
    });
}

// Raises DidSelectTab even if the tab was selected already. It does not test Enabled; MouseDown()
// does that before calling here.
void TabBar::SelectTabAtIndex(qint64 index)
{
    if (index < 0 || index > TabCount() - 1)
        throw OutOfBoundsException(
            indexMessage("Cannot select the tab at index `", index, "` as that index is invalid."));
    m_selectedTabIndex = index;
    requestRedraw();
    if (Events.DidSelectTab) {
        // The local pointer keeps the tab alive if the callback removes it from the list.
        const TabBarItemPtr tab = m_tabs.at(index);
        Events.DidSelectTab(tab, index);
    }
}

void TabBar::SetTickSource(TickSource ticks)
{
    m_ticks = std::move(ticks);
}

// A source that is set replaces the clock entirely, so it has to count in sixtieths of a second
// for the drag limit to keep its meaning.
double TabBar::ticks() const
{
    return m_ticks ? m_ticks() : clockTicks();
}

bool TabBar::ValidTabIndex(qint64 index) const
{
    return !m_tabs.isEmpty() && index >= 0 && index <= TabCount() - 1;
}

// Takes widget coordinates: x = 30 with the strip scrolled by 100 is tested at 130. Tabs without
// bounds are never hit, and where two tabs share an edge the lower index wins. Returns -1 for a
// miss.
qint64 TabBar::TabIndexAtXY(qint64 x, qint64 y, bool ignoreSelectedTab) const
{
    const qint64 bufferX = x + m_scrollPosX;
    if (m_tabs.isEmpty() || bufferX < 0)
        return -1;
    // Lets a drag look past the selected tab to the one it should change places with.
    const TabBarItem *ignored = ignoreSelectedTab ? SelectedTab().get() : nullptr;
    const QPointF point{double(bufferX), double(y)};
    for (qint64 i = 0; i < TabCount(); ++i) {
        const TabBarItem *tab = m_tabs.at(i).get();
        if (tab == ignored)
            continue;
        // QRectF::contains counts the edges as inside.
        if (tab->Bounds && tab->Bounds->contains(point))
            return i;
    }
    return -1;
}

// Judges the position of the last MouseMove(), not a current one; MouseExit() sets it to -1 to
// mean that no pointer is over the strip.
bool TabBar::OverCloseIconAtIndex(qint64 index) const
{
    if (!ValidTabIndex(index) || m_mouseMoveX == -1 || m_mouseMoveY == -1)
        return false;
    const TabBarItem &tab = *m_tabs.at(index);
    if (!tab.Closable || !tab.CloseIconBounds)
        return false;
    return tab.CloseIconBounds->contains(QPointF(double(m_mouseMoveX + m_scrollPosX), double(m_mouseMoveY)));
}

TabBarRenderer &TabBar::menuButtonRenderer() const
{
    if (!m_renderer)
        throw NilObjectException(QStringLiteral("The tab bar has no renderer for its menu buttons."));
    return *m_renderer;
}

bool TabBar::overMenuButton(bool wanted, bool (TabBarRenderer::*supports)() const, const std::optional<QRectF> &bounds,
                            qint64 x, qint64 y) const
{
    // Tested before the renderer is asked for, so a strip without menu buttons can be hit-tested
    // with no renderer set.
    if (!wanted)
        return false;
    if (!(menuButtonRenderer().*supports)() || !bounds)
        return false;
    return bounds->contains(QPointF(double(x + m_scrollPosX), double(y)));
}

bool TabBar::OverLeftMenuButton(qint64 x, qint64 y) const
{
    return overMenuButton(m_hasLeftMenuButton, &TabBarRenderer::SupportsLeftMenuButton, m_leftMenuButtonBounds, x, y);
}

bool TabBar::OverRightMenuButton(qint64 x, qint64 y) const
{
    return overMenuButton(m_hasRightMenuButton, &TabBarRenderer::SupportsRightMenuButton, m_rightMenuButtonBounds, x,
                          y);
}

// Ignores invalid indexes silently and leaves the selection index alone, so a caller that wants it
// to follow the tab must move it.
void TabBar::SwapTabs(qint64 first, qint64 second, bool refresh)
{
    if (!ValidTabIndex(first) || !ValidTabIndex(second))
        return;
    m_tabs.swapItemsAt(first, second);
    if (refresh)
        requestRedraw();
}

bool TabBar::MouseDown(qint64 x, qint64 y, bool contextual)
{
    // Starts the wait for the first drag step, which keeps a quick click with a slight movement
    // from becoming a drag.
    m_mouseDownTicks = ticks();
    m_isDraggingTab = false;
    m_mouseDownX = x;
    m_mouseDownY = y;
    m_mouseDownIndex = TabIndexAtXY(x, y, false);
    m_mouseOverLeftMenuButton = OverLeftMenuButton(x, y);
    m_mouseOverRightMenuButton = OverRightMenuButton(x, y);
    m_lastClickWasContextual = contextual;

    // A contextual press and a press on a menu button record their state above but never change
    // the selection.
    if (contextual || m_tabs.isEmpty() || (m_hasLeftMenuButton && m_mouseOverLeftMenuButton) ||
        (m_hasRightMenuButton && m_mouseOverRightMenuButton))
        return true;
    const qint64 index = TabIndexAtXY(x, y, false);
    if (index == -1)
        return true;
    if (m_tabs.at(index)->Enabled)
        SelectTabAtIndex(index);
    return true;
}

void TabBar::MouseDrag(qint64 x, qint64 y)
{
    if (!m_allowDragReordering)
        return;
    if (ticks() - m_mouseDownTicks <= kDragTicks)
        return;
    // Restarted before the distance test, so a pointer that is still too close to the press waits
    // a full interval again.
    m_mouseDownTicks = ticks();
    // Either axis is enough: 11 across starts a drag, while 8 across and 9 down does not.
    if (std::abs(x - m_mouseDownX) <= kDragDistance && std::abs(y - m_mouseDownY) <= kDragDistance)
        return;
    if (!ValidTabIndex(m_mouseDownIndex) || (m_firstTabIsFixed && m_mouseDownIndex == 0))
        return;

    const bool firstStep = !m_isDraggingTab;
    if (firstStep) {
        // A stale selection or a tab never drawn has no place to drag from.
        const TabBarItemPtr selected = SelectedTab();
        if (!selected || !selected->Bounds)
            return;
        m_draggingTabLeftEdgeXOffset = TabMaths::Truncate(double(x) - selected->Bounds->left());
    }
    m_isDraggingTab = true;
    m_mouseDragX = x;
    m_mouseDragY = y;
    // The selected tab is left out of the search, as it could otherwise be found as its own
    // target.
    m_dragIndex = TabIndexAtXY(x, y, true);

    // In a 500-point widget an x above 460 scrolls right by 40 and an x below 40 scrolls left;
    // SetScrollPosX() stops both at the ends. The target tab was looked up before this shift.
    if (x > width() - kEdgeZone)
        SetScrollPosX(m_scrollPosX + kEdgeScrollStep);
    else if (x < kEdgeZone)
        SetScrollPosX(m_scrollPosX - kEdgeScrollStep);

    // A fixed first tab is never a target, so nothing can take its place.
    if (!(m_firstTabIsFixed && m_dragIndex == 0) && ValidTabIndex(m_dragIndex) && ValidTabIndex(m_selectedTabIndex) &&
        m_dragIndex != m_selectedTabIndex) {
        SwapTabs(m_selectedTabIndex, m_dragIndex, false);
        // The index must follow the swapped tab, or the next step would move its neighbour.
        m_selectedTabIndex = m_dragIndex;
    }
    requestRedraw();

    // Raised after the first swap, so the index passed is where the tab stands now, not where it
    // was pressed.
    if (firstStep && Events.DidStartDragging && ValidTabIndex(m_selectedTabIndex)) {
        const TabBarItemPtr tab = m_tabs.at(m_selectedTabIndex);
        Events.DidStartDragging(tab, m_selectedTabIndex);
    }
}

void TabBar::MouseExit()
{
    m_mouseMoveX = -1;
    m_mouseMoveY = -1;
    m_mouseOverIndex = -1;
    m_mouseOverLeftMenuButton = false;
    m_mouseOverRightMenuButton = false;
    requestRedraw();
    if (Events.MouseExit)
        Events.MouseExit();
}

void TabBar::MouseMove(qint64 x, qint64 y)
{
    m_mouseMoveX = x;
    m_mouseMoveY = y;
    // MouseUp() relies on this hover state when it decides what a click landed on.
    m_mouseOverIndex = TabIndexAtXY(x, y, false);
    m_mouseOverLeftMenuButton = OverLeftMenuButton(x, y);
    m_mouseOverRightMenuButton = OverRightMenuButton(x, y);
    requestRedraw();
    if (Events.MouseMove)
        Events.MouseMove(x, y);
}

void TabBar::MouseUp(qint64 x, qint64 y)
{
    if (m_isDraggingTab) {
        m_isDraggingTab = false;
        m_mouseDragX = 0;
        m_mouseDragY = 0;
        m_dragIndex = -1;
        requestRedraw();
        if (Events.DidFinishDragging && ValidTabIndex(m_selectedTabIndex)) {
            const TabBarItemPtr tab = m_tabs.at(m_selectedTabIndex);
            Events.DidFinishDragging(tab, m_selectedTabIndex);
        }
        // Ends here so that dropping a tab over a close icon or menu button does not also click
        // it.
        return;
    }

    if (m_lastClickWasContextual) {
        if (m_mouseOverLeftMenuButton) {
            if (Events.DidContextualClickLeftMenuButton)
                Events.DidContextualClickLeftMenuButton(x, y);
        } else if (m_mouseOverRightMenuButton) {
            if (Events.DidContextualClickRightMenuButton)
                Events.DidContextualClickRightMenuButton(x, y);
        } else if (ValidTabIndex(m_mouseOverIndex)) {
            // The tab passed is the pressed one; a press beside every tab passes none.
            if (Events.DidContextualClickTab && ValidTabIndex(m_mouseDownIndex)) {
                const TabBarItemPtr tab = m_tabs.at(m_mouseDownIndex);
                Events.DidContextualClickTab(tab, x, y);
            }
            return;
        }
    }

    // Uses the hover position from before the press, because moves with a button held do not reach
    // MouseMove(). The close icon is tested before the menu buttons and wins over them.
    if (OverCloseIconAtIndex(m_mouseOverIndex)) {
        RemoveTabAt(m_mouseOverIndex);
    } else if (m_hasLeftMenuButton && m_mouseOverLeftMenuButton) {
        if (Events.PressedLeftMenuButton)
            Events.PressedLeftMenuButton();
    } else if (m_hasRightMenuButton && m_mouseOverRightMenuButton) {
        if (Events.PressedRightMenuButton)
            Events.PressedRightMenuButton();
    }
}

// A horizontal delta of 3 scrolls by 15 points, and the callback receives that 15, while deltaY is
// passed on unscaled. The false result leaves the wheel event unclaimed.
bool TabBar::MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY)
{
    if (deltaX != 0) {
        deltaX *= kWheelFactor;
        SetScrollPosX(m_scrollPosX + deltaX);
        requestRedraw();
    }
    if (Events.MouseWheel)
        Events.MouseWheel(x, y, deltaX, deltaY);
    return false;
}

void TabBar::Paint(QPainter *g)
{
    // Taken at each paint and before the renderer test; SetScrollPosX() cannot compute a limit
    // until this has been set.
    if (g && g->device())
        m_scaleX = g->device()->devicePixelRatioF();
    if (!m_renderer)
        return;
    const QPoint inWindow = mapTo(window(), QPoint(0, 0));
    // A changed width or place in the window scrolls the strip back to the start, and this has to
    // precede Render(), which is given the position.
    if (width() != m_paintWidth || inWindow.y() != m_paintTop || inWindow.x() != m_paintLeft) {
        m_needsFullRedraw = true;
        SetScrollPosX(0);
        m_paintLeft = inWindow.x();
        m_paintTop = inWindow.y();
        m_paintWidth = width();
    }
    m_renderer->Render(g, m_scrollPosX, m_needsFullRedraw);
}

void TabBar::ScaleFactorChanged()
{
    requestRedraw();
}

template <typename Step>
void TabBar::guarded(const char *what, Step step)
{
    // Qt does not support exceptions passing through its event dispatch, so they stop here. The
    // failed step is abandoned, and the calling override goes on.
    try {
        step();
    } catch (const std::exception &failure) {
        qWarning("TabBar %s: %s", what, failure.what());
    } catch (...) {
        qWarning("TabBar %s: unknown failure", what);
    }
}

bool TabBar::event(QEvent *event)
{
    // Sent when the widget comes to another screen, whose scale factor may differ.
    if (event->type() == QEvent::ScreenChangeInternal)
        guarded("ScaleFactorChanged", [this] { ScaleFactorChanged(); });
    return QWidget::event(event);
}

bool TabBar::eventFilter(QObject *watched, QEvent *event)
{
    // Colour groups resolve against the application palette, which Qt announces to the
    // application object; a widget with a palette of its own hears nothing of it.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        requestRedraw();
    // The event is passed on, so other receivers still get the palette change.
    return QWidget::eventFilter(watched, event);
}

void TabBar::leaveEvent(QEvent *event)
{
    guarded("MouseExit", [this] { MouseExit(); });
    QWidget::leaveEvent(event);
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // If the remembered button is no longer down, its release was missed and the new press takes
    // over.
    if (m_pressButton != Qt::NoButton && (event->buttons() & m_pressButton) && event->button() != m_pressButton)
        return; // another button while the first is held
    // The primary button selects and drags, the secondary is the contextual click; the
    // others (middle, back, forward) do nothing here.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    m_pressButton = event->button();
    const QPoint at = controlPoint(event->position());
    const bool contextual = event->button() == Qt::RightButton;
    guarded("MouseDown", [&] { MouseDown(at.x(), at.y(), contextual); });
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint at = controlPoint(event->position());
    // A held right button causes neither drags nor hover updates.
    if (m_pressButton != Qt::NoButton && (event->buttons() & m_pressButton)) {
        if (m_pressButton == Qt::LeftButton)
            guarded("MouseDrag", [&] { MouseDrag(at.x(), at.y()); });
        return;
    }
    m_pressButton = Qt::NoButton; // a release we never saw
    guarded("MouseMove", [&] { MouseMove(at.x(), at.y()); });
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Releasing some other button leaves the first press in progress.
    if (event->button() != m_pressButton)
        return;
    // Cleared first, so a callback that runs its own event loop, such as a menu, finds the press
    // already over.
    m_pressButton = Qt::NoButton;
    const QPoint at = controlPoint(event->position());
    guarded("MouseUp", [&] { MouseUp(at.x(), at.y()); });
}

void TabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    guarded("Paint", [&] { Paint(&painter); });
}

void TabBar::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    if (angle.isNull()) {
        // Without an angle there is nothing to scroll, and the event is offered to the parent.
        event->ignore();
        return;
    }
    // Deltas in lines, positive to the right and down: one notch is wheelScrollLines() lines.
    const int lines = QApplication::wheelScrollLines();
    // The remainders collect movements smaller than a line. At 3 lines per notch an angle of -30
    // adds 90 and yields no line; the next -30 makes 180, which yields one line and keeps 60.
    m_wheelRemainderX -= angle.x() * lines;
    m_wheelRemainderY -= angle.y() * lines;
    const qint64 deltaX = m_wheelRemainderX / kWheelNotch;
    const qint64 deltaY = m_wheelRemainderY / kWheelNotch;
    m_wheelRemainderX %= kWheelNotch;
    m_wheelRemainderY %= kWheelNotch;
    const QPoint at = controlPoint(event->position());
    bool claimed = false;
    guarded("MouseWheel", [&] { claimed = MouseWheel(at.x(), at.y(), deltaX, deltaY); });
    // A handler that threw leaves claimed false, so the parent gets the event in that case too.
    event->setAccepted(claimed);
}

} // namespace sorrelin
