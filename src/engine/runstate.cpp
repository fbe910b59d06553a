#include "runstate.h"

#include "engine/statuslines.h"
#include "inputlist/statustext.h"
#include "system/tempfiles.h"

#include <QFileInfo>

namespace sorrelin {

void RunState::logline(const QString &line)
{
    std::lock_guard guard(m_lock);
    prependline(m_state.texttoadd, line);
}

void RunState::adderror(const QString &inputPath)
{
    std::lock_guard guard(m_lock);
    prependline(m_state.errorlist, inputPath);
}

bool RunState::isrunning() const
{
    std::lock_guard guard(m_lock);
    return m_state.isrunning;
}

void RunState::setrunning(bool running)
{
    std::lock_guard guard(m_lock);
    m_state.isrunning = running;
}

bool RunState::stoprequested() const
{
    std::lock_guard guard(m_lock);
    return m_state.pleasestop;
}

// Only raises the request; isrunning stays as it is until another call clears it.
void RunState::requeststop()
{
    std::lock_guard guard(m_lock);
    m_state.pleasestop = true;
}

void RunState::setdone(bool first)
{
    std::lock_guard guard(m_lock);
    (first ? m_state.boliao : m_state.boliao1) = true;
}

void RunState::stopsplit(const QString &line)
{
    // Line and flags change under one lock, so a snapshot that shows the run stopped also holds
    // the line.
    std::lock_guard guard(m_lock);
    prependline(m_state.texttoadd, line);
    m_state.isrunning = false;
    m_state.boliao = true;
    m_state.boliao1 = true;
}

// Leaves boliao1 alone: without a second worker, beginrun has already raised it.
void RunState::stopmerge(const QString &line)
{
    std::lock_guard guard(m_lock);
    prependline(m_state.texttoadd, line);
    m_state.isrunning = false;
    m_state.boliao = true;
}

void RunState::addprogress(bool first)
{
    std::lock_guard guard(m_lock);
    ++(first ? m_state.nowvalue : m_state.nowvalue1);
}

void RunState::setprogress(bool first, qint64 value)
{
    std::lock_guard guard(m_lock);
    (first ? m_state.nowvalue : m_state.nowvalue1) = value;
}

void RunState::sethelpertimedout(const QString &helper)
{
    std::lock_guard guard(m_lock);
    if (m_timedOutHelpers.contains(helper))
        return;
    m_timedOutHelpers << helper;
    prependline(m_state.texttoadd, helpertimedoutline(helper));
}

bool RunState::helpertimedout(const QString &helper) const
{
    std::lock_guard guard(m_lock);
    return m_timedOutHelpers.contains(helper);
}

void RunState::setoutputpath(bool first, const QString &path)
{
    std::lock_guard guard(m_lock);
    m_outputPath[first ? 0 : 1] = path;
}

QString RunState::outputpath(bool first) const
{
    std::lock_guard guard(m_lock);
    return m_outputPath[first ? 0 : 1];
}

void RunState::beforewriting(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    {
        std::lock_guard guard(m_lock);
        if (m_sweptFolders.contains(folder))
            return;
        m_sweptFolders.insert(folder);
    }
    removestaletemporaries(folder);
}

void RunState::beginrun(bool secondWorkerRuns)
{
    std::lock_guard guard(m_lock);
    m_sweptFolders.clear();
    m_state.errorlist.clear();
    m_state.boliao = false;
    m_state.boliao1 = !secondWorkerRuns;
    m_state.nowvalue = 0;
    m_state.nowvalue1 = 0;
    m_state.pleasestop = false;
    m_timedOutHelpers.clear();
    m_state.isrunning = true;
}

void RunState::endrun()
{
    std::lock_guard guard(m_lock);
    m_state.isrunning = false;
}

RunState::Snapshot RunState::snapshot() const
{
    // The copy is complete before the guard is released.
    std::lock_guard guard(m_lock);
    return m_state;
}

} // namespace sorrelin
