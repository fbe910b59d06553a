/*
 * Drives a run by hand, without the starter: beginrun raises the state, log lines, errors and done
 * flags are fed in directly or by launched threads, and tick copies the state to the display and
 * reports whether the run has ended. The end depends on the two done flags and not on the threads,
 * so a thread can outlive its run. That is why the tests that launch threads call waitforworkers
 * before they read the results.
 */
#include "runs/runcontroller.h"

#include "engine/runworker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace sorrelin;

TEST(RunController, TickMirrorsTheLogUntilBothFlagsAreSet)
{
    RunController run;
    run.state().beginrun(true);
    run.display().timerEnabled = true;
    run.display().bar1Maximum = 3;
    run.display().bar2Maximum = 0;
    run.state().logline("a.tif is being Processed");
    run.state().addprogress(true);

    EXPECT_FALSE(run.tick());
    EXPECT_EQ(run.display().statustext, "a.tif is being Processed\n");
    EXPECT_EQ(run.display().bar1Value, 1);

    run.state().setdone(true);
    // One flag is not enough: the argument picks which of the two is set, so the run goes on until
    // setdone(false) has been called too.
    EXPECT_FALSE(run.tick());
    run.state().setdone(false);
    EXPECT_TRUE(run.tick());
    EXPECT_EQ(run.display().statustext, "All Done\na.tif is being Processed\n");
    EXPECT_FALSE(run.state().isrunning());
    EXPECT_FALSE(run.display().timerEnabled);
    EXPECT_EQ(run.display().bar1Value, 3);   // full whatever the counter reached
    EXPECT_EQ(run.display().bar2Maximum, 1); // a maximum of 0 becomes 1
    EXPECT_EQ(run.display().bar2Value, 1);
}

TEST(RunController, EndWithFailuresShowsThemInsteadOfTheLog)
{
    RunController run;
    run.state().beginrun(false);
    run.state().logline("hidden line");
    run.state().adderror("/in/first.tif");
    run.state().adderror("/in/second.tif");
    run.state().setdone(true);
    ASSERT_TRUE(run.tick());
    // The newest error stands on top, and the log line given above does not appear.
    EXPECT_EQ(run.display().statustext,
              "All Done\nThese TIFFs could not be processed\n\n/in/second.tif\n/in/first.tif\n\n");
}

TEST(RunController, BlankErrorListCountsAsEmpty)
{
    RunController run;
    run.state().beginrun(false);
    run.state().adderror("   ");
    run.state().setdone(true);
    ASSERT_TRUE(run.tick());
    EXPECT_EQ(run.display().statustext, "All Done\n");
}

TEST(RunController, ThrowingWorkerStillSetsItsDoneFlag)
{
    RunController run;
    run.state().beginrun(true);
    RunState *state = &run.state();
    // An exception that left a thread's top function would end the process, so runworker has to
    // catch it and still set the flag.
    run.launch({[state] { runworker(*state, true, [] { throw std::runtime_error("boom"); }); },
                [state] { runworker(*state, false, [] {}); }});
    run.waitforworkers();
    const auto s = run.state().snapshot();
    EXPECT_TRUE(s.boliao);
    EXPECT_TRUE(s.boliao1);
    EXPECT_FALSE(run.threadsalive());
}

TEST(RunController, RunCanEndWhileAWorkerFinishesItsRowAndTheTableStaysAlive)
{
    RunController run;
    FileListModel list;
    list.appendRow("a.tif", "1", "1", "/in/");
    run.setjobtable(populatelist(list));

    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    QString seen;
    run.state().beginrun(true);
    const JobTable table = run.filelist();
    // The second worker holds its own copy of the table, because the run's table is emptied at the
    // end of the run while this thread still needs row 0.
    run.launch({[&run] { run.state().stopsplit("Processing Terminated by User "); },
                [&, table] {
                    std::unique_lock lock(m);
                    // The predicate covers a release that comes before this thread waits, when the
                    // notification alone would be missed.
                    cv.wait(lock, [&] { return release; });
                    seen = table.cell(0, JobTable::NameColumn);
                }});

    // The stopping worker set both flags: the run ends while the other is still busy.
    while (!run.tick()) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(run.filelist().isEmpty());
    EXPECT_EQ(run.lrowcount(), 0);
    EXPECT_TRUE(run.threadsalive());
    {
        // This has to come before waitforworkers, which would otherwise wait for ever on the
        // blocked thread.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    run.waitforworkers();
    EXPECT_EQ(seen, "a.tif");
}
