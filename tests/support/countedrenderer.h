#pragma once

#include "support/files.h"
#include "system/resources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace sorrelin::fixtures {

// While it lives, the resources folder is one of links to the real helpers in which the page
// renderer is the real one behind a script that logs each start: how many renderer processes a
// test's pages cost.
class CountedRenderer
{
public:
    CountedRenderer()
    {
        const QString real = resourcesfolder();
        for (const QString &name : entries(real)) {
            if (name != QLatin1String("pagerender"))
                QFile::link(QDir(real).filePath(name), m_folder.filePath(name));
        }
        m_ready = writeScript(m_folder.filePath("pagerender"),
                              "#!/bin/sh\necho started >> '" + QFile::encodeName(log()) + "'\nexec '" +
                                  QFile::encodeName(QDir(real).filePath("pagerender")) + "' \"$@\"\n");
        setresourcesfolder(m_folder.path());
    }
    ~CountedRenderer() { setresourcesfolder(QString()); }
    CountedRenderer(const CountedRenderer &) = delete;
    CountedRenderer &operator=(const CountedRenderer &) = delete;

    bool ready() const { return m_ready; }
    int starts() const { return int(fileBytes(log()).count('\n')); }

private:
    QString log() const { return m_folder.filePath("starts"); }

    QTemporaryDir m_folder;
    bool m_ready = false;
};

} // namespace sorrelin::fixtures
