#include "system/resources.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace sorrelin {

namespace {

QMutex g_lock;
QString g_override;

QString executablefolder()
{
    // /proc/self/exe works before (and without) a QCoreApplication.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

bool inside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false; // no build tree here (an installed program)
    const QString base = QDir::cleanPath(folder);
    return path == base || path.startsWith(base + QLatin1Char('/'));
}

} // namespace

QString resourcesfolder()
{
    {
        QMutexLocker locker(&g_lock);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString exe = executablefolder();
    const QString buildTree = QStringLiteral(SORRELIN_BUILD_TREE);
    if (inside(exe, QFileInfo(buildTree).canonicalFilePath()))
        return QStringLiteral(SORRELIN_BUILD_RESOURCES);
    // The relative path leads from the bin folder itself.
    return QDir::cleanPath(exe + QStringLiteral("/" SORRELIN_INSTALL_RESOURCES_RELATIVE));
}

void setresourcesfolder(const QString &folder)
{
    QMutexLocker locker(&g_lock);
    g_override = folder;
}

} // namespace sorrelin
