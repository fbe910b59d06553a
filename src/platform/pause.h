#pragma once

namespace sorrelin {

// The short waits of a run between its steps (the write step waits a second before it
// recompresses, for example). Tests and benchmarks turn them off for the whole process.
void pauseseconds(double seconds);
void setpausesenabled(bool enabled);
bool pausesenabled();

} // namespace sorrelin
