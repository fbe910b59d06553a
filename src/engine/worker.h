#pragma once

#include "engine/outputnames.h"
#include "engine/runoptions.h"
#include "engine/runstate.h"
#include "inputlist/jobtable.h"

#include <memory>

namespace sorrelin {

// Everything one split worker works from. The job table and the options are the worker's own
// copies: the window may end the run and drop its table while this worker finishes its row.
struct SplitWorkerArgs
{
    RunState *state = nullptr;
    JobTable table;
    RunOptions options;
    bool first = true; // the first or the second split worker
    qint64 firstRow = 0;
    qint64 lastRow = -1;
    std::shared_ptr<PageFolders> pageFolders; // shared by the run's workers
};

// Converts rows firstRow..lastRow of the job table, one PDF per input or one image file per
// selected page. Reports only through the run state; never throws.
void processsingle(const SplitWorkerArgs &args);

} // namespace sorrelin
