/*
 * Puts a FIFO, a link to an endless device or a folder where a file is expected, and bounds the
 * time that code may spend on it. A call that can be abandoned runs on a detached thread; for
 * other code a guard's own thread releases the FIFO's reader once the bound has passed.
 */
#include "notregular.h"

#include <QDir>
#include <QFile>

#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin::fixtures {

const std::vector<NotRegularCase> &notregularcases()
{
    static const std::vector<NotRegularCase> cases{
        {"a FIFO", NotRegular::Fifo},
        {"a link to the zero device", NotRegular::Device},
        {"a folder", NotRegular::Folder},
    };
    return cases;
}

bool makenotregular(const QString &path, NotRegular kind)
{
    switch (kind) {
    case NotRegular::Fifo:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case NotRegular::Device:
        return QFile::link(QStringLiteral("/dev/zero"), path);
    case NotRegular::Folder:
        return QDir().mkdir(path);
    }
    return false;
}

bool returnswithin(std::function<void()> call, std::chrono::seconds bound)
{
    // Shared with the thread, which may outlive this function after a timeout. The future comes
    // from a promise, so its destructor does not wait for the call.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([call = std::move(call), done] {
        // An exception counts as a return; let out of the thread, it would end the process.
        try {
            call();
        } catch (...) {
        }
        done->set_value();
    }).detach();
    return returned.wait_for(bound) == std::future_status::ready;
}

// The thread can start in the initialiser because m_watch is declared last, after the members it
// uses.
FifoGuard::FifoGuard(const QString &path, std::chrono::seconds bound)
    : m_watch([this, name = QFile::encodeName(path), bound] {
          std::unique_lock lock(m_lock);
          if (m_ended.wait_for(lock, bound, [this] { return m_ending; }))
              return;
          // Every open that waits meanwhile, until the guard ends.
          while (!m_ending) {
              // With O_NONBLOCK this fails at once while the FIFO has no reader, so a valid
              // descriptor means that one was there.
              const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
              if (fd >= 0) {
                  m_waited = true;
                  ::close(fd);
              }
              m_ended.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_ending; });
          }
      })
{
}

FifoGuard::~FifoGuard()
{
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
    }
    m_ended.notify_all();
    // Joined with the lock released, because the watcher must take it again to wake and see
    // m_ending.
    m_watch.join();
}

} // namespace sorrelin::fixtures
