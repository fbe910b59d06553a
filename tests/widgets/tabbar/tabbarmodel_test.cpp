// The tab list, the selection rules, the index failures and the events they raise.
#include "tabbarsupport.h"

#include "widgets/tabbar/tabbarexceptions.h"
#include "widgets/tabbar/tabmaths.h"

#include <cmath>
#include <limits>

using namespace sorrelin;
using namespace sorrelin::test;

namespace {

// Tests the tab list through TabBar's own calls, with no mouse input. A test usually fills a bar
// first and attaches an EventLog afterwards, so that the log holds just the events of the step
// under test; take() hands them over and empties the log. The failure tests also check what state
// a throwing call leaves behind. The later tests turn to style, free width and scrolling, where a
// FakeRenderer supplies the numbers. The tabs this helper appends are enabled and not closable.
void addTabs(TabBar &bar, const QStringList &names)
{
    for (const QString &name : names)
        bar.AppendTab(name, QPixmap(), QVariant(), false, true);
}

} // namespace

// The selected index of a new bar is 0 although there is no tab, so SelectedTab is null. The first
// tab appended lands on that index and is selected without a DidSelectTab event.
TEST(TabBarModel, NewControlAndFirstTab)
{
    TabBar bar;
    EventLog log;
    log.attach(bar);
    EXPECT_EQ(bar.TabCount(), 0);
    EXPECT_EQ(bar.SelectedTabIndex(), 0);
    EXPECT_EQ(bar.SelectedTab(), nullptr);
    EXPECT_EQ(bar.ScrollPosX(), 0);
    EXPECT_EQ(bar.Renderer(), nullptr);
    ASSERT_NE(bar.Style(), nullptr);
    EXPECT_EQ(bar.Style()->Name, QString());
    EXPECT_TRUE(bar.AllowDragReordering());
    EXPECT_FALSE(bar.FirstTabIsFixed());
    EXPECT_EQ(bar.MouseMoveX(), -1);
    EXPECT_EQ(bar.MouseMoveY(), -1);

    // Closable and enabled are the reverse of what addTabs passes, so a mix-up of the two flags
    // would show.
    bar.AppendTab("A", QPixmap(), QVariant(7), true, false);
    const TabBarItemPtr tab = bar.SelectedTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->Caption, "A");
    EXPECT_EQ(tab->Tag, QVariant(7));
    EXPECT_TRUE(tab->Closable);
    EXPECT_FALSE(tab->Enabled);
    EXPECT_EQ(tab->Owner(), &bar);
    // Both rectangles stay empty until a renderer has drawn the tab.
    EXPECT_FALSE(tab->Bounds.has_value());
    EXPECT_FALSE(tab->CloseIconBounds.has_value());
    EXPECT_EQ(log.take(), QStringList{"DidAddTab A 0"});
}

TEST(TabBarModel, AddTabAtValidAndInvalidIndexes)
{
    TabBar bar;
    addTabs(bar, {"A", "B", "C"});
    EventLog log;
    log.attach(bar);

    // An index equal to the tab count is valid and appends: 3 with three tabs.
    bar.AddTabAt(3, "D", QPixmap(), QVariant(), false, true);
    EXPECT_EQ(captions(bar), (QStringList{"A", "B", "C", "D"}));
    EXPECT_EQ(log.take(), QStringList{"DidAddTab D 3"});

    // With four tabs now in the bar, 5 is the first index past the append position.
    for (qint64 index : {qint64(5), qint64(-1)}) {
        expectFailure<OutOfBoundsException>([&] { bar.AddTabAt(index, "X", QPixmap(), QVariant(), false, true); },
                                            QStringLiteral("Cannot add a tab at index `%1`.").arg(index));
    }
    EXPECT_EQ(bar.TabCount(), 4);
    EXPECT_TRUE(log.take().isEmpty());
}

TEST(TabBarModel, AddingKeepsTheSelectedIndexNotTheTab)
{
    TabBar bar;
    addTabs(bar, {"A", "B", "C"});
    bar.SelectTabAtIndex(1);
    EventLog log;
    log.attach(bar);
    // Z pushes A to index 1 and B to index 2. The selected index stays 1, so the selection passes
    // from B to A without a DidSelectTab.
    bar.AddTabAt(0, "Z", QPixmap(), QVariant(), false, true);
    EXPECT_EQ(bar.SelectedTabIndex(), 1);
    EXPECT_EQ(bar.SelectedTab()->Caption, "A");
    EXPECT_EQ(log.take(), QStringList{"DidAddTab Z 0"});
}

// In these cases the index drops by one whichever side the removed tab was on, and stops at 0.
// With B selected, removing C gives 0 and so selects A; with C selected, removing A gives 1, which
// is still C.
TEST(TabBarModel, SelectionAfterRemoveTabAt)
{
    struct Case
    {
        qint64 selected;
        qint64 removed;
        qint64 expected;
    };
    const Case cases[] = {
        {1, 2, 0}, // one to the right of the selected tab still lowers it
        {0, 0, 0}, {3, 3, 2}, {2, 0, 1}, {1, 3, 0},
    };
    for (const Case &c : cases) {
        TabBar bar;
        addTabs(bar, {"A", "B", "C", "D"});
        bar.SelectTabAtIndex(c.selected);
        EventLog log;
        log.attach(bar);
        // Read before the removal, since afterwards the index names another tab or none.
        const QString removed = bar.Tabs().at(c.removed)->Caption;
        bar.RemoveTabAt(c.removed);
        EXPECT_EQ(bar.SelectedTabIndex(), c.expected) << c.selected << " " << c.removed;
        // The selection may move, yet the removal is the sole event.
        EXPECT_EQ(log.take(), QStringList{"DidRemoveTab " + removed});
    }
}

// Removing the last remaining tab sets the index to -1, unlike the 0 of a new bar. Appending does
// not repair it: B and C arrive and nothing is selected until SelectTabAtIndex is called.
TEST(TabBarModel, RemovingTheOnlyTabLeavesNoSelectionUntilSelected)
{
    TabBar bar;
    addTabs(bar, {"A"});
    bar.RemoveTabAt(0);
    EXPECT_EQ(bar.SelectedTabIndex(), -1);
    addTabs(bar, {"B", "C"});
    EXPECT_EQ(bar.SelectedTabIndex(), -1);
    EXPECT_EQ(bar.SelectedTab(), nullptr);
    bar.SelectTabAtIndex(1);
    EXPECT_EQ(bar.SelectedTab()->Caption, "C");
}

TEST(TabBarModel, IndexFailuresNameTheIndex)
{
    TabBar bar;
    expectFailure<OutOfBoundsException>([&] { bar.RemoveTabAt(0); },
                                        "Cannot remove tab at index `0` as it is invalid.");
    addTabs(bar, {"A", "B", "C"});
    EventLog log;
    log.attach(bar);
    expectFailure<OutOfBoundsException>([&] { bar.RemoveTabAt(3); },
                                        "Cannot remove tab at index `3` as it is invalid.");
    expectFailure<OutOfBoundsException>([&] { bar.RemoveTabAt(-1); },
                                        "Cannot remove tab at index `-1` as it is invalid.");
    // A usable item, so that the index alone can be the cause of the failure; the null item below
    // is paired with the valid index 0 for the same reason.
    auto item = std::make_shared<TabBarItem>(&bar, "X", QPixmap(), QVariant(), false, true);
    expectFailure<OutOfBoundsException>([&] { bar.ReplaceTabAt(3, item); },
                                        "Cannot replace the tab at index `3` as the index is invalid.");
    expectFailure<InvalidArgumentException>([&] { bar.ReplaceTabAt(0, nullptr); },
                                            "Cannot replace a tab with a Nil tab bar item.");
    for (qint64 index : {qint64(-1), qint64(3)}) {
        expectFailure<OutOfBoundsException>(
            [&] { bar.SelectTabAtIndex(index); },
            QStringLiteral("Cannot select the tab at index `%1` as that index is invalid.").arg(index));
    }
    // The rejected calls changed neither the list nor the selection and raised no event.
    EXPECT_EQ(captions(bar), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(bar.SelectedTabIndex(), 0);
    EXPECT_TRUE(log.take().isEmpty());
}

// Adding and removing change the list first and raise the event second. An OutOfBoundsException
// from the handler is replaced by one with the operation's own message, so a caller that catches
// it cannot conclude that nothing was changed.
TEST(TabBarModel, OutOfBoundsFromAHandlerBecomesTheOperationsOwn)
{
    TabBar bar;
    bar.Events.DidAddTab = [](const TabBarItemPtr &, qint64) { throw OutOfBoundsException("inner"); };
    expectFailure<OutOfBoundsException>([&] { bar.AppendTab("A", QPixmap(), QVariant(), false, true); },
                                        "Cannot add a tab at index `0`.");
    EXPECT_EQ(bar.TabCount(), 1); // the change before the event remains

    // Exceptions of another type pass through as they are, and again the tab stays in the list.
    bar.Events.DidAddTab = [](const TabBarItemPtr &, qint64) { throw std::runtime_error("other"); };
    EXPECT_THROW(bar.AppendTab("B", QPixmap(), QVariant(), false, true), std::runtime_error);
    EXPECT_EQ(bar.TabCount(), 2);

    // The bar holds A and B here; B is already gone when the handler throws.
    bar.Events.DidRemoveTab = [](const TabBarItemPtr &) { throw OutOfBoundsException("inner"); };
    expectFailure<OutOfBoundsException>([&] { bar.RemoveTabAt(1); },
                                        "Cannot remove tab at index `1` as it is invalid.");
    EXPECT_EQ(bar.TabCount(), 1);

    // SelectTabAtIndex lets its handler's failure through unchanged.
    bar.Events.DidSelectTab = [](const TabBarItemPtr &, qint64) { throw OutOfBoundsException("inner"); };
    expectFailure<OutOfBoundsException>([&] { bar.SelectTabAtIndex(0); }, "inner");
}

TEST(TabBarModel, ReplaceTabAtSelectsWithoutDidSelectTab)
{
    TabBar bar, other;
    addTabs(bar, {"A", "B", "C"});
    EventLog log;
    log.attach(bar);
    // The item belongs to another bar on purpose: replacing neither rejects it nor changes its
    // owner.
    auto item = std::make_shared<TabBarItem>(&other, "X", QPixmap(), QVariant(), false, true);
    bar.ReplaceTabAt(1, item);
    EXPECT_EQ(bar.SelectedTabIndex(), 1);
    EXPECT_EQ(bar.SelectedTab(), item);
    EXPECT_EQ(item->Owner(), &other); // stored unchanged
    // A replacement is reported as an added tab. There is no DidRemoveTab for B and no
    // DidSelectTab, although the selection moved from 0 to 1.
    EXPECT_EQ(log.take(), QStringList{"DidAddTab X 1"});
}

TEST(TabBarModel, SelectTabAtIndexRaisesEvenWhenAlreadySelected)
{
    TabBar bar;
    addTabs(bar, {"A", "B"});
    bar.Tabs()[1]->Enabled = false;
    EventLog log;
    log.attach(bar);
    // Index 0 has been selected since the first append, and the event is raised all the same.
    bar.SelectTabAtIndex(0);
    bar.SelectTabAtIndex(1); // code may select a disabled tab
    EXPECT_EQ(log.take(), (QStringList{"DidSelectTab A 0", "DidSelectTab B 1"}));
}

TEST(TabBarModel, PopTabAndRemoveAllKeepTheSelectedIndex)
{
    TabBar bar;
    EventLog log;
    log.attach(bar);
    // Popping an empty bar returns null and raises nothing.
    EXPECT_EQ(bar.PopTab(), nullptr);
    EXPECT_TRUE(log.take().isEmpty());

    addTabs(bar, {"A", "B", "C"});
    bar.SelectTabAtIndex(2);
    // The log was attached before the tabs were added, so the set-up events have to be discarded.
    log.take();
    const TabBarItemPtr popped = bar.PopTab();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->Caption, "C");
    // Index 2 is kept while two tabs remain, so it names no tab and SelectedTab returns null.
    EXPECT_EQ(bar.SelectedTabIndex(), 2);
    EXPECT_EQ(bar.SelectedTab(), nullptr);
    EXPECT_EQ(log.take(), QStringList{"DidRemoveTab C"});

    // Brings the list back to A, B, C for RemoveAll.
    addTabs(bar, {"C"});
    bar.SelectTabAtIndex(1);
    log.take();
    bar.RemoveAll();
    // RemoveAll works from the end of the list to its start.
    EXPECT_EQ(log.take(), (QStringList{"DidRemoveTab C", "DidRemoveTab B", "DidRemoveTab A"}));
    EXPECT_EQ(bar.TabCount(), 0);
    // The index outlives the tabs it referred to, so it has to be checked against the list before
    // use.
    EXPECT_EQ(bar.SelectedTabIndex(), 1);
}

// Paging wraps at both ends: left from 0 of three tabs gives 2, right from 2 gives 0. A single tab
// pages to itself, and an index of -1 stays -1.
TEST(TabBarModel, PageLeftAndPageRight)
{
    struct Case
    {
        int tabs;
        qint64 selected; // -1: no selection
        bool right;
        qint64 expected;
    };
    const Case cases[] = {
        {3, 0, false, 2}, {3, 2, true, 0},  {3, 1, false, 0},  {3, 1, true, 2},
        {1, 0, true, 0},  {1, 0, false, 0}, {3, -1, true, -1}, {3, -1, false, -1},
    };
    for (const Case &c : cases) {
        TabBar bar;
        // Removing the only tab is how this test gets a bar with index -1; the tabs added next
        // leave it there.
        if (c.selected == -1) {
            addTabs(bar, {"gone"});
            bar.RemoveTabAt(0);
        }
        addTabs(bar, QStringList{"A", "B", "C"}.mid(0, c.tabs));
        for (const TabBarItemPtr &tab : bar.Tabs())
            tab->Enabled = false; // not consulted
        if (c.selected >= 0)
            bar.SelectTabAtIndex(c.selected);
        EventLog log;
        log.attach(bar);
        c.right ? bar.PageRight() : bar.PageLeft();
        EXPECT_EQ(bar.SelectedTabIndex(), c.expected) << c.tabs << " " << c.selected << " " << c.right;
        // Paging changes the selection silently, unlike SelectTabAtIndex.
        EXPECT_TRUE(log.take().isEmpty());
    }
}

TEST(TabBarModel, TabsIsTheControlsOwnList)
{
    TabBar bar;
    addTabs(bar, {"A", "B"});
    EventLog log;
    log.attach(bar);
    // Tabs() gives access to the list itself, not a copy, so the swap reorders the bar, and no
    // event tells of it.
    bar.Tabs().swapItemsAt(0, 1);
    EXPECT_EQ(captions(bar), (QStringList{"B", "A"}));
    EXPECT_TRUE(log.take().isEmpty());
}

TEST(TabBarModel, ItemsNeedAnOwnerAndHoldItWeakly)
{
    expectFailure<InvalidArgumentException>([] { TabBarItem item(nullptr, "A", QPixmap(), QVariant(), false, true); },
                                            "Tab bar items must have a non-Nil owner.");

    // Keeps the item alive after its bar is destroyed. Owner() must then return null and not a
    // dangling pointer.
    TabBarItemPtr kept;
    {
        TabBar bar;
        addTabs(bar, {"A"});
        kept = bar.Tabs().first();
        EXPECT_EQ(kept->Owner(), &bar);
    }
    EXPECT_EQ(kept->Owner(), nullptr);
}

TEST(TabBarModel, StyleIsMadeWhenNoneIsSet)
{
    TabBar bar;
    const auto safari = TabBarStyle::Safari();
    bar.SetStyle(safari);
    EXPECT_EQ(bar.Style(), safari);
    bar.SetStyle(nullptr);
    // After the style is cleared, Style() makes an unnamed one on demand and returns the same
    // object on the next call, so changes made to it last.
    const auto made = bar.Style();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->Name, QString());
    EXPECT_EQ(bar.Style(), made); // kept
}

TEST(TabBarModel, AvailableTabSpaceTruncatesTheReservedWidths)
{
    TabBar bar;
    bar.resize(500, 28);
    EXPECT_EQ(bar.AvailableTabSpace(), 500); // no renderer needed without menu buttons

    auto renderer = std::make_shared<FakeRenderer>();
    renderer->supportsLeft = renderer->supportsRight = true;
    // Each width loses its fraction before it is subtracted: 500 - 30 - 30 = 440. Truncating the
    // sum of 61.4 would give 439.
    renderer->leftWidth = renderer->rightWidth = 30.7;
    bar.SetRenderer(renderer);
    EXPECT_EQ(bar.AvailableTabSpace(), 500);
    // As long as neither button flag is set, the renderer is not asked about menu buttons.
    EXPECT_EQ(renderer->menuQueries, 0);

    bar.SetHasLeftMenuButton(true);
    bar.SetHasRightMenuButton(true);
    EXPECT_EQ(bar.AvailableTabSpace(), 440);
    renderer->supportsRight = false;
    // A flag counts only if the renderer supports that button, so just the left one is reserved:
    // 500 - 30 = 470.
    EXPECT_EQ(bar.AvailableTabSpace(), 470);

    // The flags are still set, and with them the calculation needs a renderer.
    bar.SetRenderer(nullptr);
    EXPECT_THROW(bar.AvailableTabSpace(), NilObjectException);
}

TEST(TabBarModel, ScrollPosXIsClampedToTheStripThatDoesNotFit)
{
    TabBar bar;
    bar.resize(600, 28);
    bar.SetScrollPosX(50);
    EXPECT_EQ(bar.ScrollPosX(), 0); // no renderer: dropped

    auto renderer = std::make_shared<FakeRenderer>();
    bar.SetRenderer(renderer);
    const qreal scale = bar.devicePixelRatioF();
    // The buffer width is in device pixels while scroll positions are in points, hence the factor.
    renderer->bufferWidth = qRound(1300 * scale);

    // Before the first paint there is no scale factor: nothing scrolls, and nothing divides by it.
    bar.SetScrollPosX(100);
    EXPECT_EQ(bar.ScrollPosX(), 0);
    renderer->bufferWidth = 0;
    bar.SetScrollPosX(100);
    EXPECT_EQ(bar.ScrollPosX(), 0);

    renderer->bufferWidth = qRound(1300 * scale);
    paint(bar);
    EXPECT_EQ(renderer->renders, 1);
    // The limit is the strip less the control, 1300 - 600 = 700. So 5000 becomes 700 and -10
    // becomes 0.
    const std::pair<qint64, qint64> cases[] = {{-10, 0}, {250, 250}, {700, 700}, {5000, 700}};
    for (const auto &[value, expected] : cases) {
        bar.SetScrollPosX(value);
        EXPECT_EQ(bar.ScrollPosX(), expected) << value;
    }
    // 400 - 600 is negative, which leaves 0 as the only position.
    renderer->bufferWidth = qRound(400 * scale); // narrower than the control
    bar.SetScrollPosX(30);
    EXPECT_EQ(bar.ScrollPosX(), 0);
}

TEST(TabMaths, Clamp)
{
    EXPECT_EQ(TabMaths::Clamp(5, 0, 3), 3);
    EXPECT_EQ(TabMaths::Clamp(-1, 0, 3), 0);
    EXPECT_EQ(TabMaths::Clamp(2, 0, 3), 2);
    // With the limits crossed, the upper one wins.
    EXPECT_EQ(TabMaths::Clamp(5, 10, 3), 3);
    // NaN comes back as NaN and is not turned into a limit.
    EXPECT_TRUE(std::isnan(TabMaths::Clamp(std::numeric_limits<double>::quiet_NaN(), 0, 3)));
}
