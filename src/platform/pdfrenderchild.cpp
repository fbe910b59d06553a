/*
 * Renders one PDF page in a separate program, so the page's memory and time are bounded and a
 * crash there ends only the child. renderinchild checks the job, reserves a temporary picture
 * file, passes the document by path or through stdin, and waits. The child's end state and exit
 * code then become an outcome. Only after exit code 0 is the picture read back, and its size and
 * header have to match the request before pixels are taken.
 */
#include "pdfrenderchild.h"

#include "platform/childprocess.h"
#include "platform/pagerenderformat.h"
#include "platform/resources.h"
#include "platform/tempfiles.h"

#include <QFile>
#include <QFileInfo>

namespace sorrelin {

namespace {

// poppler, Qt and their libraries map about 100 MB; the rest is for the page's fonts, decoded
// images and content. The page bitmap is 4 bytes a pixel, and Qt may copy it once.
constexpr qint64 kMemoryAllowance = qint64(1) << 30;
constexpr qint64 kMemoryPerPixel = 8;
// A page poppler draws in well under a second here; a minute is for very heavy pages.
constexpr int kTimeAllowanceMs = 60000;
constexpr qint64 kTimePerMegapixelMs = 1000;

PdfRenderOutcome failed(PdfRenderOutcome::Status status, const QString &error)
{
    PdfRenderOutcome outcome;
    outcome.status = status;
    outcome.error = error;
    return outcome;
}

PdfRenderOutcome failed(const QString &error)
{
    return failed(PdfRenderOutcome::Status::Failed, error);
}

// The order matters: the exit code says something only about a child that started and ended by
// itself, and one flagged both timed out and crashed is reported as timed out.
QString why(const ChildResult &child, int timeLimitMs)
{
    if (!child.started)
        return QStringLiteral("The page renderer cannot be started: ") + child.error;
    if (child.timedOut)
        return QStringLiteral("The page took longer than %1 seconds to render").arg(timeLimitMs / 1000.0);
    if (child.crashed)
        return QStringLiteral("The page renderer stopped (the page broke its memory bound, or crashed it)");
    switch (child.exitCode) {
    case pagerender::Unrendered:
        return QStringLiteral("The page cannot be rendered (it is damaged, or needs more than its memory bound)");
    case pagerender::Unwritten:
        return QStringLiteral("The rendered page cannot be kept (is the temporary folder full?)");
    // Usage ends up here with any unknown code; renderinchild handles Unreadable before calling
    // this.
    default:
        return QStringLiteral("The page renderer ended with exit code %1").arg(child.exitCode);
    }
}

// The picture file the renderer wrote, checked against what was asked for.
PdfRenderOutcome readpicture(const QString &path, QSize size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("The rendered page cannot be read: ") + file.errorString());
    const qint64 rowBytes = qint64(size.width()) * 3;
    pagerender::Header header{};
    // The length has to match exactly, so a cut-off file is refused before the image is allocated.
    // For 612 x 792 that is 16 + 1836 * 792 = 1454128 bytes.
    if (file.size() != qint64(sizeof header) + rowBytes * size.height() ||
        file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header) ||
        !pagerender::isheader(header, size.width(), size.height()))
        return failed(QStringLiteral("The page renderer wrote no usable picture"));
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull())
        return failed(QStringLiteral("No memory for a %1 x %2 pixel page").arg(size.width()).arg(size.height()));
    // Read row by row because QImage pads its scan lines to 4 bytes and the file does not: 10
    // pixels take 30 bytes there, 32 in the image.
    for (int y = 0; y < size.height(); ++y) {
        if (file.read(reinterpret_cast<char *>(image.scanLine(y)), rowBytes) != rowBytes)
            return failed(QStringLiteral("The rendered page cannot be read: ") + file.errorString());
    }
    PdfRenderOutcome outcome;
    outcome.status = PdfRenderOutcome::Status::Ok;
    outcome.image = std::move(image);
    return outcome;
}

} // namespace

// 1000000 pixels give 1073741824 + 8000000 = 1081741824 bytes; a negative count is taken as 0.
qint64 renderermemory(qint64 pixels)
{
    return kMemoryAllowance + kMemoryPerPixel * std::max<qint64>(pixels, 0);
}

// Multiplying before dividing keeps part megapixels: 2500000 pixels give 60000 + 2500 = 62500 ms.
int renderertime(qint64 pixels)
{
    return int(kTimeAllowanceMs + kTimePerMegapixelMs * std::max<qint64>(pixels, 0) / 1000000);
}

QString pagerenderprogram()
{
    return resourcesfolder() + QStringLiteral("/pagerender");
}

PdfRenderOutcome renderinchild(const PdfRenderJob &job, const PdfRenderBounds &bounds)
{
    try {
        const QSize size = job.size;
        if (!withinPixelLimit(size.width(), size.height()) || qint64(size.width()) * size.height() > bounds.maxPixels)
            return failed(QStringLiteral("A %1 x %2 pixel page is too large").arg(size.width()).arg(size.height()));
        // Written as !(x > 0) so that a NaN resolution is refused too.
        if (job.index < 0 || job.pageCount < 1 || job.index >= job.pageCount || !(job.xdpi > 0) || !(job.ydpi > 0))
            return failed(QStringLiteral("No such page to render"));
        if (job.path.isEmpty() && job.data.isEmpty())
            return failed(QStringLiteral("No document to render"));
        const qint64 pixels = qint64(size.width()) * size.height();

        TempFile picture(QStringLiteral(".page"));
        if (!picture.ok())
            return failed(picture.error());

        // The path wins when both path and data are given. Being absolute, it does not depend on
        // the child's folder, and a file named "-" is not mistaken for stdin.
        const QString input = job.path.isEmpty() ? QStringLiteral("-") : QFileInfo(job.path).absoluteFilePath();
        // 17 significant digits carry a double through text unchanged.
        const QStringList arguments{
            QStringLiteral("--page"), QString::number(job.index),
            QStringLiteral("--pages"), QString::number(job.pageCount),
            QStringLiteral("--resolution"), QString::number(job.xdpi, 'g', 17), QString::number(job.ydpi, 'g', 17),
            QStringLiteral("--size"), QString::number(size.width()), QString::number(size.height()),
            QStringLiteral("--memory"), QString::number(bounds.memoryBytes > 0 ? bounds.memoryBytes : renderermemory(pixels)),
            QStringLiteral("--output"), picture.path(),
            // After "--": a file name that starts with a dash stays a file name.
            QStringLiteral("--"), input,
        };
        ChildOptions options;
        options.standardInput = job.path.isEmpty() ? job.data : QByteArray();
        options.timeLimitMs = bounds.timeLimitMs > 0 ? bounds.timeLimitMs : renderertime(pixels);
        options.discardOutput = true; // poppler's complaints about a damaged file, unbounded
        // The same bound the child is told through --memory, here enforced by the system.
        options.memoryLimitBytes = bounds.memoryBytes > 0 ? bounds.memoryBytes : renderermemory(pixels);
        const ChildResult child = runchild(pagerenderprogram(), arguments, options);
        // Kept apart from the other failures so the caller can tell a document poppler cannot open
        // from a page that fails to render.
        if (child.started && !child.timedOut && !child.crashed && child.exitCode == pagerender::Unreadable)
            return failed(PdfRenderOutcome::Status::Unreadable, QStringLiteral("poppler cannot open the document"));
        if (!child.ok())
            return failed(why(child, options.timeLimitMs));
        return readpicture(picture.path(), size);
    } catch (const std::exception &e) {
        return failed(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace sorrelin
