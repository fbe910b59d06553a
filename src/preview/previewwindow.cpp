/*
 * Shows a page picture in a scrollable tool window with two zoom buttons. setPicture() hands the
 * image to the canvas; the first one sets the zoom to fit the width, later ones keep the zoom in
 * use. Zoom changes go through setZoom(), which clamps the value, lays out the canvas, restores
 * the middle of the view and updates the buttons. Closing the window emits closed() and deletes
 * it.
 */
#include "preview/previewwindow.h"

#include <QCloseEvent>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace sorrelin {

namespace {

constexpr int kWidth = 912;
constexpr int kHeight = 482;
constexpr int kButtonStrip = 22;
// Two steps double or halve the zoom.
const double kZoomStep = std::sqrt(2.0);
// Float steps never land exactly on a limit; this much short counts as there.
constexpr double kZoomSlack = 1e-6;

} // namespace

// The picture at the current zoom. Only the exposed part is ever drawn, so a deep zoom costs no
// memory beyond the screen. Below 100 % a large picture is first drawn by quick sampling while a
// smooth copy at the zoom is made on another thread; it is drawn from then on.
class PageCanvas : public QWidget
{
public:
    // The attribute tells Qt not to erase the background, so paintEvent() has to fill the whole
    // exposed area itself.
    explicit PageCanvas(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    QImage picture;
    double zoom = 1;

    // Must follow any change of `picture` or `zoom`: it sizes the widget, drops the old smooth
    // copy and, for a large picture below 100 %, starts a new one.
    void relayout()
    {
        const QSize shown = picture.isNull() ? QSize(0, 0) : zoomedsize();
        setFixedSize(shown);
        m_smooth = QImage();
        ++m_generation;
        if (!picture.isNull() && zoom < 1 && qint64(picture.width()) * picture.height() > kQuickSampling) {
            const quint64 generation = m_generation;
            auto *watcher = new QFutureWatcher<QImage>(this);
            connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
                watcher->deleteLater();
                // The picture or zoom has changed since this copy was begun, so its size or
                // content no longer fits.
                if (generation != m_generation)
                    return;
                m_smooth = watcher->result();
                update();
            });
            // The image is captured by value; QImage shares its pixels, so this is cheap and the
            // worker's source survives a change of `picture`.
            watcher->setFuture(QtConcurrent::run([source = picture, shown] {
                return source.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }));
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        if (picture.isNull())
            return;
        const QRect target = event->rect();
        if (!m_smooth.isNull()) {
            // The smooth copy has the widget's own size, so the same rectangle serves as source
            // and target.
            painter.drawImage(target, m_smooth, target);
            return;
        }
        // Smoothing is used only when shrinking a small picture; above 100 % the pixels stay
        // sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform,
                              zoom < 1 && qint64(picture.width()) * picture.height() <= kQuickSampling);
        // Maps the exposed area back to the picture: at zoom 0.5, a width of 200 from x 100 reads
        // 400 pixels from x 200.
        const QRectF source(target.x() / zoom, target.y() / zoom, target.width() / zoom, target.height() / zoom);
        painter.drawImage(QRectF(target), picture, source);
    }

private:
    // Pictures larger than this are sampled quickly until their smooth copy is made.
    static constexpr qint64 kQuickSampling = 4'000'000;

    QSize zoomedsize() const
    {
        return QSize(std::max(1, int(std::lround(picture.width() * zoom))),
                     std::max(1, int(std::lround(picture.height() * zoom))));
    }

    QImage m_smooth;
    quint64 m_generation = 0;
};

previewwindow::previewwindow(QWidget *parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("previewwindow"));
    // Whoever keeps a pointer to this window needs a guarded one, as it is gone after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Full Page View"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(kWidth, kHeight);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto makeButton = [this](const char *name, const QString &caption, int top) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QLatin1String(name));
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setAutoDefault(false);
        button->setGeometry(kWidth - kButtonStrip, top, kButtonStrip, 33);
        return button;
    };
    pubup = makeButton("pubup", QStringLiteral("+"), 13);
    pubdown = makeButton("pubdown", QStringLiteral("-"), 50);
    connect(pubup, &QPushButton::clicked, this, [this] { pubup_Pressed(); });
    connect(pubdown, &QPushButton::clicked, this, [this] { pubdown_Pressed(); });

    imagepreview = new QScrollArea(this);
    imagepreview->setObjectName(QStringLiteral("imagepreview"));
    imagepreview->setAlignment(Qt::AlignCenter);
    imagepreview->setBackgroundRole(QPalette::Dark);
    m_canvas = new PageCanvas(imagepreview);
    imagepreview->setWidget(m_canvas);
    imagepreview->setGeometry(0, 0, kWidth - kButtonStrip, kHeight);
    // Created after the buttons, the scroll area would otherwise be stacked above them.
    imagepreview->lower();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    updateButtons();
}

void previewwindow::setPicture(const QImage &picture)
{
    m_canvas->picture = picture;
    // An empty picture does not use up the one-time fit.
    if (!m_fitted && !picture.isNull()) {
        m_fitted = true;
        // The width inside the frame, less a vertical scroll bar: known before the first show.
        const int room = imagepreview->contentsRect().width() - imagepreview->verticalScrollBar()->sizeHint().width();
        // Room for 870 pixels and a picture 1740 wide give a zoom of 0.5. setZoom() also lays out
        // the canvas and updates the buttons, hence the early return.
        setZoom(room > 0 ? double(room) / picture.width() : 1.0);
        return;
    }
    m_canvas->relayout();
    updateButtons();
}

bool previewwindow::hasPicture() const
{
    return !m_canvas->picture.isNull();
}

const QImage &previewwindow::picture() const
{
    return m_canvas->picture;
}

double previewwindow::zoom() const
{
    return m_canvas->zoom;
}

bool previewwindow::canZoomIn() const
{
    return hasPicture() && m_canvas->zoom < kMaxZoom * (1 - kZoomSlack);
}

bool previewwindow::canZoomOut() const
{
    return hasPicture() && m_canvas->zoom > kMinZoom * (1 + kZoomSlack);
}

void previewwindow::zoomIn()
{
    if (canZoomIn())
        setZoom(m_canvas->zoom * kZoomStep);
}

void previewwindow::zoomOut()
{
    if (canZoomOut())
        setZoom(m_canvas->zoom / kZoomStep);
}

void previewwindow::pubup_Pressed()
{
    zoomIn();
}

void previewwindow::pubdown_Pressed()
{
    zoomOut();
}

void previewwindow::setZoom(double zoom)
{
    // The point in the middle of the view stays in the middle.
    QScrollBar *h = imagepreview->horizontalScrollBar();
    QScrollBar *v = imagepreview->verticalScrollBar();
    const QSize view = imagepreview->viewport()->size();
    const double old = m_canvas->zoom;
    // The middle in picture coordinates: scrolled to 100 in a view 400 wide at zoom 1, it is 300.
    // At zoom 2 the bar then goes to 300 * 2 - 200 = 400.
    const double cx = (h->value() + view.width() / 2.0) / old;
    const double cy = (v->value() + view.height() / 2.0) / old;
    m_canvas->zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    // The canvas is resized before the bars are set, because their ranges depend on its size and
    // setValue() clamps to the range.
    m_canvas->relayout();
    h->setValue(int(cx * m_canvas->zoom - view.width() / 2.0));
    v->setValue(int(cy * m_canvas->zoom - view.height() / 2.0));
    updateButtons();
}

void previewwindow::updateButtons()
{
    pubup->setEnabled(canZoomIn());
    pubdown->setEnabled(canZoomOut());
}

void previewwindow::resizeEvent(QResizeEvent *event)
{
    // The resize() in the constructor does not reach this while the window is hidden; Qt sends the
    // event before the first show, when the child widgets exist.
    QWidget::resizeEvent(event);
    imagepreview->setGeometry(0, 0, std::max(0, width() - kButtonStrip), height());
    pubup->move(width() - kButtonStrip, pubup->y());
    pubdown->move(width() - kButtonStrip, pubdown->y());
}

void previewwindow::closeEvent(QCloseEvent *event)
{
    // Emitted while the window still exists, so that listeners can update their state before it is
    // deleted.
    emit closed();
    QWidget::closeEvent(event);
}

} // namespace sorrelin
