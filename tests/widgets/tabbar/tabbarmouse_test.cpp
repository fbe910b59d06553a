// Mouse sequences through synthetic Qt events: selection, drags, edge scrolling, close icons,
// menu buttons, contextual clicks, hover and the wheel.
#include "tabbarsupport.h"

#include <QApplication>

using namespace sorrelin;
using namespace sorrelin::test;

namespace {

// Three tabs A, B, C of 120 each in a bar 360 wide, drawn once so they have their bounds.
struct ThreeTabs
{
    TabBar bar;
    ManualClock clock;
    EventLog log;

    explicit ThreeTabs(bool closable = false, int height = 28)
    {
        clock.attach(bar);
        setUpSafari(bar, 360, {}, height);
        for (const char *name : {"A", "B", "C"})
            bar.AppendTab(name, QPixmap(), QVariant(), closable, true);
        paint(bar);
        log.attach(bar);
    }
};

// Ten tabs of 130 (an icon 105 wide, no caption) in a bar 600 wide: the strip overflows by 700.
struct TenTabs
{
    TabBar bar;
    ManualClock clock;

    TenTabs()
    {
        clock.attach(bar);
        setUpSafari(bar, 600, {});
        QPixmap icon(105, 10);
        icon.fill(Qt::gray);
        for (int i = 0; i < 10; ++i)
            bar.AppendTab(QString(), icon, QVariant(), false, true);
        paint(bar);
    }

    // One accepted drag step at x, 11 ticks after the last.
    void stepTo(int x)
    {
        clock.now += 11;
        dragTo(bar, {x, 14});
    }
};

} // namespace

TEST(TabBarMouse, PressSelectsOnlyAnEnabledTab)
{
    struct Case
    {
        const char *what;
        QPoint at;
        Qt::MouseButton button;
        QStringList events;
        qint64 selected;
    };
    const Case cases[] = {
        {"enabled tab", {180, 14}, Qt::LeftButton, {"DidSelectTab B 1"}, 1},
        {"the selected tab again", {60, 14}, Qt::LeftButton, {"DidSelectTab A 0"}, 0},
        {"the shared edge belongs to the left tab", {120, 14}, Qt::LeftButton, {"DidSelectTab A 0"}, 0},
        {"disabled tab", {300, 14}, Qt::LeftButton, {}, 0},
        {"below every tab", {180, 35}, Qt::LeftButton, {}, 0},
        {"contextual press", {180, 14}, Qt::RightButton, {}, 0},
        {"middle button", {180, 14}, Qt::MiddleButton, {}, 0},
        {"back button", {180, 14}, Qt::BackButton, {}, 0},
        {"forward button", {180, 14}, Qt::ForwardButton, {}, 0},
    };
    for (const Case &c : cases) {
        ThreeTabs t(false, 40);
        t.bar.Tabs()[2]->Enabled = false;
        press(t.bar, c.at, c.button);
        EXPECT_EQ(t.log.take(), c.events) << c.what;
        EXPECT_EQ(t.bar.SelectedTabIndex(), c.selected) << c.what;
    }
}

TEST(TabBarMouse, ClickRaisesDidSelectTabOnly)
{
    ThreeTabs t;
    press(t.bar, {200, 14});
    release(t.bar, {200, 14});
    EXPECT_EQ(t.log.take(), QStringList{"DidSelectTab B 1"});
    EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"}));
}

TEST(TabBarMouse, DragPastTenPointsAfterTenTicksExchangesTabs)
{
    ThreeTabs t;
    press(t.bar, {180, 14});
    t.clock.now = 10;
    dragTo(t.bar, {300, 14}); // within 10 ticks: ignored
    t.clock.now = 11;
    dragTo(t.bar, {185, 14}); // passes the tick test, within 10 points: only restarts the count
    t.clock.now = 21;
    dragTo(t.bar, {300, 14}); // 10 ticks after the restart: ignored
    EXPECT_FALSE(t.bar.IsDraggingTab());
    EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"}));

    t.clock.now = 22;
    dragTo(t.bar, {300, 14});
    EXPECT_TRUE(t.bar.IsDraggingTab());
    EXPECT_EQ(captions(t.bar), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(t.bar.SelectedTabIndex(), 2);
    EXPECT_EQ(t.bar.DraggingTabLeftEdgeXOffset(), 180);
    EXPECT_EQ(t.bar.MouseDragX(), 300);
    EXPECT_EQ(t.bar.ScrollPosX(), 0); // x 300 is outside the edge zone of a bar 360 wide

    release(t.bar, {300, 14});
    EXPECT_FALSE(t.bar.IsDraggingTab());
    EXPECT_EQ(t.bar.MouseDragX(), 0);
    EXPECT_EQ(t.log.take(), (QStringList{"DidSelectTab B 1", "DidStartDragging B 2", "DidFinishDragging B 2"}));
}

TEST(TabBarMouse, DragIsOffOrBlockedByAFixedFirstTab)
{
    {
        ThreeTabs t;
        t.bar.SetAllowDragReordering(false);
        press(t.bar, {180, 14});
        t.clock.now = 20;
        dragTo(t.bar, {300, 14});
        release(t.bar, {300, 14}); // handled as a click
        EXPECT_EQ(t.log.take(), QStringList{"DidSelectTab B 1"});
        EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"}));
    }
    {
        ThreeTabs t;
        t.bar.SetFirstTabIsFixed(true);
        press(t.bar, {60, 14});
        t.clock.now = 20;
        dragTo(t.bar, {200, 14});
        EXPECT_FALSE(t.bar.IsDraggingTab());
        release(t.bar, {200, 14});

        press(t.bar, {180, 14});
        t.clock.now = 40;
        dragTo(t.bar, {60, 14});
        EXPECT_TRUE(t.bar.IsDraggingTab());
        release(t.bar, {60, 14});
        EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"}));
        EXPECT_EQ(t.log.take(), (QStringList{"DidSelectTab A 0", "DidSelectTab B 1", "DidStartDragging B 1",
                                             "DidFinishDragging B 1"}));
    }
}

TEST(TabBarMouse, PressBesideTheTabsNeverDrags)
{
    ThreeTabs t(false, 40);
    press(t.bar, {180, 35});
    t.clock.now = 20;
    dragTo(t.bar, {300, 14});
    EXPECT_FALSE(t.bar.IsDraggingTab());
    release(t.bar, {300, 14});
    EXPECT_TRUE(t.log.take().isEmpty());
}

TEST(TabBarMouse, DragWithAStaleSelectionDoesNotStart)
{
    // D selected and popped: the selected index names no tab; pressing disabled B selects nothing.
    ThreeTabs t;
    t.bar.AppendTab("D", QPixmap(), QVariant(), false, true);
    t.bar.SelectTabAtIndex(3);
    t.bar.PopTab();
    t.bar.Tabs()[1]->Enabled = false;
    paint(t.bar);
    t.log.take();

    press(t.bar, {180, 14});
    t.clock.now = 20;
    dragTo(t.bar, {300, 14});
    EXPECT_FALSE(t.bar.IsDraggingTab());
    release(t.bar, {300, 14});
    EXPECT_TRUE(t.log.take().isEmpty());
    EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(t.bar.SelectedTabIndex(), 3);
}

TEST(TabBarMouse, DragInTheEdgeZonesScrollsByForty)
{
    TenTabs t;
    press(t.bar, {300, 14}); // far from both edge zones, so every step below is far enough
    const std::pair<int, qint64> steps[] = {
        {561, 40}, {561, 80}, {560, 80}, {40, 80}, {39, 40}, {39, 0}, {39, 0},
    };
    for (const auto &[x, expected] : steps) {
        t.stepTo(x);
        EXPECT_EQ(t.bar.ScrollPosX(), expected) << x;
    }
    t.bar.SetScrollPosX(690);
    t.stepTo(561);
    EXPECT_EQ(t.bar.ScrollPosX(), 700); // not beyond the limit
    release(t.bar, {561, 14});
}

TEST(TabBarMouse, CloseIconClickSelectsThenRemoves)
{
    ThreeTabs t(true);
    hover(t.bar, {200, 14});
    paint(t.bar); // draws B's close icon at 130, 11
    hover(t.bar, {133, 14});
    press(t.bar, {133, 14});
    release(t.bar, {133, 14});
    EXPECT_EQ(t.log.take(),
              (QStringList{"MouseMove 200 14", "MouseMove 133 14", "DidSelectTab B 1", "DidRemoveTab B"}));
    EXPECT_EQ(captions(t.bar), (QStringList{"A", "C"}));
    EXPECT_EQ(t.bar.SelectedTabIndex(), 0);
}

TEST(TabBarMouse, CloseIconIsJudgedAtTheLastHoverPosition)
{
    ThreeTabs t(true);
    hover(t.bar, {133, 14});
    paint(t.bar);
    leave(t.bar); // no hover position: no close icon can be hit
    EXPECT_EQ(t.bar.MouseMoveX(), -1);
    EXPECT_EQ(t.bar.MouseMoveY(), -1);
    press(t.bar, {133, 14});
    release(t.bar, {133, 14});
    EXPECT_EQ(t.bar.TabCount(), 3);
    EXPECT_EQ(t.log.take(), (QStringList{"MouseMove 133 14", "MouseExit", "DidSelectTab B 1"}));
}

TEST(TabBarMouse, ContextualClicks)
{
    {
        // On a tab, even on its close icon: the event with the release position, no closing.
        ThreeTabs t(true);
        hover(t.bar, {133, 14});
        paint(t.bar);
        t.log.take();
        press(t.bar, {133, 14}, Qt::RightButton);
        release(t.bar, {134, 15}, Qt::RightButton);
        EXPECT_EQ(t.log.take(), QStringList{"DidContextualClickTab B 134 15"});
        EXPECT_EQ(t.bar.TabCount(), 3);
        EXPECT_EQ(t.bar.SelectedTabIndex(), 0);
    }
    {
        // Away from tabs and menu buttons it goes on as a click, which does nothing there.
        ThreeTabs t(false, 40);
        press(t.bar, {180, 35}, Qt::RightButton);
        release(t.bar, {180, 35}, Qt::RightButton);
        EXPECT_TRUE(t.log.take().isEmpty());
    }
    {
        // Hovering a tab but pressing beside it: there is no pressed tab to pass, so nothing.
        ThreeTabs t(false, 40);
        hover(t.bar, {180, 14});
        t.log.take();
        press(t.bar, {180, 35}, Qt::RightButton);
        release(t.bar, {180, 35}, Qt::RightButton);
        EXPECT_TRUE(t.log.take().isEmpty());
    }
    {
        // Dragging with the secondary button moves no tab; its release is still the contextual click.
        ThreeTabs t;
        press(t.bar, {180, 14}, Qt::RightButton);
        t.clock.now = 11;
        dragTo(t.bar, {200, 14}, Qt::RightButton);
        EXPECT_FALSE(t.bar.IsDraggingTab());
        release(t.bar, {200, 14}, Qt::RightButton);
        EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"}));
        EXPECT_TRUE(t.log.take().isEmpty()); // no tab was hovered
    }
}

TEST(TabBarMouse, OtherButtonsNeitherDragNorClick)
{
    for (const Qt::MouseButton button : {Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
        ThreeTabs t(true);
        hover(t.bar, {133, 14});
        paint(t.bar); // B's close icon under the pointer
        t.log.take();
        press(t.bar, {133, 14}, button);
        t.clock.now = 20;
        dragTo(t.bar, {300, 14}, button);
        release(t.bar, {300, 14}, button);
        EXPECT_FALSE(t.bar.IsDraggingTab()) << button;
        EXPECT_EQ(captions(t.bar), (QStringList{"A", "B", "C"})) << button;
        EXPECT_EQ(t.bar.SelectedTabIndex(), 0) << button;
        EXPECT_EQ(t.log.take(), QStringList{"MouseMove 300 14"}) << button; // a move, not a drag

        // The primary button works as before afterwards.
        press(t.bar, {200, 14});
        release(t.bar, {200, 14});
        EXPECT_EQ(t.log.take(), QStringList{"DidSelectTab B 1"}) << button;
    }
}

TEST(TabBarMouse, MenuButtonsOfARendererThatDrawsThem)
{
    TabBar bar;
    auto renderer = std::make_shared<FakeRenderer>();
    renderer->supportsLeft = renderer->supportsRight = true;
    bar.resize(300, 28);
    bar.SetRenderer(renderer);
    bar.AppendTab("A", QPixmap(), QVariant(), false, true);
    bar.Tabs()[0]->Bounds = QRectF(0, 0, 300, 28); // under both buttons
    bar.SetHasLeftMenuButton(true);
    bar.SetHasRightMenuButton(true);
    bar.SetLeftMenuButtonBounds(QRectF(0, 0, 30, 28));
    bar.SetRightMenuButtonBounds(QRectF(270, 0, 30, 28));
    EventLog log;
    log.attach(bar);

    press(bar, {10, 14});
    release(bar, {10, 14});
    press(bar, {280, 14});
    release(bar, {280, 14});
    press(bar, {10, 14}, Qt::RightButton);
    release(bar, {11, 12}, Qt::RightButton);
    press(bar, {290, 14}, Qt::RightButton);
    release(bar, {290, 14}, Qt::RightButton);
    EXPECT_EQ(log.take(), (QStringList{"PressedLeftMenuButton", "PressedRightMenuButton",
                                       "DidContextualClickLeftMenuButton 11 12", "PressedLeftMenuButton",
                                       "DidContextualClickRightMenuButton 290 14", "PressedRightMenuButton"}));

    // Without a button flag the same press selects the tab under it.
    bar.SetHasLeftMenuButton(false);
    press(bar, {10, 14});
    release(bar, {10, 14});
    EXPECT_EQ(log.take(), QStringList{"DidSelectTab A 0"});
}

TEST(TabBarMouse, FailuresStayInsideTheEventHandlers)
{
    ThreeTabs t;
    t.bar.Events.DidSelectTab = [](const TabBarItemPtr &, qint64) { throw std::runtime_error("handler failed"); };
    press(t.bar, {180, 14});
    EXPECT_EQ(t.bar.SelectedTabIndex(), 1); // the state change before the event remains
    release(t.bar, {180, 14});

    // A menu button flag without a renderer fails the hit test; the press is dropped.
    t.bar.SetRenderer(nullptr);
    t.bar.SetHasLeftMenuButton(true);
    t.bar.Events.DidSelectTab = nullptr;
    press(t.bar, {60, 14});
    release(t.bar, {60, 14});
    hover(t.bar, {60, 14});
    EXPECT_EQ(t.bar.SelectedTabIndex(), 1);
}

TEST(TabBarMouse, WheelScrollsHorizontallyOnly)
{
    QApplication::setWheelScrollLines(3);
    TenTabs t;
    EventLog log;
    log.attach(t.bar);

    EXPECT_FALSE(wheel(t.bar, {5, 6}, {-120, 0})); // one notch right: 3 lines, 15 points
    EXPECT_EQ(t.bar.ScrollPosX(), 15);
    EXPECT_FALSE(wheel(t.bar, {5, 6}, {0, -120}));
    EXPECT_EQ(t.bar.ScrollPosX(), 15);
    EXPECT_FALSE(wheel(t.bar, {5, 6}, {120, 0}));
    EXPECT_EQ(t.bar.ScrollPosX(), 0);
    EXPECT_FALSE(wheel(t.bar, {5, 6}, {-60, 0})); // half a notch: 1 line, the rest kept
    EXPECT_FALSE(wheel(t.bar, {5, 6}, {-60, 0}));
    EXPECT_EQ(t.bar.ScrollPosX(), 15);
    t.bar.SetScrollPosX(695);
    wheel(t.bar, {5, 6}, {-120, 0});
    EXPECT_EQ(t.bar.ScrollPosX(), 700);
    EXPECT_EQ(log.take(), (QStringList{"MouseWheel 5 6 15 0", "MouseWheel 5 6 0 3", "MouseWheel 5 6 -15 0",
                                       "MouseWheel 5 6 5 0", "MouseWheel 5 6 10 0", "MouseWheel 5 6 15 0"}));
}

TEST(TabBarMouse, WidthOrPositionChangeResetsTheScrollAtTheNextPaint)
{
    TenTabs t;
    t.bar.SetScrollPosX(300);
    t.bar.resize(600, 50);
    paint(t.bar);
    EXPECT_EQ(t.bar.ScrollPosX(), 300);
    t.bar.resize(500, 50);
    paint(t.bar);
    EXPECT_EQ(t.bar.ScrollPosX(), 0);

    QWidget window;
    window.resize(800, 100);
    t.bar.setParent(&window);
    t.bar.move(0, 0);
    paint(t.bar);
    t.bar.SetScrollPosX(300);
    t.bar.move(10, 0);
    paint(t.bar);
    EXPECT_EQ(t.bar.ScrollPosX(), 0);
    t.bar.setParent(nullptr);
}
