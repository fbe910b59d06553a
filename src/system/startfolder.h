#pragma once

#include <QString>

namespace sorrelin {

// The folder a file or folder dialog opens in: `remembered` while it is an existing folder,
// else the user's Documents folder, else (no Documents folder) the home folder. A dialog
// started in a missing folder answers Enter with "File not found".
QString dialogstartfolder(const QString &remembered = QString());

} // namespace sorrelin
