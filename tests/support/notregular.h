#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorrelin::fixtures {

// What may carry an accepted name without being a regular file.
enum class NotRegular {
    Fifo,   // opening it to read waits for a writer
    Device, // a link to /dev/zero: reading it never ends
    Folder,
};

struct NotRegularCase
{
    const char *trap;
    NotRegular kind;
};

// The three, for tables of cases.
const std::vector<NotRegularCase> &notregularcases();

// Makes `path` (not there yet) one of them.
bool makenotregular(const QString &path, NotRegular kind);

// Runs `call` on a thread of its own and waits up to `bound` for it: false when it has not
// returned by then. A call that hangs is left behind, so a regression fails its test instead of
// holding the suite; it must therefore own everything it touches (capture shared pointers).
bool returnswithin(std::function<void()> call, std::chrono::seconds bound = std::chrono::seconds(60));

// For code that must run on this thread (widgets) or whose threads are joined: while it lives,
// a reader still waiting on the FIFO `path` after `bound` is let go (a writer opens it and closes
// it again, which reads as its end), and waited() then says so.
class FifoGuard
{
public:
    explicit FifoGuard(const QString &path, std::chrono::seconds bound = std::chrono::seconds(60));
    ~FifoGuard();
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

    bool waited() const { return m_waited; }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    bool m_ending = false;
    std::atomic<bool> m_waited{false};
    std::thread m_watch;
};

} // namespace sorrelin::fixtures
