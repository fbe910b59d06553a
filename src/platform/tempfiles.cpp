#include "tempfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace sorrelin {

namespace {

QTemporaryDir *privatefolder()
{
    // QTemporaryDir makes the folder with mode 0700; a function-local static is made once, thread-safely.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/sorrelin-XXXXXX"));
        if (dir->isValid())
            QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }();
    return folder->isValid() ? folder.get() : nullptr;
}

} // namespace

QString privatetempfolder()
{
    QTemporaryDir *folder = privatefolder();
    return folder ? folder->path() : QString();
}

QString uniquetemppath(const QString &suffix)
{
    const QString folder = privatetempfolder();
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
}

TempFile::TempFile(const QString &suffix)
{
    for (int attempt = 0; attempt < 8 && m_path.isEmpty(); ++attempt) {
        const QString candidate = uniquetemppath(suffix);
        if (candidate.isEmpty()) {
            m_error = QStringLiteral("The private temporary folder cannot be made");
            return;
        }
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            m_path = candidate;
            m_error.clear();
        } else {
            m_error = QStringLiteral("Cannot create a temporary file: %1").arg(qt_error_string(errno));
        }
    }
}

TempFile::~TempFile()
{
    remove();
}

void TempFile::remove()
{
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace sorrelin
