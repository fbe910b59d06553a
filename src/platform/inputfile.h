#pragma once

#include <QString>

#include <cstdio>

class QFile;

namespace sorrelin {

// Inputs are read from regular files only (a link to one is followed): a FIFO would hold the
// open until a writer came, a device would feed its reader without end, a folder holds no
// pages. Every reader of an input opens it through one of these; none waits on what it refuses.

// Opens `path` read-only as an input: its descriptor (close-on-exec), the caller's to close, or
// -1 with `error`, when given, saying why ("it is not a regular file", or the system's reason).
int openinput(const QString &path, QString *error = nullptr);

// The same as a stdio stream ("rb"), or null.
std::FILE *openinputstream(const QString &path, QString *error = nullptr);

// Opens `file` read-only over openinput's descriptor, which `file` then owns and closes.
bool openinput(QFile &file, const QString &path, QString *error = nullptr);

// Whether `path` names something that is there but is no regular file. Opens nothing.
bool isthereandnotregular(const QString &path);

} // namespace sorrelin
