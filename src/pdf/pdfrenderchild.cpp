#include "pdf/pdfrenderchild.h"

#include "pdf/pagerenderformat.h"
#include "system/childprocess.h"
#include "system/childsession.h"
#include "system/resources.h"
#include "system/tempfiles.h"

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

QString why(const ChildResult &child, int timeLimitMs)
{
    if (!child.started)
        return QStringLiteral("The page renderer cannot be started: ") + child.error;
    if (child.timedOut)
        return QStringLiteral("The page took longer than %1 seconds to render").arg(timeLimitMs / 1000.0);
    if (child.stopped)
        return QStringLiteral("The page render was stopped");
    if (child.crashed)
        return QStringLiteral("The page renderer stopped (the page broke its memory bound, or crashed it)");
    switch (child.exitCode) {
    case pagerender::Unrendered:
        return QStringLiteral("The page cannot be rendered (it is damaged, or needs more than its memory bound)");
    case pagerender::Unwritten:
        return QStringLiteral("The rendered page cannot be kept (is the temporary folder full?)");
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
    if (file.size() != qint64(sizeof header) + rowBytes * size.height() ||
        file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header) ||
        !pagerender::isheader(header, size.width(), size.height()))
        return failed(QStringLiteral("The page renderer wrote no usable picture"));
    QImage image(size, QImage::Format_RGB888);
    if (image.isNull())
        return failed(QStringLiteral("No memory for a %1 x %2 pixel page").arg(size.width()).arg(size.height()));
    for (int y = 0; y < size.height(); ++y) {
        if (file.read(reinterpret_cast<char *>(image.scanLine(y)), rowBytes) != rowBytes)
            return failed(QStringLiteral("The rendered page cannot be read: ") + file.errorString());
    }
    PdfRenderOutcome outcome;
    outcome.status = PdfRenderOutcome::Status::Ok;
    outcome.image = std::move(image);
    return outcome;
}

bool spoilheader(const QString &path)
{
    QFile file(path);
    const pagerender::Header spoilt{};
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) &&
           file.write(reinterpret_cast<const char *>(&spoilt), sizeof spoilt) == qint64(sizeof spoilt);
}

// What a renderer that ended, or answered, means for its page.
PdfRenderOutcome outcomeof(const ChildResult &child, int timeLimitMs, const QString &picture, QSize size)
{
    if (child.started && !child.timedOut && !child.crashed && child.exitCode == pagerender::Unreadable)
        return failed(PdfRenderOutcome::Status::Unreadable, QStringLiteral("poppler cannot open the document"));
    if (!child.ok())
        return failed(why(child, timeLimitMs));
    return readpicture(picture, size);
}

// The job's checks before any renderer runs; an empty text when it may run.
QString refusal(const PdfRenderJob &job, const PdfRenderBounds &bounds)
{
    const QSize size = job.size;
    if (!withinPixelLimit(size.width(), size.height()) || qint64(size.width()) * size.height() > bounds.maxPixels)
        return QStringLiteral("A %1 x %2 pixel page is too large").arg(size.width()).arg(size.height());
    if (job.index < 0 || job.pageCount < 1 || job.index >= job.pageCount || !(job.xdpi > 0) || !(job.ydpi > 0))
        return QStringLiteral("No such page to render");
    if (job.path.isEmpty() && job.data.isEmpty())
        return QStringLiteral("No document to render");
    return QString();
}

qint64 pixelsof(const PdfRenderJob &job)
{
    return qint64(job.size.width()) * job.size.height();
}

qint64 memoryfor(const PdfRenderJob &job, const PdfRenderBounds &bounds)
{
    return bounds.memoryBytes > 0 ? bounds.memoryBytes : renderermemory(pixelsof(job));
}

int timefor(const PdfRenderJob &job, const PdfRenderBounds &bounds)
{
    return bounds.timeLimitMs > 0 ? bounds.timeLimitMs : renderertime(pixelsof(job));
}

// The request line for a serving renderer, or empty when it would be too long.
QByteArray serverequest(const PdfRenderJob &job)
{
    const QByteArray name = QFile::encodeName(QFileInfo(job.path).absoluteFilePath());
    const std::string hex = pagerender::hexname(std::string_view(name.constData(), size_t(name.size())));
    QByteArray request = QByteArray::number(job.index) + ' ' + QByteArray::number(job.xdpi, 'g', 17) + ' ' +
                         QByteArray::number(job.ydpi, 'g', 17) + ' ' + QByteArray::number(job.size.width()) + ' ' +
                         QByteArray::number(job.size.height()) + ' ' + QByteArray::number(job.pageCount) + ' ' +
                         QByteArray::fromStdString(hex) + '\n';
    // The renderer reads a line of at most this many bytes, its line end included.
    if (size_t(request.size()) >= pagerender::kMaxRequestBytes)
        return QByteArray();
    return request;
}

} // namespace

qint64 renderermemory(qint64 pixels)
{
    return kMemoryAllowance + kMemoryPerPixel * std::max<qint64>(pixels, 0);
}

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
        if (const QString refused = refusal(job, bounds); !refused.isEmpty())
            return failed(refused);
        const QSize size = job.size;
        TempFile picture(QStringLiteral(".page"));
        if (!picture.ok())
            return failed(picture.error());

        const QString input = job.path.isEmpty() ? QStringLiteral("-") : QFileInfo(job.path).absoluteFilePath();
        const QStringList arguments{
            QStringLiteral("--page"),
            QString::number(job.index),
            QStringLiteral("--pages"),
            QString::number(job.pageCount),
            QStringLiteral("--resolution"),
            QString::number(job.xdpi, 'g', 17),
            QString::number(job.ydpi, 'g', 17),
            QStringLiteral("--size"),
            QString::number(size.width()),
            QString::number(size.height()),
            QStringLiteral("--memory"),
            QString::number(memoryfor(job, bounds)),
            QStringLiteral("--output"),
            picture.path(),
            // After "--": a file name that starts with a dash stays a file name.
            QStringLiteral("--"),
            input,
        };
        ChildOptions options;
        options.standardInput = job.path.isEmpty() ? job.data : QByteArray();
        options.timeLimitMs = timefor(job, bounds);
        options.discardOutput = true; // poppler's complaints about a damaged file, unbounded
        options.memoryLimitBytes = memoryfor(job, bounds);
        const ChildResult child = runchild(pagerenderprogram(), arguments, options);
        return outcomeof(child, options.timeLimitMs, picture.path(), size);
    } catch (const std::exception &e) {
        return failed(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

PdfRenderSession::PdfRenderSession() = default;

PdfRenderSession::~PdfRenderSession() = default;

void PdfRenderSession::end()
{
    m_child.reset();
    m_picture.reset();
    m_served = 0;
}

PdfRenderOutcome PdfRenderSession::render(const PdfRenderJob &job, const PdfRenderBounds &bounds)
{
    if (job.path.isEmpty())
        return renderinchild(job, bounds);
    try {
        if (const QString refused = refusal(job, bounds); !refused.isEmpty())
            return failed(refused);
        const qint64 memory = memoryfor(job, bounds);
        const int timeLimitMs = timefor(job, bounds);
        // More memory than the running renderer may take.
        if (m_child && memory > m_memory)
            end();
        const bool reused = m_child && m_served > 0;
        bool timedOut = false;
        PdfRenderOutcome outcome = once(job, memory, timeLimitMs, timedOut);
        // A hang is not tried again: it would cost its whole time limit once more.
        if (reused && outcome.status == PdfRenderOutcome::Status::Failed && !timedOut && !childstoprequested())
            outcome = once(job, memory, timeLimitMs, timedOut);
        return outcome;
    } catch (const std::exception &e) {
        end();
        return failed(QStringLiteral("The page cannot be rendered: ") + QString::fromUtf8(e.what()));
    }
}

// One try: the running renderer draws the page, or a new one is started for it. A page that
// fails leaves no renderer running.
PdfRenderOutcome PdfRenderSession::once(const PdfRenderJob &job, qint64 memory, int timeLimitMs, bool &timedOut)
{
    timedOut = false;
    const QByteArray request = serverequest(job);
    // A name too long for a request line: the caller hands the page over as data instead.
    if (request.isEmpty())
        return failed(PdfRenderOutcome::Status::Unreadable, QStringLiteral("The document's name is too long"));
    if (!m_child) {
        m_picture = std::make_unique<TempFile>(QStringLiteral(".page"));
        if (!m_picture->ok()) {
            const QString error = m_picture->error();
            end();
            return failed(error);
        }
        m_memory = memory;
        const QStringList arguments{
            QStringLiteral("--serve"),  QStringLiteral("--memory"), QString::number(memory),
            QStringLiteral("--output"), m_picture->path(),
        };
        ChildOptions options;
        options.timeLimitMs = timeLimitMs;
        options.memoryLimitBytes = memory;
        m_child = std::make_unique<ChildSession>(pagerenderprogram(), arguments, options);
    }
    const ChildSession::Answer answer = m_child->ask(request, timeLimitMs);
    if (answer.answered && answer.line == "done") {
        PdfRenderOutcome outcome = readpicture(m_picture->path(), job.size);
        if (!outcome.ok()) {
            end();
            return outcome;
        }
        ++m_served;
        // The picture is ours now. The file waits for the next page with its header spoilt, not
        // emptied (the renderer writes over it): a renderer that says it drew the next page
        // without drawing it gives no usable picture.
        if (!spoilheader(m_picture->path()))
            end();
        return outcome;
    }
    const ChildResult &ended = answer.ended;
    timedOut = ended.timedOut;
    // A word we do not know, or a flood of them: not our renderer.
    const bool unasked = answer.answered ||
                         (ended.started && !ended.timedOut && !ended.crashed && !ended.stopped && ended.exitCode == -1);
    // A renderer that ended by itself with Done drew the page as a single one does.
    PdfRenderOutcome outcome = unasked ? failed(QStringLiteral("The page renderer answered what it was not asked"))
                                       : outcomeof(ended, timeLimitMs, m_picture->path(), job.size);
    end();
    return outcome;
}

} // namespace sorrelin
