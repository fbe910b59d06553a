#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace sorrelin {

// The preview's picture: shrunk to fit with its proportions kept, centred, never enlarged.
// No picture is an empty pane.
class PreviewPane : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewPane(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    void clear();
    bool hasPicture() const { return !m_picture.isNull(); }
    const QImage &picture() const { return m_picture; }
    // Where the picture is drawn, in the pane's coordinates; empty without one.
    QRect pictureRect() const;
    // The pane's size in device pixels: what a picture needs to fill it.
    QSize pixelSize() const;

signals:
    void contextMenuWanted(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QImage m_picture;
    QPixmap m_scaled; // the picture at its drawn size, made on the first paint at that size
};

} // namespace sorrelin
