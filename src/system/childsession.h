#pragma once

#include "system/childprocess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

namespace sorrelin {

// A helper that stays up and answers one line on its stdout for each request line written to
// its stdin, so a run of requests pays for one start. Each request has its own time limit; a
// child that overruns it, or whose thread's stop request (ChildStopScope) is raised, is killed
// at once. Use it on one thread.
class ChildSession
{
public:
    // Starts `program`; options.timeLimitMs bounds the start only, options.standardInput is unused.
    ChildSession(const QString &program, const QStringList &arguments, const ChildOptions &options);
    ~ChildSession(); // kills a child still running
    ChildSession(const ChildSession &) = delete;
    ChildSession &operator=(const ChildSession &) = delete;

    bool running() const;

    struct Answer
    {
        bool answered = false; // `line` holds the answer, without its line end; the child is still up
        QByteArray line;
        ChildResult ended; // otherwise: how the child ended (it is gone now)
    };
    Answer ask(const QByteArray &request, int timeLimitMs);

private:
    void end(Answer &answer, bool timedOut, bool stopped, const QString &why);

    std::unique_ptr<QProcess> m_process;
    QString m_program;
    ChildResult m_ended; // how it ended, once it has
};

} // namespace sorrelin
