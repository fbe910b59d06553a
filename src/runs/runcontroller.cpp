#include "runcontroller.h"

#include "inputlist/statustext.h"

namespace sorrelin {

RunController::RunController() = default;

RunController::~RunController()
{
    // The threads use m_state through this object, and destroying a std::thread that is still
    // joinable would terminate the program.
    waitforworkers();
}

void RunController::setjobtable(const JobTable &table)
{
    m_filelist = table;
    m_lrowcount = table.lastRowIndex();
}

bool RunController::threadsalive() const
{
    for (const Worker &worker : m_workers)
        if (!worker.finished->load())
            return true;
    return false;
}

void RunController::reapfinished()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (it->finished->load()) {
            // Storing the finished flag is the last thing the thread's body does, so this join
            // hardly waits.
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

void RunController::launch(std::vector<std::function<void()>> bodies)
{
    reapfinished();
    for (auto &body : bodies) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        // The workers set their own done flags (runworker); here nothing may escape the thread.
        std::thread thread([body = std::move(body), finished] {
            try {
                body();
            } catch (...) {
            }
            finished->store(true);
        });
        m_workers.push_back(Worker{std::move(thread), std::move(finished)});
    }
}

bool RunController::tick()
{
    const RunState::Snapshot s = m_state.snapshot();
    m_display.statustext = s.texttoadd;
    m_display.bar1Value = s.nowvalue;
    m_display.bar2Value = s.nowvalue1;
    if (!(s.boliao && s.boliao1))
        return false;

    // A non-empty error list replaces the log text instead of being added to it.
    if (!s.errorlist.trimmed().isEmpty())
        m_display.statustext = QStringLiteral("These TIFFs could not be processed") + kLineSeparator + kLineSeparator +
                               s.errorlist + kLineSeparator;
    prependline(m_display.statustext, QStringLiteral("All Done"));
    m_state.endrun();
    m_display.wheelVisible = false;
    m_display.timerEnabled = false;
    if (m_display.bar1Maximum == 0)
        m_display.bar1Maximum = 1;
    if (m_display.bar2Maximum == 0)
        m_display.bar2Maximum = 1;
    m_display.bar1Value = m_display.bar1Maximum;
    m_display.bar2Value = m_display.bar2Maximum;
    // Workers hold their own copy of the table, so dropping ours cannot pull rows from
    // under a worker that is still finishing its row.
    m_filelist = JobTable();
    // A worker still finishing stays in the list for a later launch() or waitforworkers().
    reapfinished();
    return true;
}

void RunController::waitforworkers()
{
    for (Worker &worker : m_workers)
        if (worker.thread.joinable())
            worker.thread.join();
    m_workers.clear();
}

} // namespace sorrelin
