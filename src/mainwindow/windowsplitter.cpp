/*
 * Turns a sideways drag of the bar into new geometry for the controls on both sides of it. A left
 * press stores the grab point, pointer moves go to moveTo, and the release ends the drag. moveTo
 * clamps the position, moves the bar and hands the changed rectangles to the anchors. It also
 * works without a drag, and then no SplitterReleased follows.
 */
#include "mainwindow/windowsplitter.h"

#include "mainwindow/anchors.h"

#include <QMouseEvent>
#include <QPainter>

namespace sorrelin {

WindowSplitter::WindowSplitter(Anchors &anchors, QWidget *parent) : QWidget(parent), m_anchors(anchors)
{
    setCursor(Qt::SplitHCursor);
}

void WindowSplitter::AddControl(QWidget *control, bool beforeSplitter)
{
    (beforeSplitter ? m_before : m_after).append(control);
}

void WindowSplitter::moveTo(int left)
{
    const QWidget *container = parentWidget();
    if (!container)
        return;
    const int maxLeft = container->width() - MinAfterArea - width();
    // The lower bound is applied last, so it wins in a narrow container: with the default areas
    // and a bar 8 wide, a container width of 900 caps left at 596, while 800 gives a cap of 496
    // and the bar still stops at 580.
    left = qMax(MinBeforeArea, qMin(left, maxLeft));
    const int delta = left - x();
    if (delta == 0)
        return;
    move(left, y());
    m_movedInDrag = m_movedInDrag || m_dragging;
    // The controls before the bar move their right edge with it, those after it their left.
    const auto moveEdges = [this](const auto &controls, auto moveEdge) {
        for (const QPointer<QWidget> &control : controls) {
            // A QPointer turns null when its widget is deleted, so a control may go before the bar
            // does.
            if (!control)
                continue;
            QRect g = control->geometry();
            moveEdge(g);
            m_anchors.setGeometry(control, g);
        }
    };
    moveEdges(m_before, [delta](QRect &g) { g.setRight(g.right() + delta); });
    moveEdges(m_after, [delta](QRect &g) { g.setLeft(g.left() + delta); });
    emit SplitterMoved(left, delta);
}

void WindowSplitter::paintEvent(QPaintEvent *)
{
    // A grip of three dots in the middle of the bar.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::Mid));
    const QPointF centre(width() / 2.0, height() / 2.0);
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(centre + QPointF(0, i * 6.0), 1.5, 1.5);
}

void WindowSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_movedInDrag = false;
    m_grabOffset = int(event->position().x());
}

void WindowSplitter::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    // The event position is relative to the bar, which itself moves: a bar at 600 grabbed at 3,
    // with the pointer now at 10, goes to 607.
    moveTo(x() + int(event->position().x()) - m_grabOffset);
}

void WindowSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        if (m_movedInDrag)
            emit SplitterReleased();
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace sorrelin
