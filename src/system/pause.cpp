/*
 * Offers two waiting points, a timed sleep and a thread yield, each replaceable by a hook. Both
 * hooks share one mutex, held only while a pointer is copied or swapped, and the on/off switch is
 * a separate atomic.
 */
#include "system/pause.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace sorrelin {

namespace {
std::atomic<bool> g_pauses{true};
std::mutex g_hookLock;
std::shared_ptr<const std::function<void(double)>> g_hook;
std::shared_ptr<const std::function<void(std::string_view)>> g_handoverHook;
} // namespace

void pauseseconds(double seconds)
{
    std::shared_ptr<const std::function<void(double)>> hook;
    {
        std::lock_guard guard(g_hookLock);
        // The copy keeps the hook alive if another thread replaces it during the call, and calling
        // it outside the lock lets the hook set a new one without deadlock.
        hook = g_hook;
    }
    // A hook gets every request, even one of 0 seconds or with pauses turned off.
    if (hook) {
        (*hook)(seconds);
        return;
    }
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

void setpausehook(std::function<void(double)> hook)
{
    std::lock_guard guard(g_hookLock);
    g_hook = hook ? std::make_shared<const std::function<void(double)>>(std::move(hook)) : nullptr;
}

void handover(std::string_view step)
{
    std::shared_ptr<const std::function<void(std::string_view)>> hook;
    {
        std::lock_guard guard(g_hookLock);
        hook = g_handoverHook;
    }
    if (hook)
        (*hook)(step);
    else
        std::this_thread::yield();
}

void sethandoverhook(std::function<void(std::string_view)> hook)
{
    std::lock_guard guard(g_hookLock);
    g_handoverHook = hook ? std::make_shared<const std::function<void(std::string_view)>>(std::move(hook)) : nullptr;
}

} // namespace sorrelin
