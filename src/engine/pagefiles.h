#pragma once

#include "engine/runoptions.h"
#include "imaging/picture.h"
#include "system/result.h"

#include <QSet>
#include <QString>

namespace sorrelin {

class RunState;

// Saves one page file of JPG or PNG output at `path`: JPEG through libjpeg-turbo at the
// run's quality (progressive, optimised Huffman tables, float DCT) and then stamped with the
// run's metadata, or PNG. Logs "<file> is being Saved" and hands over. A path that is one
// of the run's inputs, or a write that fails, is a failure.
Status savepagefile(RunState &state, const Picture &picture, const QString &path, const RunOptions &options,
                    const QSet<QString> &inputFiles);

// The canonical path of a file, as `inputFiles` holds them.
QString canonicalfile(const QString &path);

} // namespace sorrelin
