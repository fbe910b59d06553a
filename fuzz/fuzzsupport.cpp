/*
 * Gives a fuzz target one scratch folder per process and writes its inputs there. The first call
 * of scratchfolder(), direct or through the other two functions, silences Qt, makes the folder and
 * arranges its removal; later calls reuse it. A folder or input that cannot be written aborts the
 * process.
 */
#include "fuzzsupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace sorrelin::fuzz {

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QString makefolder()
{
    qInstallMessageHandler(quiet);
    QByteArray base = qgetenv("TMPDIR");
    if (base.isEmpty())
        base = "/tmp";
    QByteArray pattern = base + "/sorrelin-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    // Static so that the captureless lambda can reach it, and built before atexit() is called, so
    // it still exists when the lambda runs.
    static QString folder;
    folder = QFile::decodeName(pattern);
    std::atexit([] { QDir(folder).removeRecursively(); });
    return folder;
}

} // namespace

const QString &scratchfolder()
{
    static const QString folder = makefolder();
    return folder;
}

QString scratchpath(const QString &name)
{
    return scratchfolder() + u'/' + name;
}

QString writeinput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = scratchpath(name);
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    // write() may take fewer bytes than asked, so the rest is offered again.
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

} // namespace sorrelin::fuzz
