#pragma once

// A folder on a full disk: a small tmpfs mounted for one test, where writes fail with
// "No space left on device" once fill() used up its space. /dev/full cannot stand in, since a
// file is written beside its target, in the same folder. Mounting needs root and a kernel
// that lets the test mount; where it cannot, ok() is false and why() says so.

#include <QString>
#include <QTemporaryDir>

namespace sorrelin::fixtures {

class FullFolder
{
public:
    FullFolder();
    ~FullFolder();
    FullFolder(const FullFolder &) = delete;
    FullFolder &operator=(const FullFolder &) = delete;

    bool ok() const { return m_mounted; }
    const QString &why() const { return m_why; }
    QString path(const QString &name = QString()) const;
    // Takes every byte still free: from now on a new file cannot get a single block.
    bool fill();

private:
    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    QString m_why;
};

} // namespace sorrelin::fixtures
