#pragma once

#include "system/result.h"

#include <QString>

#include <cstdio>

class QFile;

namespace sorrelin {

// Inputs are read from regular files only (a link to one is followed): a FIFO would hold the
// open until a writer came, a device would feed its reader without end, a folder holds no
// pages. Every reader of an input opens it through one of these; none waits on what it refuses.

// Opens `path` read-only as an input: its descriptor (close-on-exec), the caller's to close, or
// why not ("it is not a regular file", or the system's reason).
Result<int> openinput(const QString &path);

// The same as a stdio stream ("rb"), the caller's to close.
Result<std::FILE *> openinputstream(const QString &path);

// Opens `file` read-only over openinput's descriptor, which `file` then owns and closes.
Status openinput(QFile &file, const QString &path);

// Whether `path` names something that is there but is no regular file. Opens nothing.
bool isthereandnotregular(const QString &path);

} // namespace sorrelin
