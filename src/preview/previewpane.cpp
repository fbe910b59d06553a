/*
 * Draws the preview picture centred and shrunk to fit. The full picture is kept, and a scaled
 * pixmap is made from it at paint time; a new picture or another drawn size causes it to be made
 * again.
 */
#include "preview/previewpane.h"

#include <QContextMenuEvent>
#include <QPainter>

namespace sorrelin {

PreviewPane::PreviewPane(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
}

void PreviewPane::setPicture(const QImage &picture)
{
    m_picture = picture;
    m_scaled = QPixmap();
    update();
}

void PreviewPane::clear()
{
    setPicture(QImage());
}

QRect PreviewPane::pictureRect() const
{
    if (m_picture.isNull())
        return QRect();
    const qreal ratio = devicePixelRatioF();
    QSizeF shown = QSizeF(m_picture.size()) / ratio;
    // At a pixel ratio of 2, an 800 by 400 picture counts as 400 by 200; a pane of 200 by 200
    // shrinks it to 200 by 100, placed at (0, 50).
    if (shown.width() > width() || shown.height() > height())
        shown.scale(size(), Qt::KeepAspectRatio);
    const QSize whole(qMax(1, int(shown.width())), qMax(1, int(shown.height())));
    return QRect(QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2), whole);
}

QSize PreviewPane::pixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void PreviewPane::paintEvent(QPaintEvent *)
{
    const QRect at = pictureRect();
    if (at.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(at.size()) * ratio).toSize();
    if (m_scaled.isNull() || m_scaled.size() != pixels) {
        m_scaled = QPixmap::fromImage(pixels == m_picture.size()
                                          ? m_picture
                                          : m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Without the ratio, a high-density screen would show the pixmap too large.
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(at.topLeft(), m_scaled);
}

void PreviewPane::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuWanted(event->globalPos());
    event->accept();
}

} // namespace sorrelin
