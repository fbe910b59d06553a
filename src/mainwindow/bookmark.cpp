/*
 * Maps an identifier to its bookmark folder and, as a separate step, saves a path there.
 */
#include "mainwindow/bookmark.h"

#include "system/savefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace sorrelin {

QString bookmarkfolder(const QString &bundleId)
{
    QString name = bundleId;
    // QDir::filePath returns an absolute name unchanged, so "/tmp" would otherwise replace the
    // data folder altogether.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
        name = kNotFound;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(name);
}

Status writebookmark(const QString &folder, const QString &chosenFolder)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return Status::failure(QStringLiteral("the folder %1 could not be created").arg(folder));
    // The content is the path alone, in the file system's encoding, without a line end.
    return replacecontents(dir.filePath(kBookmarkFileName), QFile::encodeName(chosenFolder));
}

} // namespace sorrelin
