/*
 * Checks RunState, which gathers log lines, errors, progress and run flags behind calls that
 * several threads may make at once. The tests change it through its methods and then read a
 * snapshot.
 */
#include "engine/runstate.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace sorrelin;

TEST(RunState, LinesAndErrorsArePrependedNewestFirst)
{
    RunState state;
    state.logline("one");
    state.logline("two");
    state.adderror("/a.tif");
    state.adderror("/b.tif");
    const auto s = state.snapshot();
    EXPECT_EQ(s.texttoadd, "two\none\n");
    EXPECT_EQ(s.errorlist, "/b.tif\n/a.tif\n");
}

TEST(RunState, BeginRunResetsAllButTheStatusLog)
{
    RunState state;
    state.logline("earlier run");
    state.adderror("/x.tif");
    state.requeststop();
    state.addprogress(true);
    // The argument tells whether a second worker takes part. With false, boliao1 starts out true,
    // so a worker that never runs already counts as finished; with true it starts out false.
    state.beginrun(false);
    auto s = state.snapshot();
    EXPECT_TRUE(s.isrunning);
    EXPECT_FALSE(s.pleasestop);
    EXPECT_FALSE(s.boliao);
    EXPECT_TRUE(s.boliao1); // no second worker
    EXPECT_EQ(s.nowvalue, 0);
    EXPECT_TRUE(s.errorlist.isEmpty());
    EXPECT_EQ(s.texttoadd, "earlier run\n");

    state.beginrun(true);
    EXPECT_FALSE(state.snapshot().boliao1);
}

TEST(RunState, SplitStopSetsBothFlagsMergeStopOnlyItsOwn)
{
    RunState split;
    split.beginrun(true);
    split.stopsplit("Processing Terminated by User ");
    auto s = split.snapshot();
    EXPECT_FALSE(s.isrunning);
    EXPECT_TRUE(s.boliao && s.boliao1);
    EXPECT_EQ(s.texttoadd, "Processing Terminated by User \n");

    RunState merge;
    // This run has no second worker, so boliao1 is true before the stop and only boliao can show
    // its effect.
    merge.beginrun(false);
    merge.stopmerge("Processing Terminated By User ");
    s = merge.snapshot();
    EXPECT_FALSE(s.isrunning);
    EXPECT_TRUE(s.boliao);
}

TEST(RunState, ConcurrentPrependsLoseNothing)
{
    RunState state;
    std::vector<std::thread> threads;
    // Four threads of 500 rounds must leave 2000 lines and a total of 2000 over both counters. An
    // update lost between reading and writing back would lower one of these. The order of the
    // lines depends on scheduling and is not checked.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&state, t] {
            for (int i = 0; i < 500; ++i) {
                state.logline(QStringLiteral("t%1-%2").arg(t).arg(i));
                state.addprogress(t % 2 == 0);
            }
        });
    for (auto &thread : threads)
        thread.join();
    const auto s = state.snapshot();
    EXPECT_EQ(s.texttoadd.count(u'\n'), 2000);
    EXPECT_EQ(s.nowvalue + s.nowvalue1, 2000);
}
