#pragma once

#include "widgets/tabbar/tabbar.h"
#include "widgets/tabbar/tabbarrenderersafari.h"

#include <QImage>
#include <QPalette>
#include <QStringList>

#include <gtest/gtest.h>

namespace sorrelin::test {

// Records every event of a bar as one line ("DidSelectTab B 1", "MouseWheel 5 6 15 0").
struct EventLog
{
    QStringList lines;
    void attach(TabBar &bar);
    QStringList take();
};

// A tick counter the test moves by hand.
struct ManualClock
{
    double now = 0;
    void attach(TabBar &bar)
    {
        bar.SetTickSource([this] { return now; });
    }
};

// A renderer that draws nothing and answers what the test sets.
class FakeRenderer : public TabBarRenderer
{
public:
    qint64 bufferWidth = 0;
    bool supportsLeft = false;
    bool supportsRight = false;
    double leftWidth = 0;
    double rightWidth = 0;
    int renders = 0;
    mutable int menuQueries = 0;

    qint64 BufferWidth() const override { return bufferWidth; }
    double LeftMenuButtonWidth() const override
    {
        ++menuQueries;
        return leftWidth;
    }
    QString Name() const override { return QStringLiteral("Fake"); }
    TabBar *Owner() const override { return nullptr; }
    void Render(QPainter *, qint64, bool) override { ++renders; }
    double RightMenuButtonWidth() const override
    {
        ++menuQueries;
        return rightWidth;
    }
    bool SupportsLeftMenuButton() const override
    {
        ++menuQueries;
        return supportsLeft;
    }
    bool SupportsRightMenuButton() const override
    {
        ++menuQueries;
        return supportsRight;
    }
    qint64 TabBarHeight() const override { return 28; }
};

// The Safari renderer, counting its renders.
class CountingSafari : public TabBarRendererSafari
{
public:
    using TabBarRendererSafari::TabBarRendererSafari;
    int renders = 0;
    void Render(QPainter *g, qint64 scrollOffset, bool fullRedraw) override
    {
        ++renders;
        TabBarRendererSafari::Render(g, scrollOffset, fullRedraw);
    }
};

// A bar of the given size with the Safari renderer and style and one tab per caption.
void setUpSafari(TabBar &bar, int width, const QStringList &captions, int height = 28);

// Paints the bar into an image at the bar's scale factor, over magenta (nothing drawn stays so).
QImage paint(TabBar &bar);
// The pixel at a point given in points.
QColor pixelAt(const QImage &image, double x, double y);
inline const QColor kUnpainted = QColor(0xFF00FF);

// Synthetic mouse input in control coordinates.
void press(TabBar &bar, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void dragTo(TabBar &bar, QPoint at, Qt::MouseButton held = Qt::LeftButton);
void release(TabBar &bar, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void hover(TabBar &bar, QPoint at);
void leave(TabBar &bar);
// Answers whether the bar accepted the notification.
bool wheel(TabBar &bar, QPoint at, QPoint angleDelta);

QStringList captions(TabBar &bar);

// Makes the application palette light or dark for its lifetime.
class ScopedAppearance
{
public:
    explicit ScopedAppearance(bool dark);
    ~ScopedAppearance();

private:
    QPalette m_saved;
};

// Expects body to throw E with exactly this message.
template <typename E, typename Body>
void expectFailure(Body body, const QString &message)
{
    try {
        body();
        ADD_FAILURE() << "no exception, expected: " << message.toStdString();
    } catch (const E &failure) {
        EXPECT_EQ(failure.Message(), message);
        EXPECT_EQ(failure.ErrorNumber(), 0);
    }
}

} // namespace sorrelin::test
