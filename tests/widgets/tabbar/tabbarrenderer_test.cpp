// The Safari renderer: its geometry, its colours on a painted strip and its failures.
#include "tabbarsupport.h"

#include "widgets/tabbar/tabbarexceptions.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QtTest/QTest>

using namespace sorrelin;
using namespace sorrelin::test;

namespace {

// Draws bars with the Safari renderer into images, then compares single pixels and the rectangles
// the drawing left on the tabs. The order matters: setUpSafari prepares the bar, hover, drag or
// selection calls set its state, and paint() then lays out and draws, so bounds and buffer width
// are read after a paint. Positions are in points, while the buffer width is in device pixels.
// Sample points are chosen to miss captions and border lines unless those are the subject. Colours
// are compared as hex text, which makes a failed comparison readable.
QString hex(const QColor &colour)
{
    // name() leaves out alpha, so colours written as plain RGB numbers compare equal to opaque
    // pixels.
    return colour.name().toUpper();
}

// The darkest and the brightest lightness in a rectangle given in points.
std::pair<int, int> lightnessRange(const QImage &image, const QRectF &area)
{
    // The start values are the wrong way round so that the first pixel replaces both.
    int darkest = 255, brightest = 0;
    const qreal scale = image.devicePixelRatio();
    // A QRect built from two points includes both corners, which is why the loops run up to and
    // including bottom and right.
    const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)),
                       QPoint(int(area.right() * scale), int(area.bottom() * scale)));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            // For a grey, lightness equals its channel value, so results can be compared with
            // numbers such as 0x60.
            const int lightness = image.pixelColor(x, y).lightness();
            darkest = std::min(darkest, lightness);
            brightest = std::max(brightest, lightness);
        }
    }
    return {darkest, brightest};
}

// The box a caption drawn in the caption font takes, centred in a tab at x of width w.
QRectF captionBox(const QString &caption, double x, double w)
{
    const double text = QFontMetricsF(TabBarRendererSafari::CaptionFont()).horizontalAdvance(caption);
    // The band from 8 to 20 surrounds the middle of the 28-point strip and stays clear of the
    // lines at its top and bottom.
    return QRectF(x + w / 2 - text / 2, 8, text, 12);
}

QPixmap icon(int width, int height)
{
    QPixmap pixmap(width, height);
    // A new QPixmap has undefined content until it is filled.
    pixmap.fill(Qt::darkBlue);
    return pixmap;
}

// The first tab, File Listing, is the selected one, and the two tabs share the 1050 points equally
// at 525 each.
void setUpMainWindowStrip(TabBar &bar)
{
    setUpSafari(bar, 1050, {"File Listing", "Preferences"});
    bar.SetHasLeftBorder(true);
    bar.SetHasRightBorder(true);
}

// Converts points into the unit of BufferWidth, so the tests hold at other screen scales.
qint64 devicePixels(const TabBar &bar, double points)
{
    return qRound(points * bar.devicePixelRatioF());
}

} // namespace

TEST(TabBarRendererSafari, InterfaceAnswersAndFailures)
{
    // Held by pointer so that the bar can be destroyed while the renderer lives on.
    auto bar = std::make_unique<TabBar>();
    TabBarRendererSafari renderer(bar.get());
    EXPECT_EQ(renderer.Name(), "Safari");
    EXPECT_EQ(renderer.TabBarHeight(), 28);
    EXPECT_FALSE(renderer.SupportsLeftMenuButton());
    EXPECT_FALSE(renderer.SupportsRightMenuButton());
    EXPECT_EQ(renderer.LeftMenuButtonWidth(), 0);
    EXPECT_EQ(renderer.RightMenuButtonWidth(), 0);
    EXPECT_EQ(renderer.BufferWidth(), 0);
    EXPECT_EQ(renderer.Owner(), bar.get());

    expectFailure<NilObjectException>([&] { renderer.Render(nullptr, 0, true); },
                                      "Cannot render to a Nil graphics context.");
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    bar->resize(200, 28);
    renderer.Render(&painter, 0, true);
    // The buffer takes its width from the bar, 200 points, and not from the image of 10 pixels
    // being painted on.
    EXPECT_EQ(renderer.BufferWidth(), devicePixels(*bar, 200));

    // The renderer does not keep its bar alive. Once the bar is gone the owner reads as null, the
    // buffer width falls back to 0 and Render throws.
    bar.reset();
    EXPECT_EQ(renderer.Owner(), nullptr);
    EXPECT_EQ(renderer.BufferWidth(), 0);
    expectFailure<NilObjectException>([&] { renderer.Render(&painter, 0, true); },
                                      "Cannot render as the owning tab bar is Nil.");
    // A null owner is accepted at construction; it is Render that refuses to work without one.
    TabBarRendererSafari unowned(nullptr);
    EXPECT_EQ(unowned.Owner(), nullptr);
}

TEST(TabBarRendererSafari, MainWindowStripStretchesTwoTabs)
{
    TabBar bar;
    setUpMainWindowStrip(bar);
    paint(bar);
    const auto &tabs = bar.Tabs();
    // Tabs that need less than the bar offers are stretched to fill it: 1050 / 2 = 525.
    EXPECT_EQ(*tabs[0]->Bounds, QRectF(0, 0, 525, 28));
    EXPECT_EQ(*tabs[1]->Bounds, QRectF(525, 0, 525, 28));
    EXPECT_EQ(bar.Renderer()->BufferWidth(), devicePixels(bar, 1050));
    EXPECT_EQ(bar.ScrollPosX(), 0);

    // Both captions measure less than 100 points, so each tab measures 120.
    bar.resize(100, 28);
    // Tabs are not squeezed below their measured width, so two of 120 make a strip of 240 in a bar
    // of 100.
    paint(bar);
    EXPECT_EQ(*tabs[0]->Bounds, QRectF(0, 0, 120, 28));
    EXPECT_EQ(*tabs[1]->Bounds, QRectF(120, 0, 120, 28));
    EXPECT_EQ(bar.Renderer()->BufferWidth(), devicePixels(bar, 240));
}

TEST(TabBarRendererSafari, MainWindowStripColours)
{
    struct Expected
    {
        bool dark;
        QRgb selected, inactive, border;
    };
    for (const Expected &e :
         {Expected{false, 0xFFFFFF, 0xEFEFEF, 0xD7D9D9}, Expected{true, 0x1D1D1D, 0x111111, 0x2A2A2A}}) {
        // Switches the application's appearance for this pass of the loop; it has to be in place
        // before the bar is painted.
        ScopedAppearance appearance(e.dark);
        TabBar bar;
        setUpMainWindowStrip(bar);
        const QImage image = paint(bar);
        const char *mode = e.dark ? "dark" : "light";
        EXPECT_EQ(hex(pixelAt(image, 0, 14)), hex(e.border)) << mode << ": left border";
        EXPECT_EQ(hex(pixelAt(image, 50, 14)), hex(e.selected)) << mode;
        // The selected tab has its fill in row 0, where the inactive tab has a line.
        EXPECT_EQ(hex(pixelAt(image, 50, 0)), hex(e.selected)) << mode << ": no top line on the selected tab";
        EXPECT_EQ(hex(pixelAt(image, 50, 27)), hex(e.border)) << mode << ": selected bottom line";
        // The line between two tabs is the left edge of the right-hand one, at x 525.
        EXPECT_EQ(hex(pixelAt(image, 525, 14)), hex(e.border)) << mode << ": edge between the tabs";
        EXPECT_EQ(hex(pixelAt(image, 800, 14)), hex(e.inactive)) << mode;
        EXPECT_EQ(hex(pixelAt(image, 800, 0)), hex(e.border)) << mode << ": top line";
        EXPECT_EQ(hex(pixelAt(image, 800, 27)), hex(e.border)) << mode << ": bottom line";
        // The last column shows the tab's fill, not the border colour.
        EXPECT_EQ(hex(pixelAt(image, 1049, 14)), hex(e.inactive)) << mode;

        // Captions: 606060 on white and on EFEFEF in light mode; FFFFFF and 7F7F7F in dark mode.
        const auto [selDarkest, selBrightest] = lightnessRange(image, captionBox("File Listing", 0, 525));
        const auto [darkest, brightest] = lightnessRange(image, captionBox("Preferences", 525, 525));
        // Smoothed glyphs need not contain a pixel of the exact text colour, so the extremes are
        // tested against limits. Dark mode looks for the brightest pixel because its text is
        // lighter than the fill, light mode for the darkest. The inactive caption is limited on
        // both sides, which in dark mode tells 7F7F7F from the selected FFFFFF.
        if (e.dark) {
            EXPECT_GE(selBrightest, 0xE8);
            EXPECT_GE(brightest, 0x70);
            EXPECT_LE(brightest, 0x90);
        } else {
            EXPECT_LE(selDarkest, 0x70);
            EXPECT_LE(darkest, 0x70);
            EXPECT_GE(darkest, 0x50);
        }
    }
}

TEST(TabBarRendererSafari, LeftBorderOnlyWithHasLeftBorder)
{
    for (bool border : {false, true}) {
        TabBar bar;
        setUpSafari(bar, 300, {"A", "B"});
        bar.SetHasLeftBorder(border);
        const QImage image = paint(bar);
        // Without the border, x 0 shows the white fill of A, which is selected.
        EXPECT_EQ(hex(pixelAt(image, 0, 14)), hex(border ? 0xD7D9D9 : 0xFFFFFF));
        EXPECT_EQ(hex(pixelAt(image, 150, 14)), hex(0xD7D9D9)); // every other tab has its left edge
    }
}

// A close icon adds 16, but only on an enabled tab. An icon adds its own width and a gap of 5, so
// 16 wide gives 21, and both together give 37.
TEST(TabBarRendererSafari, TabWidthArithmetic)
{
    const QString caption = QStringLiteral("A caption that is long enough to pass the minimum width");
    struct Case
    {
        bool closable, enabled;
        int iconWidth; // 0: no icon
        double extra;  // over the caption's width plus the margin of 20
    };
    const Case cases[] = {
        {false, true, 0, 0}, {true, true, 0, 16}, {true, false, 0, 0}, {false, true, 16, 21}, {true, true, 16, 37},
    };
    // Layout measures with a font of its own, separate from the caption font used in captionBox.
    const double text =
        QFontMetricsF(TabBarRendererSafari::MeasuringFont(*TabBarStyle::Safari())).horizontalAdvance(caption);
    // With a short caption the minimum width of 120 would hide the additions this test is about,
    // so there is no point in going on.
    ASSERT_GT(text, 150);
    double plain = 0;
    for (const Case &c : cases) {
        TabBar bar;
        setUpSafari(bar, 10, {});
        bar.AppendTab(caption, c.iconWidth ? icon(c.iconWidth, 10) : QPixmap(), QVariant(), c.closable, c.enabled);
        paint(bar);
        const QRectF bounds = *bar.Tabs()[0]->Bounds; // alone in a narrow bar, a tab keeps its measured width
        // Zero means not measured yet. The first case must therefore stay the one without extras,
        // as the others are compared with its width.
        if (plain == 0) {
            plain = bounds.width();
            // Half a point of tolerance covers the font measurement; the later cases differ from
            // this one by whole numbers and are compared exactly.
            EXPECT_NEAR(plain, text + 20, 0.5);
        }
        EXPECT_DOUBLE_EQ(bounds.width(), plain + c.extra) << c.closable << c.enabled << c.iconWidth;
    }

    // A short caption gets the minimum of 120, and a close icon does not widen it.
    for (bool closable : {false, true}) {
        TabBar bar;
        setUpSafari(bar, 10, {});
        bar.AppendTab("Tab", QPixmap(), QVariant(), closable, true);
        paint(bar);
        EXPECT_EQ(bar.Tabs()[0]->Bounds->width(), 120);
    }
}

TEST(TabBarRendererSafari, WideTabsOverflowAndScroll)
{
    // Ten tabs of 130: an empty caption, an icon 105 wide, the margin 20 and the gap 5.
    TabBar bar;
    setUpSafari(bar, 600, {});
    for (int i = 0; i < 10; ++i)
        bar.AppendTab(QString(), icon(105, 10), QVariant(), false, true);
    // The scroll limit comes from the drawn strip, so the bar has to be painted before its
    // position can be set.
    paint(bar);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(*bar.Tabs()[i]->Bounds, QRectF(130.0 * i, 0, 130, 28)) << i;
    EXPECT_EQ(bar.Renderer()->BufferWidth(), devicePixels(bar, 1300));
    bar.SetScrollPosX(5000);
    // Ten tabs of 130 make 1300, less the 600 visible: 700.
    EXPECT_EQ(bar.ScrollPosX(), 700);

    // The offset moves the copy, not the layout.
    bar.SetScrollPosX(50);
    const QImage image = paint(bar);
    EXPECT_EQ(bar.ScrollPosX(), 50);
    EXPECT_EQ(bar.Tabs()[1]->Bounds->left(), 130);
    // The edge of the second tab, at 130 in the strip, appears 50 further left, at 80.
    EXPECT_EQ(hex(pixelAt(image, 80, 14)), hex(0xD7D9D9));
    // This is 140 in the strip, inside the second tab and near its top, where the plain fill
    // shows.
    EXPECT_EQ(hex(pixelAt(image, 90, 3)), hex(0xEFEFEF));
}

TEST(TabBarRendererSafari, EmptyStripAndNoSelection)
{
    TabBar bar;
    // The bar is 40 high so that the area below the 28 points of the strip can be checked.
    setUpSafari(bar, 300, {}, 40);
    // A leftover rectangle that the next paint has to clear, as this renderer draws no menu
    // button.
    bar.SetLeftMenuButtonBounds(QRectF(0, 0, 10, 10));
    QImage image = paint(bar);
    EXPECT_EQ(bar.Renderer()->BufferWidth(), devicePixels(bar, 300));
    for (int x = 0; x < 300; x += 15)
        EXPECT_EQ(hex(pixelAt(image, x, 14)), hex(0xEFEFEF)) << x;
    EXPECT_EQ(hex(pixelAt(image, 150, 35)), hex(kUnpainted)); // only the top 28 points are drawn
    EXPECT_FALSE(bar.LeftMenuButtonBounds().has_value());

    // Selected index -1: every tab drawn in list order, none as selected.
    bar.AppendTab("X", QPixmap(), QVariant(), false, true);
    // Removing the only tab leaves the index at -1, and the two tabs appended next do not change
    // that.
    bar.RemoveTabAt(0);
    for (const char *name : {"A", "B"})
        bar.AppendTab(name, QPixmap(), QVariant(), false, true);
    image = paint(bar);
    EXPECT_EQ(bar.SelectedTabIndex(), -1);
    // Two tabs of 150 each, sampled 5 points from their left edges, clear of the edge lines and
    // the centred captions.
    for (double x : {5.0, 155.0}) {
        EXPECT_EQ(hex(pixelAt(image, x, 14)), hex(0xEFEFEF)) << x;
        EXPECT_EQ(hex(pixelAt(image, x, 0)), hex(0xD7D9D9)) << x;
    }
}

TEST(TabBarRendererSafari, StaleSelectedIndexDrawsNoSelectedTab)
{
    // After PopTab of the selected last tab, after RemoveAll and on a new control the selected
    // index names no tab; drawing must not read past the list.
    TabBar popped;
    setUpSafari(popped, 360, {"A", "B", "C"});
    popped.SelectTabAtIndex(2);
    popped.PopTab();
    TabBar emptied;
    setUpSafari(emptied, 360, {"A", "B", "C"});
    emptied.SelectTabAtIndex(2);
    emptied.RemoveAll();
    // The index is still 2 with a single tab in the list, so D must be drawn as inactive.
    emptied.AppendTab("D", QPixmap(), QVariant(), false, true);
    TabBar fresh;
    setUpSafari(fresh, 360, {});

    for (TabBar *bar : {&popped, &emptied, &fresh}) {
        const QImage image = paint(*bar);
        EXPECT_EQ(bar->SelectedTab(), nullptr);
        // Near the right end an inactive tab and the bare strip have the same colour, so the check
        // suits the empty bar too.
        EXPECT_EQ(hex(pixelAt(image, 350, 14)), hex(0xEFEFEF));
        for (const TabBarItemPtr &tab : bar->Tabs()) {
            ASSERT_TRUE(tab->Bounds.has_value());
            // Three points in from the edge is past the border line and well before the caption.
            EXPECT_EQ(hex(pixelAt(image, tab->Bounds->left() + 3, 14)), hex(0xEFEFEF)) << tab->Caption.toStdString();
        }
    }
    // The strip is shared out among the tabs that remain: 360 / 2 = 180.
    EXPECT_EQ(popped.Tabs()[1]->Bounds->left(), 180);
}

TEST(TabBarRendererSafari, HoverOnTheSharedEdgeCountsForBothTabs)
{
    TabBar bar;
    setUpSafari(bar, 360, {"A", "B", "C"});
    // Selects C so that A and B are free to show the hover colour, which a selected tab does not
    // take.
    bar.SelectTabAtIndex(2);
    hover(bar, {120, 14});
    QImage image = paint(bar);
    // The tabs meet at x 120 and the hover test includes both edges, so A and B light up together.
    // A press at the same point goes to the left tab alone.
    EXPECT_EQ(hex(pixelAt(image, 5, 14)), hex(0xDDDFDF));
    EXPECT_EQ(hex(pixelAt(image, 125, 14)), hex(0xDDDFDF));
    EXPECT_EQ(hex(pixelAt(image, 245, 14)), hex(0xFFFFFF)); // selected wins

    leave(bar);
    bar.SetScrollPosX(40);
    image = paint(bar);
    EXPECT_EQ(hex(pixelAt(image, 5, 14)), hex(0xEFEFEF));
    EXPECT_EQ(hex(pixelAt(image, 125, 14)), hex(0xEFEFEF));
}

TEST(TabBarRendererSafari, DisabledTabsIgnoreHoverAndShowNoCloseIcon)
{
    TabBar bar;
    setUpSafari(bar, 240, {});
    // In this style a disabled tab has a red fill, easy to tell from the other states.
    bar.SetStyle(TabBarStyle::Edge());
    bar.AppendTab("A", QPixmap(), QVariant(), true, true);
    bar.AppendTab("B", QPixmap(), QVariant(), true, false);
    hover(bar, {130, 14});
    QImage image = paint(bar);
    EXPECT_EQ(hex(pixelAt(image, 235, 5)), hex(0xFF0000));
    // B starts at 120, and this point is where an enabled, closable tab would show its close icon.
    EXPECT_EQ(hex(pixelAt(image, 133, 14)), hex(0xFF0000));
    EXPECT_FALSE(bar.Tabs()[1]->CloseIconBounds.has_value());

    bar.SelectTabAtIndex(1); // a selected disabled tab takes the selected colours
    image = paint(bar);
    EXPECT_EQ(hex(pixelAt(image, 235, 5)), hex(0xF5F5F5));
}

TEST(TabBarRendererSafari, CloseIconShowsOnlyWhileHovered)
{
    TabBar bar;
    setUpSafari(bar, 240, {});
    bar.SetStyle(TabBarStyle::Edge());
    bar.AppendTab("A", QPixmap(), QVariant(), true, true);
    bar.AppendTab("B", QPixmap(), QVariant(), true, true);

    hover(bar, {200, 14});
    QImage image = paint(bar);
    ASSERT_TRUE(bar.Tabs()[1]->CloseIconBounds.has_value());
    // The icon sits 10 points in from B's left edge at 120 and is centred in height: (28 - 6) / 2
    // = 11.
    EXPECT_EQ(*bar.Tabs()[1]->CloseIconBounds, QRectF(130, 11, 6, 6));
    EXPECT_FALSE(bar.Tabs()[0]->CloseIconBounds.has_value());
    EXPECT_EQ(hex(pixelAt(image, 133, 14)), hex(0x2C2C2C)); // TabCloseColor

    // The corner is 130 + 6 and 11 + 6. The icon's hover colour depends on the bounds, which the
    // paint above has already set.
    hover(bar, {136, 17}); // the square's corner counts as inside
    image = paint(bar);
    EXPECT_EQ(hex(pixelAt(image, 133, 14)), hex(0xAAA8AB)); // HoverTabCloseColor

    leave(bar);
    image = paint(bar);
    EXPECT_EQ(hex(pixelAt(image, 133, 14)), hex(0xC2C1C2));
    // Having bounds therefore does not mean that the icon is visible; a hit also needs a current
    // hover position.
    EXPECT_EQ(*bar.Tabs()[1]->CloseIconBounds, QRectF(130, 11, 6, 6)); // kept from the last drawing
}

TEST(TabBarRendererSafari, LinesAfterACloseIconAreTwoPointsWide)
{
    TabBar bar;
    setUpSafari(bar, 240, {});
    bar.AppendTab("A", QPixmap(), QVariant(), true, true);
    bar.AppendTab("B", QPixmap(), QVariant(), false, true);
    bar.SelectTabAtIndex(1); // drawn last, after A's close icon
    hover(bar, {60, 14});
    // Row 26 belongs to B's bottom line only when the line is two points thick, as it is after A's
    // hovered close icon has been drawn.
    EXPECT_EQ(hex(pixelAt(paint(bar), 180, 26)), hex(0xD7D9D9));
    leave(bar);
    // With no close icon drawn the line is one point thick, so row 26 shows the white fill of the
    // selected tab.
    EXPECT_EQ(hex(pixelAt(paint(bar), 180, 26)), hex(0xFFFFFF));
}

TEST(TabBarRendererSafari, DraggedTabFollowsThePointer)
{
    TabBar bar;
    ManualClock clock;
    clock.attach(bar);
    setUpSafari(bar, 600, {"A", "B", "C", "D", "E"});
    // Green appears nowhere else here, so it marks any part of the strip that no tab covers.
    bar.Style()->BackgroundColor = ColorGroup{QColor(0x00FF00), QColor(0x00FF00)};
    // Gives the tabs their bounds, without which the press below would hit no tab.
    paint(bar);

    press(bar, {139, 14});
    clock.now = 11;
    // The grip is fixed at the first accepted step and not at the press: 150 - 120 = 30, where the
    // press at 139 would give 19. The step counts because it is 11 points and 11 ticks away, both
    // more than 10.
    dragTo(bar, {150, 14}); // first step: 30 right of B's left edge
    clock.now = 22;
    dragTo(bar, {250, 14}); // over C: B and C change places
    EXPECT_EQ(bar.DraggingTabLeftEdgeXOffset(), 30);
    EXPECT_EQ(bar.MouseDragX(), 250);
    EXPECT_EQ(captions(bar), (QStringList{"A", "C", "B", "D", "E"}));

    const QImage image = paint(bar);
    // The dragged tab is placed at the pointer less the grip, 250 - 30 = 220, while the others
    // keep their regular places.
    EXPECT_EQ(*bar.Tabs()[2]->Bounds, QRectF(220, 0, 120, 28));
    EXPECT_EQ(*bar.Tabs()[1]->Bounds, QRectF(120, 0, 120, 28));
    EXPECT_EQ(*bar.Tabs()[3]->Bounds, QRectF(360, 0, 120, 28));
    // B's slot runs from 240 to 360 but B is drawn from 220 to 340, which leaves the last 20
    // points uncovered.
    EXPECT_EQ(hex(pixelAt(image, 350, 5)), hex(0x00FF00)); // the slot left behind
    // Here B overlaps C, which ends at 240; white shows that the dragged tab is drawn on top.
    EXPECT_EQ(hex(pixelAt(image, 225, 5)), hex(0xFFFFFF));
}

TEST(TabBarRendererSafari, MenuButtonsAreNeverDrawn)
{
    TabBar bar;
    setUpSafari(bar, 400, {"A"});
    bar.SetHasLeftMenuButton(true);
    bar.SetHasRightMenuButton(true);
    bar.SetLeftMenuButtonBounds(QRectF(0, 0, 20, 28));
    bar.SetRightMenuButtonBounds(QRectF(380, 0, 20, 28));
    // The flags reserve no width, because the renderer reports that it supports neither button.
    EXPECT_EQ(bar.AvailableTabSpace(), 400);
    paint(bar);
    // Painting clears the rectangles set above, so they cannot catch presses meant for the tab
    // below them.
    EXPECT_FALSE(bar.LeftMenuButtonBounds().has_value());
    EXPECT_FALSE(bar.RightMenuButtonBounds().has_value());
    EXPECT_EQ(*bar.Tabs()[0]->Bounds, QRectF(0, 0, 400, 28));
}

TEST(TabBarRendererSafari, WithoutRendererNothingIsDrawn)
{
    TabBar bar;
    bar.resize(100, 28);
    bar.AppendTab("A", QPixmap(), QVariant(), false, true);
    const QImage image = paint(bar);
    // Without a renderer, painting leaves the image at its starting colour and gives the tab no
    // bounds.
    EXPECT_EQ(hex(pixelAt(image, 50, 14)), hex(kUnpainted));
    EXPECT_FALSE(bar.Tabs()[0]->Bounds.has_value());
}

TEST(TabBarRendererSafari, PaletteChangeRepaintsInTheNewAppearance)
{
    TabBar bar;
    setUpSafari(bar, 300, {"A"});
    // Replaces the renderer from setUpSafari with one that counts its renders.
    auto renderer = std::make_shared<CountingSafari>(&bar);
    bar.SetRenderer(renderer);
    // A palette of its own does not follow the application's, so Qt would not repaint the bar;
    // its colours still follow the application's appearance.
    bar.setPalette(QPalette(QColor(0x808080)));
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QApplication::processEvents();
    QApplication::processEvents(); // the first paint asks for one more (it resets the scroll)
    const int before = renderer->renders;
    ASSERT_GT(before, 0);
    QApplication::processEvents();
    // Proves that the bar is idle, so a higher count later on can be put down to the change of
    // appearance.
    ASSERT_EQ(renderer->renders, before); // nothing else pending
    {
        // The block limits the dark appearance; when it ends, the light one is back for the last
        // check.
        ScopedAppearance dark(true);
        QApplication::processEvents();
        EXPECT_GT(renderer->renders, before);
        EXPECT_EQ(hex(pixelAt(paint(bar), 200, 14)), hex(0x1D1D1D));
    }
    EXPECT_EQ(hex(pixelAt(paint(bar), 200, 14)), hex(0xFFFFFF));
}
