#pragma once

#include <QImage>
#include <QWidget>

class QPushButton;
class QScrollArea;

namespace sorrelin {

class PageCanvas;

// The full-page view: one page picture in a scroll area, zoomed by "+" and "-". Zoom is
// display pixels per picture pixel, in steps of the square root of two (two steps double the
// size) between 1/16 and 4; the first picture of a window is fitted to its width, later ones
// keep the zoom. Closing the window deletes it.
class previewwindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kMinZoom = 1.0 / 16;
    static constexpr double kMaxZoom = 4.0;

    explicit previewwindow(QWidget *parent = nullptr);

    void setPicture(const QImage &picture);
    bool hasPicture() const;
    const QImage &picture() const;

    double zoom() const;
    bool canZoomIn() const;
    bool canZoomOut() const;
    void zoomIn();
    void zoomOut();

    QPushButton *pubup = nullptr;
    QPushButton *pubdown = nullptr;
    QScrollArea *imagepreview = nullptr;

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void pubup_Pressed();
    void pubdown_Pressed();
    void setZoom(double zoom);
    void updateButtons();

    PageCanvas *m_canvas = nullptr;
    bool m_fitted = false;
};

} // namespace sorrelin
