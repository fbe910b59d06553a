/*
 * Sleeps the calling thread for short waits, unless a process-wide atomic switch, on at start, has
 * turned them off.
 */
#include "pause.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace sorrelin {

namespace {
std::atomic<bool> g_pauses{true};
}

void pauseseconds(double seconds)
{
    // Zero, negative and NaN values return at once.
    if (seconds > 0 && g_pauses.load())
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void setpausesenabled(bool enabled)
{
    g_pauses.store(enabled);
}

bool pausesenabled()
{
    return g_pauses.load();
}

} // namespace sorrelin
