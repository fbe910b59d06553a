#pragma once

#include <QString>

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

// Temporary files beside a file being replaced are named ".<name>.<process id>-<unique>.tmp":
// the start of that name for `target`, up to and with the "-".
QString besideprefix(const QString &target);
// Removes the temporaries beside `target` that processes of this user left when they were
// killed in the middle of a write; those of running processes stay.
void removestalebeside(const QString &target);

// A fresh path inside the private folder ("<uuid><suffix>"); nothing is created. Two calls,
// from any threads, never give the same name. Empty when the folder cannot be made.
QString uniquetemppath(const QString &suffix = QString());

// A temporary file of one call: a unique name in the private folder, created empty with mode
// 0600 (never following or reusing an existing file) and removed when the object goes.
class TempFile
{
public:
    explicit TempFile(const QString &suffix = QString());
    ~TempFile();
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;

    bool ok() const { return !m_path.isEmpty(); }
    const QString &path() const { return m_path; }
    const QString &error() const { return m_error; }
    // Removes the file now (also when something else put a new file at its path).
    void remove();

private:
    QString m_path;
    QString m_error;
};

} // namespace sorrelin
