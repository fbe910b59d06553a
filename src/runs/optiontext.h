#pragma once

#include "engine/runoptions.h"

#include <QSize>
#include <QString>

#include <optional>

namespace sorrelin {

// The popup and field texts of the options as the values a run works with; the starter reads
// them once, at capture.

// A format text as its output format: "PDF", "JPG" or "PNG", letter case ignored; any other
// text `Other`.
OutputFormat outputformat(QStringView text);

// A resize-by text as its mode: "Percentage", then "Page Size", letter case ignored; any other
// text none.
ResizeMode resizemode(QStringView text);

// A text that must hold a positive whole number (dots per inch): its value, or nothing.
std::optional<qint64> positivewholenumber(const QString &text);

// The named page sizes in points, portrait; nothing for "As Is" and any other name.
std::optional<QSize> namedpagesize(const QString &name);

// A compression level text as its level: "1".."9" as they stand, any other text 2.
int compressionlevel(QStringView text);

} // namespace sorrelin
