/*
 * Small file helpers for tests that report failure by their return value (false, empty bytes or
 * -1) rather than by throwing.
 */
#include "files.h"

#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorrelin::fixtures {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write, as on a full disk, counts as failure too.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

bool writeScript(const QString &path, const QByteArray &body)
{
    if (!writeBytes(path, body))
        return false;
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QStringList entries(const QString &folder)
{
    // Without System, QDir leaves out broken links, sockets and pipes.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// $$ is the shell's own process id; trimmed() takes off echo's line break.
qint64 endedprocessid()
{
    return checks::runTool(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")})
        .text()
        .trimmed()
        .toLongLong();
}

} // namespace sorrelin::fixtures
