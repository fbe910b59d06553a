#pragma once

#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

namespace sorrelin {

class Anchors;

// A vertical bar the user drags sideways: the controls registered before it keep their left
// edge and move their right edge with it, those after it move their left edge. The bar keeps
// at least MinBeforeArea points from its container's left edge to its own left edge and
// MinAfterArea points from its right edge to the container's right edge.
class WindowSplitter : public QWidget
{
    Q_OBJECT
public:
    WindowSplitter(Anchors &anchors, QWidget *parent = nullptr);

    int MinBeforeArea = 580;
    int MinAfterArea = 296;

    void AddControl(QWidget *control, bool beforeSplitter);
    // Moves the bar's left edge to `left` (within the minimum areas) and the controls with it.
    void moveTo(int left);

signals:
    // The bar moved: its new left edge and the distance it moved.
    void SplitterMoved(int left, int delta);
    // A drag that moved the bar has ended.
    void SplitterReleased();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Anchors &m_anchors;
    QVector<QPointer<QWidget>> m_before;
    QVector<QPointer<QWidget>> m_after;
    bool m_dragging = false;
    bool m_movedInDrag = false;
    int m_grabOffset = 0;
};

} // namespace sorrelin
