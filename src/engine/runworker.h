#pragma once

#include <functional>

namespace sorrelin {

class RunState;

// Runs one worker's `work` on its thread: Stop and Exit end a running qf or perl at once,
// nothing `work` throws leaves it, and the worker's done flag (`first`: the first split
// worker or the merge worker) goes up when it is over.
void runworker(RunState &state, bool first, const std::function<void()> &work);

} // namespace sorrelin
