#pragma once

#include <QString>

namespace sorrelin {

// Text equality of the conversion roads: letter case ignored, nothing trimmed.
bool sametext(QStringView a, QStringView b);

// The Save In text that stands for each input's own folder.
inline constexpr QStringView kSourceFolder = u"[Source Folder]";

// The folder a split row writes into: the row's own folder when the Save In text, trimmed,
// is "[Source Folder]" (any case) or empty; otherwise the Save In text as it stands.
QString outputfolder(const QString &msavein, const QString &rowFolder);

} // namespace sorrelin
