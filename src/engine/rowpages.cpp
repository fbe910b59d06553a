#include "rowpages.h"

#include "engine/pagefiles.h"
#include "engine/pdfpages.h"
#include "engine/runstate.h"
#include "engine/statuslines.h"
#include "inputlist/jobtable.h"
#include "pdf/pdfdocument.h"

namespace sorrelin {

// Rows whose paths have the same canonical form share one entry, so a path looked up in the set
// must go through canonicalfile too.
QSet<QString> inputset(const JobTable &table)
{
    QSet<QString> files;
    for (qint64 r = 0; r < table.rowCount(); ++r)
        files.insert(canonicalfile(table.row(r).filePath()));
    return files;
}

RowPageAppender::RowPageAppender(RunState &state, const RunOptions &options, PageRoad road)
    : m_state(state), m_options(options), m_road(road)
{
}

bool RowPageAppender::appendpdfpages(const RowPages &row, PdfOutputDocument &document)
{
    if (row.pages.isEmpty())
        return true;
    const Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(row.inputPath);
    if (!opened.ok())
        return false;
    const bool merging = m_road == PageRoad::Merge;
    for (const qint64 page : row.pages) {
        // A page the document does not have fails before its line on both roads.
        if (page < 1 || page > opened.value()->pageCount())
            return false;
        if (!merging)
            m_state.logline(pageline(row.inputName, page));
        const Status appended = merging ? appendmergedpdfinputpage(document, opened.value(), page, m_options)
                                        : appendpdfinputpage(document, opened.value(), page, m_options);
        if (!appended.ok())
            return false;
        if (merging)
            m_state.logline(pageline(row.inputName, page));
    }
    return true;
}

bool RowPageAppender::appendpicturepages(const RowPages &row, PdfOutputDocument *document,
                                         const PicturePageStep &afterpage)
{
    for (const qint64 page : row.pages) {
        m_state.logline(pageline(row.inputName, page));
        auto picture = loadimagepage(m_loader, row.inputPath, page, row.tag, m_options);
        if (!picture.ok())
            return false;
        if (document && !appendimagepage(*document, picture.value(), m_options).ok())
            return false;
        // The step is optional, and calling an empty std::function would throw.
        if (afterpage && !afterpage(page, picture.value()))
            return false;
    }
    return true;
}

} // namespace sorrelin
