/*
 * Runs a worker's work under a stop scope; the catch-all lets setdone follow even after an
 * exception.
 */
#include "runworker.h"

#include "engine/runstate.h"
#include "platform/childprocess.h"

namespace sorrelin {

void runworker(RunState &state, bool first, const std::function<void()> &work)
{
    try {
        const ChildStopScope stop([&state] { return state.stoprequested(); });
        work();
    } catch (...) {
    }
    state.setdone(first);
}

} // namespace sorrelin
