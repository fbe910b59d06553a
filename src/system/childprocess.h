#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QProcess;

namespace sorrelin {

struct ChildOptions
{
    QByteArray standardInput;     // written to the child's stdin, which is then closed
    int timeLimitMs = 60000;      // the child is killed after this long
    bool discardOutput = false;   // stdout and stderr go to the null device
    QString workingFolder;        // empty: the caller's
    QStringList unsetEnvironment; // variables removed from the child's environment
    // The child's address space in bytes (RLIMIT_AS, set before it runs; 0: none). An allocation
    // beyond it fails in the child, and a child that dies of it leaves no core file.
    qint64 memoryLimitBytes = 0;
    // Under a ChildTimeoutScope: once a child of this program overran its time limit, later
    // calls fail at once (ChildResult::skipped) instead of waiting out the limit again.
    bool skipOnceTimedOut = false;
};

struct ChildResult
{
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    bool stopped = false; // ended by the stop request of its thread
    bool skipped = false; // not started: the program overran its time limit before (skipOnceTimedOut)
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // why it did not start or finish, for the log

    // Started, ended by itself within the time limit, with exit code 0.
    bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Runs `program` with `arguments` as its own argument vector (never through a shell) and waits
// for it. Works on any thread, without an event loop. A child whose thread's stop request
// (ChildStopScope) is raised is killed at once.
ChildResult runchild(const QString &program, const QStringList &arguments, const ChildOptions &options = {});

// Sets `process` up as runchild does (program, arguments, environment, output, memory limit),
// for a caller that talks to the child itself.
void preparechild(QProcess &process, const QString &program, const QStringList &arguments, const ChildOptions &options);

// Tests: no child runchild starts may take longer than `ms` (0: each its own time limit).
void capchildtimelimitsfortests(int ms);

// Whether this thread's stop request (ChildStopScope) is raised.
bool childstoprequested();

// While it lives, every child runchild starts on this thread is killed as soon as `stopped`
// returns true (it is asked every few milliseconds), so a run's Stop and Exit never wait on
// a slow or hanging helper. Scopes nest; the innermost holds.
class ChildStopScope
{
public:
    explicit ChildStopScope(std::function<bool()> stopped);
    ~ChildStopScope();
    ChildStopScope(const ChildStopScope &) = delete;
    ChildStopScope &operator=(const ChildStopScope &) = delete;

private:
    std::function<bool()> m_stopped;
    const std::function<bool()> *m_outer;
};

// While it lives, runchild on this thread asks `timedout` whether a helper (its program's file
// name: "qf") overran its time limit already, and tells `settimedout` of one that overruns now,
// for the calls with skipOnceTimedOut. A run's threads share what these keep. Scopes nest; the
// innermost holds.
class ChildTimeoutScope
{
public:
    ChildTimeoutScope(std::function<bool(const QString &helper)> timedout,
                      std::function<void(const QString &helper)> settimedout);
    ~ChildTimeoutScope();
    ChildTimeoutScope(const ChildTimeoutScope &) = delete;
    ChildTimeoutScope &operator=(const ChildTimeoutScope &) = delete;

    bool timedout(const QString &helper) const { return m_timedout && m_timedout(helper); }
    void settimedout(const QString &helper) const
    {
        if (m_settimedout)
            m_settimedout(helper);
    }

private:
    std::function<bool(const QString &)> m_timedout;
    std::function<void(const QString &)> m_settimedout;
    const ChildTimeoutScope *m_outer;
};

// What this thread's ChildTimeoutScope says of `helper`; false without one.
bool childtimedout(const QString &helper);

} // namespace sorrelin
