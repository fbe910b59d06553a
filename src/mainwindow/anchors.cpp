/*
 * Places a tree of widgets from design rectangles and carries size changes down through it. The
 * event filter passes a resize of the root to apply, which shifts or stretches each child by the
 * size difference. It does so through setGeometry, which calls apply for that child in turn, so
 * the change reaches nested controls. A container must be registered before controls are added to
 * it.
 */
#include "mainwindow/anchors.h"

#include <QEvent>
#include <QWidget>

namespace sorrelin {

Anchors::Anchors(QWidget *root) : QObject(root), m_root(root)
{
    // The size at this moment is the baseline for the first difference, so the design rectangles
    // added later are taken to fit it.
    m_containers.insert(root, Container{QPoint(0, 0), root->size(), {}});
    root->installEventFilter(this);
}

void Anchors::add(QWidget *control, QWidget *container, const QRect &design, unsigned locks)
{
    auto it = m_containers.find(container);
    Q_ASSERT(it != m_containers.end());
    if (it == m_containers.end())
        return;
    const QPoint origin = it->origin;
    // Has to come before the insert into m_containers below, which can rehash and invalidate `it`.
    it->children.append(Entry{control, design, locks});
    m_designs.insert(control, {design, locks});
    if (control->parentWidget() != container)
        control->setParent(container);
    // A design position of (110, 50) in a container with origin (100, 20) becomes (10, 30).
    control->setGeometry(design.translated(-origin));
    // Every control may hold others; one that does not simply has no children.
    m_containers.insert(control, Container{design.topLeft(), design.size(), {}});
}

void Anchors::setGeometry(QWidget *control, const QRect &geometry)
{
    control->setGeometry(geometry);
    apply(control);
}

void Anchors::apply(QWidget *container)
{
    auto it = m_containers.find(container);
    if (it == m_containers.end())
        return;
    const QSize now = container->size();
    const int dx = now.width() - it->laidOutAt.width();
    const int dy = now.height() - it->laidOutAt.height();
    it->laidOutAt = now;
    if (dx == 0 && dy == 0)
        return;
    // The loop runs on its own copy, since setGeometry can trigger resize handlers that change the
    // stored entries.
    const QVector<Entry> children = it->children;
    for (const Entry &entry : children) {
        QWidget *control = entry.control.data();
        if (!control)
            continue;
        QRect g = control->geometry();
        // If the container grows by 40, a control locked left and right goes from width 100 to
        // 140, one locked right only moves 40 to the right, and the others keep their place.
        if ((entry.locks & LockRight) && (entry.locks & LockLeft))
            g.setWidth(g.width() + dx);
        else if (entry.locks & LockRight)
            g.moveLeft(g.left() + dx);
        if ((entry.locks & LockBottom) && (entry.locks & LockTop))
            g.setHeight(g.height() + dy);
        else if (entry.locks & LockBottom)
            g.moveTop(g.top() + dy);
        setGeometry(control, g);
    }
}

QRect Anchors::design(const QWidget *control) const
{
    return m_designs.value(control).first;
}

unsigned Anchors::locks(const QWidget *control) const
{
    return m_designs.value(control).second;
}

bool Anchors::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root && event->type() == QEvent::Resize) {
        // Compared before apply, which sets laidOutAt to the current size and would hide the
        // change.
        const bool changed = m_root->size() != m_containers.value(m_root).laidOutAt;
        apply(m_root);
        // A window shown at its design size keeps the design until the first real resize.
        if (changed)
            emit rootLaidOut();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace sorrelin
