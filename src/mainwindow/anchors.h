#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

class QWidget;

namespace sorrelin {

// The edges of its container that a control keeps its distance to.
enum Lock : unsigned {
    LockLeft = 1,
    LockTop = 2,
    LockRight = 4,
    LockBottom = 8,
    LockAll = LockLeft | LockTop | LockRight | LockBottom,
};

// Places controls from a design given in root coordinates (the window's content area) and
// keeps their locked edges when a container changes size: locked left and right stretches,
// right only moves with the right edge; the same for top and bottom. Each container change is
// applied as the difference to the size it was last laid out at, so geometry set by other code
// in between (resize arithmetic, a splitter) is kept.
class Anchors : public QObject
{
    Q_OBJECT
public:
    // `root` is the container whose design origin is (0, 0); its resizes drive everything.
    explicit Anchors(QWidget *root);

    // Puts `control` inside `container` (root or a container added earlier) at the design
    // rectangle `design` (root coordinates) with the given locks.
    void add(QWidget *control, QWidget *container, const QRect &design, unsigned locks);

    // Sets a control's geometry in its container's coordinates and lays out what it holds.
    void setGeometry(QWidget *control, const QRect &geometry);
    // Lays out the controls of `container` for its current size.
    void apply(QWidget *container);

    // The design rectangle of a control, in root coordinates.
    QRect design(const QWidget *control) const;
    unsigned locks(const QWidget *control) const;

signals:
    // The root has been laid out for a new size (the window's own resize steps follow).
    void rootLaidOut();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> control;
        QRect design;
        unsigned locks = 0;
    };
    struct Container
    {
        QPoint origin; // design position in root coordinates
        QSize laidOutAt;
        QVector<Entry> children;
    };

    QWidget *m_root;
    QHash<const QWidget *, Container> m_containers;
    QHash<const QWidget *, QPair<QRect, unsigned>> m_designs;
};

} // namespace sorrelin
