#pragma once

#include "system/result.h"
#include "system/tempfiles.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sorrelin {

// A file written whole beside its target and put in the target's place only once every byte
// is on disk: the one way the program replaces a file. The temporary lies in the target's
// folder (besidetemporarypath), so the rename is one step on one file system. Every write,
// the sync and the close are checked; a failure removes the temporary, leaves the target as
// it was and says why ("No space left on device").
class BesideFile
{
public:
    enum class Access {
        Kept,      // the permissions of the file it replaces; a new file gets the umask's
        OwnerOnly, // 0600 from the moment the temporary exists
    };

    explicit BesideFile(QString target, Access access = Access::Kept);
    ~BesideFile();
    BesideFile(const BesideFile &) = delete;
    BesideFile &operator=(const BesideFile &) = delete;

    Status open();
    // The open temporary, for a writer of its own (qpdf's sink); -1 when none is open.
    int fd() const { return m_fd; }
    // Where the temporary lies, to read it back before the commit.
    const QByteArray &temporarypath() const { return m_temporary; }
    Status write(QByteArrayView bytes);
    // A failure met by a writer of its own (an errno): the temporary goes.
    Status fail(int error);
    // Syncs and closes the temporary, which waits for commit().
    Status finish();
    // finish() unless done, then the rename over the target.
    Status commit();
    // Drops the temporary; the target stays as it was.
    void cancel();

private:
    Status failure(const QString &reason);

    QString m_target;
    Access m_access;
    QByteArray m_temporary;
    RemoveOnExit m_guard;
    int m_fd = -1;
    bool m_finished = false;
    QString m_error; // the first failure; every later step repeats it
};

// Writes `bytes` as the whole file `path` through a BesideFile (where `path` is a link, as the
// whole file it points to); a failure says why.
Status replacecontents(const QString &path, QByteArrayView bytes, BesideFile::Access access = BesideFile::Access::Kept);

// The same, a failure saying "<path> cannot be written: <reason>".
Status savewholefile(const QString &path, const char *data, qint64 size);

} // namespace sorrelin
