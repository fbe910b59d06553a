#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>

namespace sorrelin {

// The state a run's workers share with the window: one lock guards every field, and every
// read-modify-write (a prepended line, a counter step) happens under it.
class RunState
{
public:
    struct Snapshot
    {
        bool isrunning = false;
        bool pleasestop = false;
        bool boliao = false;
        bool boliao1 = true;
        qint64 nowvalue = 0;
        qint64 nowvalue1 = 0;
        QString texttoadd;
        QString errorlist;
    };

    // Prepends a line to the status log.
    void logline(const QString &line);
    // Prepends an input's path to the error list.
    void adderror(const QString &inputPath);

    bool isrunning() const;
    void setrunning(bool running);
    bool stoprequested() const;
    void requeststop();

    // A worker's own done flag: first for the first split worker and the merge worker.
    void setdone(bool first);
    // A split worker that met the stop request: its line, running cleared, both flags set.
    void stopsplit(const QString &line);
    // The merge worker's stop road: its line, running cleared, its own flag set.
    void stopmerge(const QString &line);

    void addprogress(bool first);
    void setprogress(bool first, qint64 value);

    // A helper program (qf, perl) that overran its time limit: the run calls it no more, and
    // the log gets its one line the first time.
    void sethelpertimedout(const QString &helper);
    bool helpertimedout(const QString &helper) const;

    // The output a worker is writing now (each worker has its own field).
    void setoutputpath(bool first, const QString &path);
    QString outputpath(bool first) const;

    // Before a write to `path`: at the run's first write into its folder, removes the
    // temporaries that killed processes left there (removestaletemporaries), once per folder.
    void beforewriting(const QString &path);

    // The starter's reset: error list emptied, done flags cleared (the second one set when
    // no second worker runs), counters 0, stop request and timed-out helpers cleared, running raised.
    void beginrun(bool secondWorkerRuns);
    // The window's end of a run.
    void endrun();

    Snapshot snapshot() const;

private:
    mutable std::mutex m_lock;
    Snapshot m_state;
    QString m_outputPath[2];
    QStringList m_timedOutHelpers;
    QSet<QString> m_sweptFolders; // this run's
};

} // namespace sorrelin
