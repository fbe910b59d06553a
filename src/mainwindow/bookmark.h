#pragma once

#include "system/result.h"

#include <QString>

namespace sorrelin {

inline const QString kBookmarkFileName = QStringLiteral("scopedfolder.sf");

// What stands for a bundle identifier (or any property-list value) that cannot be read.
inline const QString kNotFound = QStringLiteral("Not Found");

// The folder of the Save In bookmark: `bundleId` inside the user's data folder
// ($XDG_DATA_HOME). An identifier that is not one plain folder name (empty, ".", "..", or
// holding a slash or a NUL) is replaced by "Not Found", so no identifier reaches outside.
QString bookmarkfolder(const QString &bundleId);

// Writes the chosen folder's path as the bookmark into `folder`/scopedfolder.sf, creating
// `folder` (and the data folder above it) when missing; the file is replaced atomically. Fails
// when the folder or the file could not be written.
Status writebookmark(const QString &folder, const QString &chosenFolder);

} // namespace sorrelin
