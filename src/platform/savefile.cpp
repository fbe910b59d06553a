/*
 * Writes a buffer to a file through QSaveFile, which swaps it in on commit.
 */
#include "platform/savefile.h"

#include <QSaveFile>

namespace sorrelin {

Status savewholefile(const QString &path, const char *data, qint64 size)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return Status::failure(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    // After a short write commit() is not reached, and the destructor discards the temporary file.
    if (out.write(data, size) != size || !out.commit())
        return Status::failure(QStringLiteral("%1 cannot be written: %2").arg(path, out.errorString()));
    return Status::success();
}

} // namespace sorrelin
