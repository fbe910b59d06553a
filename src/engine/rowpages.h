#pragma once

#include "engine/pageloader.h"
#include "engine/runoptions.h"
#include "imaging/picture.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace sorrelin {

class JobTable;
class PdfOutputDocument;
class RunState;

// The canonical paths of a job table's inputs: the files no output of the run may replace.
QSet<QString> inputset(const JobTable &table);

// One row's input and the pages its range selects.
struct RowPages
{
    QString inputName;
    QString inputPath;
    QString tag;         // the row tag: a tiled TIFF counts as one page
    QList<qint64> pages; // from 1
};

// The worker that appends. The roads size a resized PDF page by their own arithmetic, and the
// split road logs a PDF page's line before appending it, the merge road after.
enum class PageRoad { Split, Merge };

// What a road does once a picture page is in; false ends the row's pages as a failed page.
using PicturePageStep = std::function<bool(qint64 page, const Picture &picture)>;

// Appends rows' pages to a PdfOutputDocument, each page after its " Page N is being Processed"
// line (a PDF page on the merge road: after the page). One appender a worker: it holds the
// worker's own page loader. Both calls return false at the first page that fails; the pages
// before it stay in the document.
class RowPageAppender
{
public:
    RowPageAppender(RunState &state, const RunOptions &options, PageRoad road);

    // The pages of a PDF input, as they stand or resized by the run's resize mode. A row
    // without pages opens nothing.
    bool appendpdfpages(const RowPages &row, PdfOutputDocument &document);

    // The pictures of an image input, each appended to `document` and then handed to
    // `afterpage`. Without a document (JPG or PNG output) they go to `afterpage` only.
    bool appendpicturepages(const RowPages &row, PdfOutputDocument *document, const PicturePageStep &afterpage);

private:
    RunState &m_state;
    const RunOptions &m_options;
    const PageRoad m_road;
    PageLoader m_loader;
};

} // namespace sorrelin
