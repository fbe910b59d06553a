/*
 * Opens input paths as descriptors, stdio streams or QFile objects, and turns away whatever is not
 * a regular file. The stream and QFile variants build on the descriptor variant, which checks the
 * path, opens it and then checks the opened descriptor again. A failure after the open closes the
 * descriptor before the reason is reported.
 */
#include "inputfile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

namespace {

int refused(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return -1;
}

// The caller builds `why` before this runs, so close() cannot overwrite the errno it came from.
int closed(int fd, QString *error, const QString &why)
{
    ::close(fd);
    return refused(error, why);
}

QString notregular()
{
    return QStringLiteral("it is not a regular file");
}

} // namespace

int openinput(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat found;
    // Looked at before it is opened: opening some devices does something by itself.
    if (::stat(name.constData(), &found) != 0)
        return refused(error, qt_error_string(errno));
    if (!S_ISREG(found.st_mode))
        return refused(error, notregular());
    // Without blocking: what took its place meanwhile may be a FIFO without a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(error, qt_error_string(errno));
    // What was opened is what counts.
    if (::fstat(fd, &found) != 0)
        return closed(fd, error, qt_error_string(errno));
    if (!S_ISREG(found.st_mode))
        return closed(fd, error, notregular());
    // Only the open needed O_NONBLOCK; readers get an ordinary blocking descriptor, with its other
    // flags kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return closed(fd, error, qt_error_string(errno));
    return fd;
}

std::FILE *openinputstream(const QString &path, QString *error)
{
    const int fd = openinput(path, error);
    if (fd < 0)
        return nullptr;
    std::FILE *file = ::fdopen(fd, "rb");
    if (!file)
        closed(fd, error, qt_error_string(errno));
    return file;
}

bool openinput(QFile &file, const QString &path, QString *error)
{
    const int fd = openinput(path, error);
    if (fd < 0)
        return false;
    // `file` owns the descriptor only once this succeeds.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        closed(fd, error, file.errorString());
        return false;
    }
    return true;
}

// A path that stat cannot examine, such as a missing one, gives false; a folder gives true.
bool isthereandnotregular(const QString &path)
{
    struct stat found;
    return ::stat(QFile::encodeName(path).constData(), &found) == 0 && !S_ISREG(found.st_mode);
}

} // namespace sorrelin
