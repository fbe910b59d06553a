/*
 * Makes temporary names that carry the process id and later uses that id to sweep up what dead
 * processes left. Names come in two kinds: paths inside one private folder made on first use, and
 * paths beside a target file. The sweepers parse the names the makers build, so a change to a
 * name's form must be made on both sides. TempFile creates its file under a fresh private path and
 * hands that path to its RemoveOnExit guard.
 */
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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

// The outcome of the first call is kept for the life of the process: after a failure, later calls
// give null without trying again.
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
    return folder->isValid() ? folder.get() : nullptr;
}

} // namespace

QString tempfolderprefix()
{
    return QStringLiteral("sorrelin-%1-").arg(::getpid());
}

bool processgone(qint64 pid)
{
    // Signal 0 sends nothing and only asks whether the process could be signalled. Success or
    // EPERM (another user's process) means it exists, so only ESRCH counts as gone. Ids of 0 and
    // below address process groups in kill and give false here.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

int removestaletempfolders()
{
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

namespace {

// What a beside temporary adds to the target's name: two dots, a process id of up to 10
// digits, a dash, 16 hex digits and ".tmp".
constexpr qsizetype kBesideAdded = 2 + 10 + 1 + 16 + 4;
constexpr qsizetype kNameMax = 255; // NAME_MAX of the file systems the program writes on

} // namespace

QByteArray besidetemporarypath(const QString &target)
{
    const QFileInfo info(target);
    QByteArray name = QFile::encodeName(info.fileName());
    if (name.size() > kNameMax - kBesideAdded) {
        // The budget for the name is 255 - 33 = 222 bytes. The loop looks at the first byte to be
        // dropped: if a two-byte character fills bytes 221 and 222, byte 222 is a continuation
        // byte and the cut moves to 221, dropping the character whole.
        qsizetype cut = kNameMax - kBesideAdded;
        while (cut > 0 && (uchar(name.at(cut)) & 0xC0) == 0x80) // not inside a character
            --cut;
        name.truncate(cut);
    }
    // Padded because removestaletemporaries accepts exactly 16 lower-case digits: 255 becomes
    // 00000000000000ff.
    const QByteArray unique = QByteArray::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, '0');
    return QFile::encodeName(info.absolutePath()) + "/." + name + '.' + QByteArray::number(::getpid()) + '-' + unique +
           ".tmp";
}

int removestaletemporaries(const QString &folder)
{
    // The greedy middle lets the target's name hold dots: .a.b.pdf.4321-00000000000000ff.tmp gives
    // process id 4321.
    static const QRegularExpression ours(QStringLiteral("^\\..+\\.([0-9]{1,10})-[0-9a-f]{16}\\.tmp$"));
    const QDir dir(folder);
    int removed = 0;
    for (const QString &name : dir.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        struct stat file;
        // Only plain files of this user; a link is never followed nor removed.
        if (::lstat(path.constData(), &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != ::getuid())
            continue;
        if (processgone(match.captured(1).toLongLong()) && ::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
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

void RemoveOnExit::remove()
{
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

TempFile::TempFile(const QString &suffix)
{
    // Each attempt tries a new name, and O_EXCL makes open fail rather than take over an existing
    // entry. ok() turns true once the guard holds a path, which ends the loop; after eight
    // failures the last error stays.
    for (int attempt = 0; attempt < 8 && !ok(); ++attempt) {
        const QString candidate = uniquetemppath(suffix);
        if (candidate.isEmpty()) {
            m_error = QStringLiteral("The private temporary folder cannot be made");
            return;
        }
        const QByteArray name = QFile::encodeName(candidate);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            m_file.reset(candidate);
            m_error.clear();
        } else {
            m_error = QStringLiteral("Cannot create a temporary file: %1").arg(qt_error_string(errno));
        }
    }
}

} // namespace sorrelin
