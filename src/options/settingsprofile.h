#pragma once

#include "options/optionset.h"
#include "system/result.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace sorrelin {

// Settings profile files (".wbx"): an XML document with the root SORRELIN and one HF element
// per option, 20 in all (everything but `savein`), each carrying one attribute named by the
// option key. Popups are written as their row index, check boxes as "true"/"false", texts
// trimmed, the dots-per-inch text and the two passwords as Base64 of their trimmed UTF-8.
QByteArray profileDocument(const OptionSet &options);

// Writes the profile into `path`, replacing any file there atomically. A profile that holds a
// password is readable and writable by its owner only (0600) from the moment it exists. On
// failure the old file (if any) is untouched.
Status writeProfileFile(const QString &path, const OptionSet &options);

// Reads a profile into `options`: the root's children are visited whatever their names, their
// attributes in document order, names matched without regard to case, the last occurrence of
// an option winning; unknown names (and `savein`) are ignored. Empty password or dots-per-inch
// values, and values that are not Base64 of UTF-8 text, leave their option as it is. Ends
// with the restore fallbacks. A device that cannot be read or is not well-formed XML changes
// nothing and fails.
Status readProfile(QIODevice &device, OptionSet &options);
Status readProfileFile(const QString &path, OptionSet &options);

} // namespace sorrelin
