#pragma once

#include <QString>

namespace sorrelin {

// The one line separator of the status text, the status log and the error list.
inline const QString kLineSeparator = QStringLiteral("\n");

// Puts `line` on top of `text`: the line, the separator, then the old text.
void prependline(QString &text, const QString &line);

} // namespace sorrelin
