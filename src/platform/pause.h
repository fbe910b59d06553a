#pragma once

#include <functional>

namespace sorrelin {

// The short waits of a run between its steps (the write step waits a second before it
// recompresses, for example). Tests and benchmarks turn them off for the whole process, or
// put a hook of their own in their place (to act at a known step of a run).
void pauseseconds(double seconds);
void setpausesenabled(bool enabled);
bool pausesenabled();
void setpausehook(std::function<void(double seconds)> hook);

} // namespace sorrelin
