#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace sorrelin {

// The process's private folder for temporary files: made on first use with mode 0700 inside
// the system's temporary folder, removed with its contents when the process ends normally.
// Empty when it cannot be made.
QString privatetempfolder();

// The start of the names of this process's temporary folders in the system's temporary
// folder: "sorrelin-<process id>-".
QString tempfolderprefix();

// Removes the temporary folders ("sorrelin-<process id>-...") that processes of this user
// left when they ended without cleaning up (a crash, a kill). Folders of running processes
// and of other users stay. Returns how many were removed.
int removestaletempfolders();

// Whether `pid` names no running process.
bool processgone(qint64 pid);

// A fresh path for a temporary file beside `target`, in its folder: ".<name>.<process id>-<16
// hex digits>.tmp", the target's name cut (on a UTF-8 character boundary) so that the whole
// name fits the file system's 255 bytes whatever the target's name. Nothing is created.
QByteArray besidetemporarypath(const QString &target);
// Removes the temporaries in `folder` (names of the form above, plain files of this user,
// never a link) that processes left when they were killed in the middle of a write; those of
// running processes stay. Returns how many were removed.
int removestaletemporaries(const QString &folder);

// A fresh path inside the private folder ("<uuid><suffix>"); nothing is created. Two calls,
// from any threads, never give the same name. Empty when the folder cannot be made.
QString uniquetemppath(const QString &suffix = QString());

// Removes a file when the guard goes, on every path out of a call, unless released first:
// the one guard of the program's temporary files.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path = QString()) : m_path(std::move(path)) {}
    ~RemoveOnExit() { remove(); }
    RemoveOnExit(const RemoveOnExit &) = delete;
    RemoveOnExit &operator=(const RemoveOnExit &) = delete;

    const QString &path() const { return m_path; }
    // Guards `path` from now on (the file guarded before stays).
    void reset(QString path) { m_path = std::move(path); }
    // The file stays (it was renamed into place, say).
    void release() { m_path.clear(); }
    // Removes the file now (also when something else put a new file at its path).
    void remove();

private:
    QString m_path;
};

// A temporary file of one call: a unique name in the private folder, created empty with mode
// 0600 (never following or reusing an existing file) and removed when the object goes.
class TempFile
{
public:
    explicit TempFile(const QString &suffix = QString());
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool ok() const { return !path().isEmpty(); }
    const QString &path() const { return m_file.path(); }
    const QString &error() const { return m_error; }
    // Removes the file now (also when something else put a new file at its path).
    void remove() { m_file.remove(); }

private:
    RemoveOnExit m_file;
    QString m_error;
};

} // namespace sorrelin
