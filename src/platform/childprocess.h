#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sorrelin {

struct ChildOptions
{
    QByteArray standardInput;        // written to the child's stdin, which is then closed
    int timeLimitMs = 60000;         // the child is killed after this long
    bool discardOutput = false;      // stdout and stderr go to the null device
    QString workingFolder;           // empty: the caller's
    QStringList unsetEnvironment;    // variables removed from the child's environment
    // The child's address space in bytes (RLIMIT_AS, set before it runs; 0: none). An allocation
    // beyond it fails in the child, and a child that dies of it leaves no core file.
    qint64 memoryLimitBytes = 0;
};

struct ChildResult
{
    bool started = false;
    bool timedOut = false;
    bool crashed = false;
    int exitCode = -1;
    QByteArray standardOutput;
    QByteArray standardError;
    QString error; // why it did not start or finish, for the log

    // Started, ended by itself within the time limit, with exit code 0.
    bool ok() const { return started && !timedOut && !crashed && exitCode == 0; }
};

// Runs `program` with `arguments` as its own argument vector (never through a shell) and waits
// for it. Works on any thread, without an event loop.
ChildResult runchild(const QString &program, const QStringList &arguments, const ChildOptions &options = {});

} // namespace sorrelin
