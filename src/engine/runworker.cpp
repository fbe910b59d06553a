/*
 * Runs a worker's job inside scopes that tie child-process stops and timeouts to the shared run
 * state.
 */
#include "runworker.h"

#include "engine/runstate.h"
#include "system/childprocess.h"

namespace sorrelin {

void runworker(RunState &state, bool first, const std::function<void()> &work)
{
    try {
        const ChildStopScope stop([&state] { return state.stoprequested(); });
        const ChildTimeoutScope timeouts([&state](const QString &helper) { return state.helpertimedout(helper); },
                                         [&state](const QString &helper) { state.sethelpertimedout(helper); });
        work();
    } catch (...) {
    }
    // Reached after a throw too, once both scopes have been destroyed.
    state.setdone(first);
}

} // namespace sorrelin
