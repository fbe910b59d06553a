/*
 * Clicks through the zoom buttons of the preview window and checks that the zoom starts fitted,
 * changes by a fixed ratio, and stops at both limits with the matching button disabled.
 */
#include "preview/previewwindow.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(PreviewWindowTest, ZoomStepsStopAtTheLimits)
{
    previewwindow view;
    EXPECT_EQ(view.windowTitle(), "Full Page View");
    EXPECT_EQ(view.size(), QSize(912, 482));
    EXPECT_FALSE(view.canZoomIn()); // nothing to zoom yet
    EXPECT_FALSE(view.pubup->isEnabled());

    QImage page(1000, 1400, QImage::Format_RGB32);
    page.fill(Qt::white);
    view.setPicture(page);
    // A new window fits its first picture to the view's width.
    const double fitted = view.zoom();
    EXPECT_GT(fitted, 0.5);
    EXPECT_LT(fitted, 1.0);

    view.pubup->click();
    // One click is a factor of the square root of 2, so two clicks double the zoom.
    EXPECT_NEAR(view.zoom(), fitted * std::sqrt(2.0), 1e-9);
    view.pubdown->click();
    EXPECT_NEAR(view.zoom(), fitted, 1e-9);

    // Counted over both loops, so that a limit that is never reached fails the test instead of
    // hanging it.
    int steps = 0;
    while (view.canZoomIn() && steps < 100) {
        view.pubup->click();
        ++steps;
    }
    EXPECT_DOUBLE_EQ(view.zoom(), previewwindow::kMaxZoom);
    EXPECT_FALSE(view.pubup->isEnabled());
    // Clicking a disabled button does nothing in Qt, so the zoom must stay put.
    view.pubup->click();
    EXPECT_DOUBLE_EQ(view.zoom(), previewwindow::kMaxZoom);

    while (view.canZoomOut() && steps < 200) {
        view.pubdown->click();
        ++steps;
    }
    EXPECT_DOUBLE_EQ(view.zoom(), previewwindow::kMinZoom);
    EXPECT_FALSE(view.pubdown->isEnabled());

    // A later picture keeps the zoom.
    view.setPicture(QImage(500, 500, QImage::Format_RGB32));
    EXPECT_DOUBLE_EQ(view.zoom(), previewwindow::kMinZoom);
}
