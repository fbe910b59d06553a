#pragma once

#include "platform/result.h"

#include <QString>

namespace sorrelin {

// Writes `size` bytes from `data` as the whole file `path`, through a temporary file that
// replaces `path` only once every byte is written; a failure leaves `path` as it was and says
// "<path> cannot be written: <reason>".
Status savewholefile(const QString &path, const char *data, qint64 size);

} // namespace sorrelin
