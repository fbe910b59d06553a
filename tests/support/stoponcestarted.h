#pragma once

#include "system/childprocess.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

namespace sorrelin::fixtures {

// Runs `work` on this thread with a stop request that is raised once the file `started`
// exists (a fake helper's first act), as Stop would be; returns how long `work` took, in ms.
template <typename Work>
qint64 stoponcestarted(const QString &started, Work work)
{
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        while (!QFileInfo::exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    QElapsedTimer clock;
    clock.start();
    {
        const ChildStopScope scope([&] { return stop.load(); });
        work();
    }
    const qint64 elapsed = clock.elapsed();
    stopper.join();
    return elapsed;
}

} // namespace sorrelin::fixtures
