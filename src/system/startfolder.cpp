/*
 * Tests its candidate folders on the disk at every call, so the answer follows folders that come
 * and go between calls.
 */
#include "system/startfolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sorrelin {

namespace {

bool isfolder(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString dialogstartfolder(const QString &remembered)
{
    if (isfolder(remembered))
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isfolder(documents))
        return documents;
    // The last resort is returned without a test.
    return QDir::homePath();
}

} // namespace sorrelin
