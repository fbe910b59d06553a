/*
 * Draws a ring of eight spokes whose shading moves on by one spoke every 100 ms. The timer only
 * advances the step and asks for a repaint. Showing and hiding the widget start and stop it, so a
 * hidden wheel does no work.
 */
#include "mainwindow/progresswheel.h"

#include <QPainter>

namespace sorrelin {

namespace {
constexpr int kSpokes = 8;
}

ProgressWheel::ProgressWheel(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSpokes;
        update();
    });
}

void ProgressWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        QColor c = ink;
        // With m_step 3, spoke 2 is opaque, spoke 1 gets 0.88 and spoke 3 is faintest at 0.15.
        c.setAlphaF(0.15 + 0.85 * ((i + kSpokes - m_step) % kSpokes) / (kSpokes - 1.0));
        p.setPen(QPen(c, side / 8.0, Qt::SolidLine, Qt::RoundCap));
        // The round cap adds side / 16, so the tip ends on the edge.
        p.drawLine(QPointF(0, -side / 4.0), QPointF(0, -side / 2.0 + side / 16.0));
        p.rotate(360.0 / kSpokes);
    }
}

void ProgressWheel::showEvent(QShowEvent *event)
{
    m_timer.start();
    QWidget::showEvent(event);
}

void ProgressWheel::hideEvent(QHideEvent *event)
{
    m_timer.stop();
    QWidget::hideEvent(event);
}

} // namespace sorrelin
