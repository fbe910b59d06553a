#pragma once

// Plain file reads and writes of the tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sorrelin::fixtures {

bool writeBytes(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray fileBytes(const QString &path);
// -1 when there is no such file.
qint64 fileSize(const QString &path);
// Writes an executable shell script.
bool writeScript(const QString &path, const QByteArray &body);
// Files and folders directly inside `folder`, hidden ones too.
QStringList entries(const QString &folder);
// The process id of a shell that has ended: no process runs under it (until it is reused).
qint64 endedprocessid();

} // namespace sorrelin::fixtures
