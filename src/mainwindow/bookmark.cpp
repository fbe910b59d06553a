/*
 * Works out where the bookmark belongs and stores the chosen folder's path there. bookmarkfolder
 * only builds a path; writebookmark creates the folder and the file.
 */
#include "mainwindow/bookmark.h"

#include <QDir>
#include <QSaveFile>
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
    QSaveFile file(dir.filePath(kBookmarkFileName));
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The file holds just the path in the file system's encoding, with no newline.
    const QByteArray data = QFile::encodeName(chosenFolder);
    // A short write skips the commit, and without a successful commit an earlier bookmark keeps
    // its content.
    if (file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace sorrelin
