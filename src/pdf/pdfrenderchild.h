#pragma once

#include "imaging/picture.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

namespace sorrelin {

// Bounds of one page render. Pages are drawn by the pagerender tool in a process of its own,
// so a page that takes all memory or never ends costs that page only.
struct PdfRenderBounds
{
    qint64 maxPixels = kMaxPixels; // a larger picture is refused before anything is drawn
    qint64 memoryBytes = 0;        // the renderer's address space; 0: renderermemory(pixels)
    int timeLimitMs = 0;           // 0: renderertime(pixels)
};

// The default bounds for a picture of `pixels` pixels: a fixed allowance for poppler, its
// libraries and the page's own resources, and room for the page bitmap and its copy.
qint64 renderermemory(qint64 pixels);
int renderertime(qint64 pixels);

// One page for the renderer: the top-left `size` pixels of page `index` drawn at `xdpi` by
// `ydpi`, on white, as poppler shows it (through the crop box, turned by /Rotate).
struct PdfRenderJob
{
    QString path; // the PDF file, or empty: `data` is the PDF, handed over on stdin
    QByteArray data;
    int index = 0;
    int pageCount = 0; // the renderer must count as many pages, else the file is unreadable to it
    QSize size;
    double xdpi = 72;
    double ydpi = 72;
};

struct PdfRenderOutcome
{
    enum class Status {
        Ok,
        Unreadable, // poppler cannot open the file as it stands (a password, damage, another page count)
        Failed,     // the page broke a bound, crashed the renderer or cannot be drawn
    };
    Status status = Status::Failed;
    QImage image; // Format_RGB888 of the job's size when Ok
    QString error;

    bool ok() const { return status == Status::Ok; }
};

// Runs the renderer and waits for it; works on any thread. Never throws; its temporary file is
// gone when this returns.
PdfRenderOutcome renderinchild(const PdfRenderJob &job, const PdfRenderBounds &bounds = {});

class ChildSession;
class TempFile;

// Renders pages of PDF files, one document after another, in one renderer process that stays
// up between them, so a worker's run of documents pays for one start. The document's name goes
// over the pipe with each page, never on a command line. Each page keeps its own bounds: its
// time limit (a page that overruns it ends the process), and the address space its bounds give
// it (a page that needs more than the running process has gets a new one). A page that fails,
// or a document the renderer cannot open, ends the process, and the next page starts another; a
// page that fails in a process that drew others before it is tried once more in a fresh one, so
// what earlier pages left behind cannot fail it. The thread's stop request ends the process at
// once. Use it on one thread.
class PdfRenderSession
{
public:
    PdfRenderSession();
    ~PdfRenderSession();
    PdfRenderSession(const PdfRenderSession &) = delete;
    PdfRenderSession &operator=(const PdfRenderSession &) = delete;

    // As renderinchild; a job whose PDF comes as `data` is rendered alone by renderinchild.
    PdfRenderOutcome render(const PdfRenderJob &job, const PdfRenderBounds &bounds = {});

private:
    PdfRenderOutcome once(const PdfRenderJob &job, qint64 memory, int timeLimitMs, bool &timedOut);
    void end();

    std::unique_ptr<ChildSession> m_child;
    std::unique_ptr<TempFile> m_picture; // where the running process draws its pages
    qint64 m_memory = 0;
    int m_served = 0; // pages the running process has drawn
};

// The renderer's path: pagerender in the resources folder.
QString pagerenderprogram();

} // namespace sorrelin
