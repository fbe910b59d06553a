/*
 * Drives a tab bar from a test and turns what it does into strings and pixels that can be
 * compared. The input helpers build Qt events and deliver them with sendEvent, which returns only
 * after the bar has handled them, so an attached log can be read straight after a call. A usual
 * run sets up the bar, attaches a log, sends input, then takes the lines or paints an image. The
 * palette belongs to the whole application, so a change to it reaches beyond one bar until it is
 * restored.
 */
#include "tabbarsupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace sorrelin::test {

namespace {

// A null tab still gives a readable log line instead of a crash.
QString captionOf(const TabBarItemPtr &tab)
{
    return tab ? tab->Caption : QStringLiteral("<none>");
}

QString numbers(std::initializer_list<qint64> values)
{
    QStringList parts;
    for (qint64 value : values)
        parts << QString::number(value);
    return parts.join(QLatin1Char(' '));
}

// The button is the one that caused the event, while buttons is the state after it. The event can
// live on the stack because sendEvent does not take ownership.
void sendMouse(TabBar &bar, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(bar.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&bar, &event);
}

} // namespace

// Replaces the handlers assigned here. They keep a pointer to this log, so it must stay at its
// address for as long as the bar can raise events. Tabs added before this call leave no lines.
void EventLog::attach(TabBar &bar)
{
    // Each handler captures its own copy, since this local is gone when attach() returns.
    auto add = [this](const QString &line) { lines << line; };
    TabBarEvents &e = bar.Events;
    e.DidAddTab = [add](const TabBarItemPtr &tab, qint64 index) {
        add(QStringLiteral("DidAddTab %1 %2").arg(captionOf(tab)).arg(index));
    };
    e.DidContextualClickLeftMenuButton = [add](qint64 x, qint64 y) {
        add(QStringLiteral("DidContextualClickLeftMenuButton ") + numbers({x, y}));
    };
    e.DidContextualClickRightMenuButton = [add](qint64 x, qint64 y) {
        add(QStringLiteral("DidContextualClickRightMenuButton ") + numbers({x, y}));
    };
    e.DidContextualClickTab = [add](const TabBarItemPtr &tab, qint64 x, qint64 y) {
        add(QStringLiteral("DidContextualClickTab %1 ").arg(captionOf(tab)) + numbers({x, y}));
    };
    e.DidFinishDragging = [add](const TabBarItemPtr &tab, qint64 index) {
        add(QStringLiteral("DidFinishDragging %1 %2").arg(captionOf(tab)).arg(index));
    };
    e.DidRemoveTab = [add](const TabBarItemPtr &tab) { add(QStringLiteral("DidRemoveTab %1").arg(captionOf(tab))); };
    e.DidSelectTab = [add](const TabBarItemPtr &tab, qint64 index) {
        add(QStringLiteral("DidSelectTab %1 %2").arg(captionOf(tab)).arg(index));
    };
    e.DidStartDragging = [add](const TabBarItemPtr &tab, qint64 index) {
        add(QStringLiteral("DidStartDragging %1 %2").arg(captionOf(tab)).arg(index));
    };
    e.MouseExit = [add] { add(QStringLiteral("MouseExit")); };
    e.MouseMove = [add](qint64 x, qint64 y) { add(QStringLiteral("MouseMove ") + numbers({x, y})); };
    e.MouseWheel = [add](qint64 x, qint64 y, qint64 dx, qint64 dy) {
        add(QStringLiteral("MouseWheel ") + numbers({x, y, dx, dy}));
        return true; // not used by the bar
    };
    e.PressedLeftMenuButton = [add] { add(QStringLiteral("PressedLeftMenuButton")); };
    e.PressedRightMenuButton = [add] { add(QStringLiteral("PressedRightMenuButton")); };
}

QStringList EventLog::take()
{
    QStringList taken;
    // The swap empties the log as it hands over the lines, so the next call gives only what came
    // after this one.
    taken.swap(lines);
    return taken;
}

void setUpSafari(TabBar &bar, int width, const QStringList &captions, int height)
{
    bar.resize(width, height);
    // The renderer gets a raw pointer to the bar, so it must not be used after that bar is gone.
    bar.SetRenderer(std::make_shared<TabBarRendererSafari>(&bar));
    bar.SetStyle(TabBarStyle::Safari());
    for (const QString &caption : captions)
        bar.AppendTab(caption, QPixmap(), QVariant(), false, true);
}

QImage paint(TabBar &bar)
{
    const qreal scale = bar.devicePixelRatioF();
    // The image has device pixels but is painted in points. At scale 1.5 a bar 301 wide gives
    // 451.5, rounded to 452 pixels.
    QImage image(QSize(qRound(bar.width() * scale), qRound(bar.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(kUnpainted);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the widget's background over
    // the marker colour.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor pixelAt(const QImage &image, double x, double y)
{
    const qreal scale = image.devicePixelRatio();
    // Rounding down picks the pixel that contains the point: at scale 2, x = 10.5 gives column 21.
    return image.pixelColor(int(std::floor(x * scale)), int(std::floor(y * scale)));
}

void press(TabBar &bar, QPoint at, Qt::MouseButton button)
{
    sendMouse(bar, QEvent::MouseButtonPress, at, button, button);
}

void dragTo(TabBar &bar, QPoint at, Qt::MouseButton held)
{
    // A move has no causing button; only the held one tells a drag from a hover. No press is sent
    // here, so the test must call press() first.
    sendMouse(bar, QEvent::MouseMove, at, Qt::NoButton, held);
}

void release(TabBar &bar, QPoint at, Qt::MouseButton button)
{
    // The released button is no longer in the held state.
    sendMouse(bar, QEvent::MouseButtonRelease, at, button, Qt::NoButton);
}

void hover(TabBar &bar, QPoint at)
{
    sendMouse(bar, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}

void leave(TabBar &bar)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&bar, &event);
}

bool wheel(TabBar &bar, QPoint at, QPoint angleDelta)
{
    // The pixel delta is left empty, so only the angle delta carries the movement.
    QWheelEvent event(QPointF(at), QPointF(bar.mapToGlobal(at)), QPoint(), angleDelta, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &event);
    return event.isAccepted();
}

QStringList captions(TabBar &bar)
{
    QStringList all;
    for (const TabBarItemPtr &tab : bar.Tabs())
        all << tab->Caption;
    return all;
}

ScopedAppearance::ScopedAppearance(bool dark) : m_saved(QApplication::palette())
{
    // Only the two window roles change; the untouched copy in m_saved is what the destructor puts
    // back.
    QPalette palette = m_saved;
    const QColor window = dark ? QColor(0x202020) : QColor(0xEFEFEF);
    const QColor text = dark ? QColor(0xF0F0F0) : QColor(Qt::black);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    QApplication::setPalette(palette);
}

ScopedAppearance::~ScopedAppearance()
{
    QApplication::setPalette(m_saved);
}

} // namespace sorrelin::test
