#pragma once

#include "engine/runstate.h"
#include "inputlist/jobtable.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace sorrelin {

// What the window shows of a run: the status text, the two progress bars and the busy wheel.
struct RunDisplay
{
    QString statustext;
    qint64 bar1Value = 0;
    qint64 bar1Maximum = 100;
    qint64 bar2Value = 0;
    qint64 bar2Maximum = 100;
    bool wheelVisible = false;
    bool timerEnabled = false;
};

// Owns a run's state, its worker threads and the hand-off to the window. The window calls
// tick() every 100 ms while display().timerEnabled is set and copies display() into its
// controls; workers only ever touch the RunState.
class RunController
{
public:
    RunController();
    ~RunController(); // waits for every worker thread
    RunController(const RunController &) = delete;
    RunController &operator=(const RunController &) = delete;

    RunState &state() { return m_state; }
    const RunState &state() const { return m_state; }
    RunDisplay &display() { return m_display; }
    const RunDisplay &display() const { return m_display; }

    // The job table of the current run (blank between runs) and its last row index, which
    // outlives the table.
    const JobTable &filelist() const { return m_filelist; }
    qint64 lrowcount() const { return m_lrowcount; }
    void setjobtable(const JobTable &table);

    // Whether a thread of an earlier run is still working (a split run can end while the
    // other worker finishes its row). A new run must not start then.
    bool threadsalive() const;

    // Starts one thread per body. Each worker body sets its own done flag (see runworker);
    // nothing a body throws leaves its thread.
    void launch(std::vector<std::function<void()>> bodies);

    // The timer's work: copies the log and counters into the display and, once both done
    // flags are set, ends the run. Returns true on the tick that ends it.
    bool tick();

    // Waits until every worker thread has returned.
    void waitforworkers();

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    void reapfinished();

    RunState m_state;
    RunDisplay m_display;
    JobTable m_filelist;
    qint64 m_lrowcount = -1;
    std::vector<Worker> m_workers;
};

} // namespace sorrelin
