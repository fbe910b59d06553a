#include "system/childprocess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/resource.h>

#include <atomic>

namespace sorrelin {

namespace {

thread_local const std::function<bool()> *t_stopped = nullptr;

thread_local const ChildTimeoutScope *t_timeouts = nullptr;

std::atomic<int> g_timeLimitCap{0};

constexpr qint64 pollMs = 20;

} // namespace

void capchildtimelimitsfortests(int ms)
{
    g_timeLimitCap = ms;
}

bool childstoprequested()
{
    return t_stopped && *t_stopped && (*t_stopped)();
}

ChildStopScope::ChildStopScope(std::function<bool()> stopped) : m_stopped(std::move(stopped)), m_outer(t_stopped)
{
    t_stopped = &m_stopped;
}

ChildStopScope::~ChildStopScope()
{
    t_stopped = m_outer;
}

ChildTimeoutScope::ChildTimeoutScope(std::function<bool(const QString &)> timedout,
                                     std::function<void(const QString &)> settimedout)
    : m_timedout(std::move(timedout)), m_settimedout(std::move(settimedout)), m_outer(t_timeouts)
{
    t_timeouts = this;
}

ChildTimeoutScope::~ChildTimeoutScope()
{
    t_timeouts = m_outer;
}

bool childtimedout(const QString &helper)
{
    return t_timeouts && t_timeouts->timedout(helper);
}

void preparechild(QProcess &process, const QString &program, const QStringList &arguments, const ChildOptions &options)
{
    process.setProgram(program);
    process.setArguments(arguments);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    if (!options.unsetEnvironment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : options.unsetEnvironment)
            environment.remove(name);
        process.setProcessEnvironment(environment);
    }
    if (options.discardOutput) {
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
    }
    if (options.memoryLimitBytes > 0) {
        const rlim_t limit = rlim_t(options.memoryLimitBytes);
        // Runs in the child between fork and exec: system calls only.
        process.setChildProcessModifier([limit] {
            rlimit memory{RLIM_INFINITY, RLIM_INFINITY};
            getrlimit(RLIMIT_AS, &memory); // a lower hard limit already set stays
            memory.rlim_cur = memory.rlim_max = memory.rlim_max < limit ? memory.rlim_max : limit;
            setrlimit(RLIMIT_AS, &memory);
            const rlimit core{0, 0};
            setrlimit(RLIMIT_CORE, &core);
        });
    }
}

ChildResult runchild(const QString &program, const QStringList &arguments, const ChildOptions &options)
{
    ChildResult result;
    const QString helper = QFileInfo(program).fileName();
    if (options.skipOnceTimedOut && childtimedout(helper)) {
        result.skipped = true;
        result.error = QStringLiteral("%1 is not started again: it did not answer in time before").arg(helper);
        return result;
    }
    QProcess process;
    preparechild(process, program, arguments, options);
    if (options.standardInput.isEmpty())
        process.setStandardInputFile(QProcess::nullDevice());

    const int cap = g_timeLimitCap;
    QDeadlineTimer deadline(cap > 0 ? qMin(cap, options.timeLimitMs) : options.timeLimitMs);
    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
        result.error = QStringLiteral("%1 could not be started: %2").arg(program, process.errorString());
        return result;
    }
    result.started = true;

    if (!options.standardInput.isEmpty()) {
        process.write(options.standardInput);
        while (process.bytesToWrite() > 0 && !deadline.hasExpired() && process.state() == QProcess::Running &&
               !childstoprequested())
            process.waitForBytesWritten(int(qBound(qint64(1), deadline.remainingTime(), pollMs)));
        process.closeWriteChannel();
    }

    // Read as it comes so a chatty child never blocks on a full pipe.
    bool stopped = false;
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired() && !(stopped = childstoprequested())) {
        process.waitForFinished(int(qBound(qint64(1), deadline.remainingTime(), pollMs)));
        if (!options.discardOutput) {
            result.standardOutput += process.readAllStandardOutput();
            result.standardError += process.readAllStandardError();
        }
    }
    if (process.state() != QProcess::NotRunning) {
        result.timedOut = !stopped;
        result.stopped = stopped;
        result.error = stopped ? QStringLiteral("%1 was stopped").arg(program)
                               : QStringLiteral("%1 did not finish in time").arg(program);
        process.kill();
        process.waitForFinished(5000);
        if (result.timedOut && options.skipOnceTimedOut && t_timeouts)
            t_timeouts->settimedout(helper);
        return result;
    }
    if (!options.discardOutput) {
        result.standardOutput += process.readAllStandardOutput();
        result.standardError += process.readAllStandardError();
    }
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    if (result.crashed)
        result.error = QStringLiteral("%1 crashed").arg(program);
    else if (result.exitCode != 0)
        result.error = QStringLiteral("%1 ended with exit code %2").arg(program).arg(result.exitCode);
    return result;
}

} // namespace sorrelin
