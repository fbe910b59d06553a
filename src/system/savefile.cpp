/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. The steps
 * run in order: open(), any number of write() calls, finish() to sync and close, commit() to
 * rename; commit() calls finish() itself. The first failure drops the temporary and stores its
 * reason, which later steps return without touching the disk. replacecontents() runs the whole
 * sequence in one call, and savewholefile() puts the path into its message.
 */
#include "system/savefile.h"

#include "system/filesink.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

BesideFile::BesideFile(QString target, Access access) : m_target(std::move(target)), m_access(access) {}

BesideFile::~BesideFile()
{
    cancel();
}

Status BesideFile::open()
{
    if (!m_error.isEmpty())
        return Status::failure(m_error);
    struct stat existing;
    const bool replaces = ::stat(QFile::encodeName(m_target).constData(), &existing) == 0 && S_ISREG(existing.st_mode);
    const bool keep = m_access == Access::Kept && replaces;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = besidetemporarypath(m_target);
        // A new file's 0666 goes through the umask; the others start private.
        const mode_t mode = m_access == Access::Kept && !replaces ? 0666 : 0600;
        // O_EXCL makes the open fail with EEXIST when the name is taken, even by a link, so
        // nothing existing is overwritten; the loop then asks for a name again, up to 100 attempts
        // in all.
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_fd >= 0) {
            m_temporary = name;
            m_guard.reset(QFile::decodeName(name));
            // fchmod() ignores the umask, which open() does not: under umask 022 a mode of 0664
            // given to open() would come out as 0644.
            if (keep && ::fchmod(m_fd, existing.st_mode & 07777) != 0)
                return fail(errno);
            return Status::success();
        }
        if (errno != EEXIST)
            return fail(errno);
    }
    return failure(QStringLiteral("no free temporary name"));
}

Status BesideFile::write(QByteArrayView bytes)
{
    if (!m_error.isEmpty())
        return Status::failure(m_error);
    if (m_fd < 0 || m_finished)
        return failure(QStringLiteral("the file is not open"));
    const int error = writefully(m_fd, bytes.data(), size_t(bytes.size()));
    return error == 0 ? Status::success() : fail(error);
}

Status BesideFile::fail(int error)
{
    return failure(qt_error_string(error));
}

Status BesideFile::finish()
{
    if (!m_error.isEmpty())
        return Status::failure(m_error);
    if (m_finished)
        return Status::success();
    if (m_fd < 0)
        return failure(QStringLiteral("the file is not open"));
    // A file system without a sync for the file (EINVAL) has it written once close() succeeds.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    const int fd = m_fd;
    // Cleared before close(), so that cancel(), reached through fail(), cannot close the same
    // number again; by then it might belong to another file.
    m_fd = -1;
    // On Linux an interrupted close has closed the file all the same.
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno);
    m_finished = true;
    return Status::success();
}

Status BesideFile::commit()
{
    const Status finished = finish();
    if (!finished.ok())
        return finished;
    if (std::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        return fail(errno);
    // After the rename nothing of ours lies under the temporary name, so the guard lets go of it
    // before the destructor runs cancel().
    m_guard.release();
    m_temporary.clear();
    return Status::success();
}

void BesideFile::cancel()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_guard.remove();
    m_guard.release();
    m_temporary.clear();
}

Status BesideFile::failure(const QString &reason)
{
    cancel();
    m_error = reason;
    return Status::failure(reason);
}

Status replacecontents(const QString &path, QByteArrayView bytes, BesideFile::Access access)
{
    // A link keeps pointing at the file, which is replaced beside itself.
    const QFileInfo info(path);
    // rename() acts on a link itself, not on what it points to, so the link is resolved first.
    const QString resolved = info.isSymLink() ? info.canonicalFilePath() : QString();
    BesideFile file(resolved.isEmpty() ? path : resolved, access);
    Status done = file.open();
    if (done.ok())
        done = file.write(bytes);
    if (done.ok())
        done = file.commit();
    return done;
}

Status savewholefile(const QString &path, const char *data, qint64 size)
{
    const Status saved = replacecontents(path, QByteArrayView(data, size));
    if (!saved.ok())
        return Status::failure(QStringLiteral("%1 cannot be written: %2").arg(path, saved.error()));
    return saved;
}

} // namespace sorrelin
