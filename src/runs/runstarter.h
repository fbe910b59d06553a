#pragma once

#include "engine/runoptions.h"
#include "options/optionset.h"
#include "runs/runcontroller.h"

namespace sorrelin {

class FileListModel;

enum class StartResult { Started, PreviousRunStillFinishing };

// Starts a run over the file list with the options the caller captured (and saved) once:
// writes the one-blank and merged-name rules back into `options`, captures the run's option
// set, copies the list into the job table, resets the display and the run state and starts
// the split workers or the merge worker. Returns at once. Refuses, changing nothing, while a
// thread of an earlier run is still working.
StartResult processall(RunController &run, OptionSet &options, const FileListModel &list);

// The run's option set as the starter captures it from the stored options.
RunOptions captureoptions(const OptionSet &options);

} // namespace sorrelin
