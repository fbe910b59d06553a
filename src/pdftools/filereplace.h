#pragma once

#include "system/result.h"

#include <QString>

namespace sorrelin {

// Puts a copy of `source` at `destination` atomically: the copy is written beside the
// destination (BesideFile) and renamed over it, so the destination is never missing and never
// half written. The destination keeps its permissions.
Status replacefile(const QString &source, const QString &destination);

} // namespace sorrelin
