/*
 * Replaces a file by copying, syncing and then renaming, and implements the guard that deletes a
 * leftover file. The source is only read, so it may lie on another file system and stays in place
 * afterwards.
 */
#include "filereplace.h"

#include "platform/tempfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace sorrelin {

Status replacefile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));

    const QFileInfo target(destination);
    removestalebeside(destination);
    // Made in the destination's own folder because rename(2) cannot cross file systems.
    QTemporaryFile out(target.absolutePath() + u'/' + besideprefix(destination) + QStringLiteral("XXXXXX.tmp"));
    if (!out.open())
        return Status::failure(QStringLiteral("Cannot write beside %1: %2").arg(destination, out.errorString()));

    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty()) {
        if (out.write(chunk) != chunk.size())
            return Status::failure(QStringLiteral("Cannot write beside %1: %2").arg(destination, out.errorString()));
    }
    // An empty chunk means either end of file or a read error; without this test a truncated copy
    // could replace the destination.
    if (in.error() != QFileDevice::NoError)
        return Status::failure(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    // Syncing before the rename keeps the destination's name from pointing at data that is not yet
    // on disk.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return Status::failure(QStringLiteral("Cannot write beside %1: %2").arg(destination, qt_error_string(errno)));

    // QTemporaryFile creates its file for the owner only, so the mode has to be set; a new
    // destination gets 0644.
    const QFileDevice::Permissions permissions = target.exists() ? target.permissions()
                                                                 : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ReadGroup | QFileDevice::ReadOther;
    out.setPermissions(permissions);
    out.close();

    // rename(2) replaces the destination in one step; QFile::rename would refuse an existing target.
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(destination).constData()) != 0)
        return Status::failure(QStringLiteral("Cannot replace %1: %2").arg(destination, qt_error_string(errno)));
    out.setAutoRemove(false);
    return Status::success();
}

RemoveOnExit::~RemoveOnExit()
{
    // The result of unlink is ignored, since the file may never have been created.
    if (!m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
}

} // namespace sorrelin
