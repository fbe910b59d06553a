#pragma once

#include "engine/runoptions.h"

#include <QSize>
#include <QString>

#include <optional>

namespace sorrelin {

// Text equality of the conversion roads: letter case ignored, nothing trimmed.
bool sametext(QStringView a, QStringView b);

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

// The Save In text that stands for each input's own folder.
inline constexpr QStringView kSourceFolder = u"[Source Folder]";

// The folder a split row writes into: the row's own folder when the Save In text, trimmed,
// is "[Source Folder]" (any case) or empty; otherwise the Save In text as it stands.
QString outputfolder(const QString &msavein, const QString &rowFolder);

} // namespace sorrelin
