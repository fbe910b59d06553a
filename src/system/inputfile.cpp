/*
 * Opens paths as inputs after making sure they name regular files. The openinput() that takes only
 * a path does the checking, once on the path and again on the descriptor; the stdio and QFile
 * variants wrap the descriptor it returns and close it themselves if the wrapping fails.
 */
#include "system/inputfile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

namespace {

Result<int> refused(const QString &why)
{
    return Result<int>::failure(why);
}

// The reason arrives as a finished text, so errno has been read before close() can change it.
Result<int> closed(int fd, const QString &why)
{
    ::close(fd);
    return refused(why);
}

QString notregular()
{
    return QStringLiteral("it is not a regular file");
}

} // namespace

Result<int> openinput(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat found;
    // Looked at before it is opened: opening some devices does something by itself.
    if (::stat(name.constData(), &found) != 0)
        return refused(qt_error_string(errno));
    if (!S_ISREG(found.st_mode))
        return refused(notregular());
    // Without blocking: what took its place meanwhile may be a FIFO without a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(qt_error_string(errno));
    // What was opened is what counts.
    if (::fstat(fd, &found) != 0)
        return closed(fd, qt_error_string(errno));
    if (!S_ISREG(found.st_mode))
        return closed(fd, notregular());
    const int flags = ::fcntl(fd, F_GETFL);
    // O_NONBLOCK was needed only for the open. It is taken off again so that readers get an
    // ordinary blocking descriptor, with the other flags left as they were.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closed(fd, qt_error_string(errno));
    return Result<int>::success(fd);
}

Result<std::FILE *> openinputstream(const QString &path)
{
    const Result<int> fd = openinput(path);
    if (!fd.ok())
        return Result<std::FILE *>::failure(fd.status());
    std::FILE *file = ::fdopen(fd.value(), "rb");
    if (!file)
        return Result<std::FILE *>::failure(closed(fd.value(), qt_error_string(errno)).status());
    return Result<std::FILE *>::success(file);
}

Status openinput(QFile &file, const QString &path)
{
    const Result<int> fd = openinput(path);
    if (!fd.ok())
        return fd.status();
    // Ownership passes to `file` only when open() succeeds; until then the descriptor is still
    // ours to close.
    if (!file.open(fd.value(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return closed(fd.value(), file.errorString()).status();
    return Status::success();
}

bool isthereandnotregular(const QString &path)
{
    struct stat found;
    return ::stat(QFile::encodeName(path).constData(), &found) == 0 && !S_ISREG(found.st_mode);
}

} // namespace sorrelin
