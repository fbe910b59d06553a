#pragma once

#include <QString>

namespace sorrelin {

// The folder that holds the program's helpers (qf, exiftool/exiftool). In the build tree it is
// the build's own resources folder; installed, <prefix>/share/sorrelin beside <prefix>/bin.
QString resourcesfolder();
// Tests point the folder elsewhere; an empty text restores the default.
void setresourcesfolder(const QString &folder);

} // namespace sorrelin
