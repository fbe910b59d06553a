#pragma once

#include "engine/runoptions.h"
#include "engine/runstate.h"
#include "inputlist/jobtable.h"

namespace sorrelin {

// What the merge worker works from: its own copies of the job table and the options.
struct MergeWorkerArgs
{
    RunState *state = nullptr;
    JobTable table;
    RunOptions options; // tfilename and newfilename name the merged file
};

// Puts every selected page of every row into one PDF, written after every row and finished
// once more at the end, also after a stop. Reports only through the run state; never throws.
void processmergeall(const MergeWorkerArgs &args);

} // namespace sorrelin
