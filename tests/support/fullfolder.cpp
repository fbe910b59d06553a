/*
 * Mounts a 512 KB tmpfs on a temporary folder, which fill() then stuffs with one growing file
 * until the kernel reports no space left. After a failed mount path() still names an ordinary
 * folder on the normal disk, so ok() has to be checked before fill().
 */
#include "fullfolder.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace sorrelin::fixtures {

FullFolder::FullFolder()
{
    if (!m_mountPoint.isValid()) {
        m_why = QStringLiteral("no folder to mount on");
        return;
    }
    const QByteArray where = QFile::encodeName(m_mountPoint.path());
    // Room for a few small files only, so filling it is quick.
    if (::mount("sorrelin-full", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=0700") != 0) {
        m_why = QStringLiteral("a tmpfs cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

FullFolder::~FullFolder()
{
    // Runs before the members are destroyed, so QTemporaryDir finds the folder unmounted and can
    // remove it; MNT_DETACH lets this work while a file there is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}

QString FullFolder::path(const QString &name) const
{
    return name.isEmpty() ? m_mountPoint.path() : m_mountPoint.filePath(name);
}

bool FullFolder::fill()
{
    const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> block(64 * 1024, 'f');
    // Large writes first, then ever smaller ones down to the last byte.
    for (size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == ssize_t(size)) {
        }
    }
    // Read before close(), which may overwrite errno.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace sorrelin::fixtures
