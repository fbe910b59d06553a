/*
 * Copies the source in chunks of up to 1 MiB into a file beside the destination and commits that
 * only once the whole source has been read.
 */
#include "filereplace.h"

#include "system/savefile.h"

#include <QFile>

namespace sorrelin {

Status replacefile(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Status::failure(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));

    BesideFile out(destination);
    Status written = out.open();
    QByteArray chunk;
    while (written.ok() && !(chunk = in.read(1 << 20)).isEmpty())
        written = out.write(chunk);
    if (!written.ok())
        return Status::failure(QStringLiteral("Cannot write beside %1: %2").arg(destination, written.error()));
    // A read gives an empty chunk both at the end and on an error, so only this check keeps a
    // truncated copy from being committed.
    if (in.error() != QFileDevice::NoError)
        return Status::failure(QStringLiteral("Cannot read %1: %2").arg(source, in.errorString()));
    const Status replaced = out.commit();
    if (!replaced.ok())
        return Status::failure(QStringLiteral("Cannot replace %1: %2").arg(destination, replaced.error()));
    return Status::success();
}

} // namespace sorrelin
