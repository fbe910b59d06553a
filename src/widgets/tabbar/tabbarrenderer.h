#pragma once

#include <QString>
#include <QtGlobal>

class QPainter;

namespace sorrelin {

class TabBar;

// Draws a tab strip and answers its layout questions. Lengths are in points (device-independent
// pixels) unless said otherwise; rectangles it stores are in buffer coordinates.
class TabBarRenderer
{
public:
    virtual ~TabBarRenderer() = default;

    // Width in device pixels of the strip last drawn; 0 before anything was drawn.
    virtual qint64 BufferWidth() const = 0;
    virtual double LeftMenuButtonWidth() const = 0;
    virtual QString Name() const = 0;
    virtual TabBar *Owner() const = 0;
    // Draws the whole control into g, shifted left by scrollOffset; sets every drawn tab's
    // Bounds, the CloseIconBounds of every close icon drawn, and both menu button bounds.
    virtual void Render(QPainter *g, qint64 scrollOffset, bool fullRedraw) = 0;
    virtual double RightMenuButtonWidth() const = 0;
    virtual bool SupportsLeftMenuButton() const = 0;
    virtual bool SupportsRightMenuButton() const = 0;
    virtual qint64 TabBarHeight() const = 0;
};

} // namespace sorrelin
