/*
 * Makes temporary files in a folder private to this process and clears what ended processes left
 * behind. The process id is part of the folder's name and of the prefix for files beside a target;
 * both cleaners parse it back and delete only what belongs to a process that is gone. TempFile
 * gets its path from uniquetemppath, which creates the private folder on first use.
 */
#include "tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace sorrelin {

namespace {

QTemporaryDir *privatefolder()
{
    // QTemporaryDir makes the folder with mode 0700; a function-local static is made once, thread-safely.
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        auto dir =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + u'/' + tempfolderprefix() + QStringLiteral("XXXXXX"));
        if (dir->isValid())
            QFile::setPermissions(dir->path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return dir;
    }();
    // The static is initialised once, so a folder that could not be made gives null for the rest
    // of the process.
    return folder->isValid() ? folder.get() : nullptr;
}

} // namespace

QString tempfolderprefix()
{
    return QStringLiteral("sorrelin-%1-").arg(::getpid());
}

bool processgone(qint64 pid)
{
    // Signal 0 sends nothing and only tests for the process. EPERM means that it exists under
    // another user, so only ESRCH counts as gone. Zero and negative ids would address process
    // groups.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int removestaletempfolders()
{
    // From sorrelin-4242-Ab12Cd this captures 4242; names without a number there are left alone.
    static const QRegularExpression ours(QStringLiteral("^sorrelin-([0-9]{1,10})-"));
    const QDir temp(QDir::tempPath());
    int removed = 0;
    const QStringList names =
        temp.entryList({QStringLiteral("sorrelin-*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        const QByteArray path = QFile::encodeName(temp.filePath(name));
        struct stat info;
        // Only real folders of this user; a link is never followed.
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        if (pid == ::getpid() || !processgone(pid))
            continue;
        if (QDir(QFile::decodeName(path)).removeRecursively())
            ++removed;
    }
    return removed;
}

QString besideprefix(const QString &target)
{
    // For report.pdf in process 4242 this gives .report.pdf.4242-, which removestalebeside
    // recognises if the name also ends in .tmp.
    return QStringLiteral(".%1.%2-").arg(QFileInfo(target).fileName()).arg(::getpid());
}

void removestalebeside(const QString &target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString start = u'.' + info.fileName() + u'.';
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(start) || !name.endsWith(QStringLiteral(".tmp")))
            continue;
        // The search starts behind the target's name, so a dash within that name is not taken for
        // the one after the process id.
        const qsizetype dash = name.indexOf(u'-', start.size());
        bool numeric = false;
        const qint64 pid = name.mid(start.size(), dash - start.size()).toLongLong(&numeric);
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat file;
        // lstat does not follow links, so a link with a matching name fails the regular file test
        // and stays.
        if (dash > 0 && numeric && processgone(pid) && ::lstat(path.constData(), &file) == 0 && S_ISREG(file.st_mode) &&
            file.st_uid == ::getuid())
            ::unlink(path.constData());
    }
}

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
    // Each try draws a new UUID, and the loop ends at the first file created. After eight failures
    // m_path is still empty and m_error holds the last reason.
    for (int attempt = 0; attempt < 8 && m_path.isEmpty(); ++attempt) {
        const QString candidate = uniquetemppath(suffix);
        if (candidate.isEmpty()) {
            m_error = QStringLiteral("The private temporary folder cannot be made");
            return;
        }
        const QByteArray name = QFile::encodeName(candidate);
        // O_EXCL makes the call fail if the name exists, so a file is never taken over, and mode
        // 0600 keeps other users out.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            // Set only once the file exists, so remove() cannot unlink a path that was never
            // created here.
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
    // m_path is kept, so the destructor unlinks again and also removes a file written there after
    // an earlier remove().
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace sorrelin
