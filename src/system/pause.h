#pragma once

#include <functional>
#include <string_view>

namespace sorrelin {

// The short waits on the window's thread that let a control paint before a long step. Tests
// turn them off for the whole process, or put a hook of their own in their place.
void pauseseconds(double seconds);
void setpausesenabled(bool enabled);
bool pausesenabled();
void setpausehook(std::function<void(double seconds)> hook);

// A worker's hand-over between two steps of a run. Our threads are preemptive, so it only
// yields, without waiting; tests put a hook in its place to act at a named step.
void handover(std::string_view step);
void sethandoverhook(std::function<void(std::string_view step)> hook);

} // namespace sorrelin
