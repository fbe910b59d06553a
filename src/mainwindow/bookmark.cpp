#include "mainwindow/bookmark.h"

#include "platform/savefile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace sorrelin {

QString bookmarkfolder(const QString &bundleId)
{
    QString name = bundleId;
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(QChar(0)))
        name = kNotFound;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(name);
}

bool writebookmark(const QString &folder, const QString &chosenFolder, QString *error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 could not be created").arg(folder);
        return false;
    }
    const Status written = replacecontents(dir.filePath(kBookmarkFileName), QFile::encodeName(chosenFolder));
    if (!written.ok() && error)
        *error = written.error();
    return written.ok();
}

} // namespace sorrelin
