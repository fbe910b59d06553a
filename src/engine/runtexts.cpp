/*
 * Settles where a split row's files go.
 */
#include "runtexts.h"

namespace sorrelin {

bool sametext(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString outputfolder(const QString &msavein, const QString &rowFolder)
{
    const QString trimmed = msavein.trimmed();
    // " [source folder] " trims and matches, so a row from D:/in writes to D:/in.
    if (trimmed.isEmpty() || sametext(trimmed, kSourceFolder))
        return rowFolder;
    return msavein;
}

} // namespace sorrelin
