#include "worker.h"

#include "engine/pagefiles.h"
#include "engine/pageloader.h"
#include "engine/pageplans.h"
#include "engine/rowpages.h"
#include "engine/runtexts.h"
#include "engine/runworker.h"
#include "engine/statuslines.h"
#include "engine/writestep.h"
#include "inputlist/pageranges.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfrender.h"
#include "system/pause.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorrelin {

namespace {

// One row of a split worker: everything its page roads read and write.
struct Row
{
    qint64 index = 0;
    RowPages input; // its name, path, tag and selected pages
    QString baseName;
    QString outputFolder;
    QString outputName;
    QString outputPath;  // PDF output only; empty when no name could be claimed for it
    bool failed = false; // the input goes into the error list once, at the row's end
};

class SplitWorker
{
public:
    explicit SplitWorker(const SplitWorkerArgs &args)
        : m_args(args), m_state(*args.state), m_options(args.options), m_security(runsecurity(args.options)),
          m_pdfOutput(args.options.imageformat == OutputFormat::Pdf), m_inputFiles(inputset(args.table)),
          m_protected(m_inputFiles.cbegin(), m_inputFiles.cend()), m_pages(m_state, m_options, PageRoad::Split)
    {
    }

    void run()
    {
        for (qint64 row = m_args.firstRow; row <= m_args.lastRow; ++row) {
            if (!convertrow(row))
                return;
        }
    }

private:
    // False when the worker met the stop request.
    bool convertrow(qint64 index)
    {
        Row row;
        row.index = index;
        row.input.inputName = m_args.table.cell(index, JobTable::NameColumn);
        const QString folder = m_args.table.cell(index, JobTable::FolderColumn);
        row.input.inputPath = QDir(folder).filePath(row.input.inputName);
        row.input.tag = m_args.table.cell(index, JobTable::TagColumn);
        row.outputFolder = outputfolder(m_options.msavein, folder);

        if (!QFileInfo(row.input.inputPath).isFile()) {
            m_state.logline(missingline(row.input.inputName));
            m_state.adderror(row.input.inputPath);
            return true;
        }
        if (m_state.stoprequested()) {
            m_state.stopsplit(QStringLiteral("Processing Terminated by User "));
            return false;
        }

        // Anything that goes wrong from here on costs this row only: its input goes into the
        // error list and the worker goes on with its next row.
        try {
            convertexisting(row);
        } catch (...) {
            row.failed = true;
        }
        if (row.failed) {
            m_state.adderror(row.input.inputPath);
            // A failed row leaves no empty page folder of its own making (rmdir takes only an empty one).
            if (m_pageFolderRow == row.index && m_pageFolderMade && !m_pageFolder.isEmpty())
                QDir().rmdir(m_pageFolder);
        }
        m_state.addprogress(m_args.first);
        return true;
    }

    void convertexisting(Row &row)
    {
        row.baseName = QFileInfo(row.input.inputName).completeBaseName();
        if (m_pdfOutput) {
            // A name that cannot be claimed (its folder is missing, say) still lets the row
            // log its pages; its write then fails.
            const Result<ClaimedOutput> claimed = claimpdfoutput(row.outputFolder, row.baseName);
            row.outputName = claimed.ok() ? claimed.value().name : row.baseName + QStringLiteral(".PDF");
            row.outputPath = claimed.ok() ? claimed.value().path : QString();
        } else {
            row.outputName = row.baseName + pagefileextension();
        }
        m_state.setoutputpath(m_args.first, row.outputPath.isEmpty() ? QDir(row.outputFolder).filePath(row.outputName)
                                                                     : row.outputPath);

        PdfOutputDocument document;
        if (m_pdfOutput)
            document.setInfo(rowinfo(m_options));
        m_state.logline(processingline(row.input.inputName));

        const bool pdfInput = pagefilekind(row.input.inputName) == PageFileKind::Pdf;
        const PageList pages = threadgetpages(m_args.table, row.index);
        // A range of more pages than any document has: refused as a failed page.
        if (pages.truncated)
            row.failed = true;
        else
            row.input.pages = pages.pages;

        if (pdfInput && m_pdfOutput) {
            if (!m_pages.appendpdfpages(row.input, document))
                pagefailed(row);
            guardedwrite(row, document);
        } else if (pdfInput) {
            renderedpages(row);
        } else {
            imageinputpages(row, document);
            // A row that ended early keeps its pages written whole, as a finished one does.
            if (m_pdfOutput && document.appendedOnDisk())
                guardedwrite(row, document);
        }

        if (m_pdfOutput) {
            if (document.pageCount() == 0)
                row.failed = true; // nothing to show for it
            // The name was claimed by an empty file: a row that wrote nothing leaves nothing.
            if (!row.outputPath.isEmpty() && QFileInfo(row.outputPath).size() == 0 && QFile::remove(row.outputPath))
                row.outputPath.clear();
            if (!finishingpass(m_state, row.outputPath, row.outputName, m_options, m_security, document).ok())
                row.failed = true;
        }
    }

    // The write step; a failed write ends the row's pages like a failed page. A document
    // without pages is not written: such a file no reader opens.
    // Pages before a row's last may be appended to the file; the last page writes it whole.
    bool guardedwrite(Row &row, PdfOutputDocument &document, bool mayAppend = false)
    {
        m_state.beforewriting(row.outputPath);
        if (!row.outputPath.isEmpty() && document.pageCount() > 0 &&
            writestep(document, row.outputPath, m_options, m_security, m_protected, mayAppend).ok())
            return true;
        pagefailed(row);
        return false;
    }

    void pagefailed(Row &row) { row.failed = true; }

    QString pagefileextension() const
    {
        return m_options.imageformat == OutputFormat::Jpg ? QStringLiteral(".JPG") : QStringLiteral(".PNG");
    }

    // The page folder of a JPG or PNG row, claimed at its first page file.
    QString pagefolder(Row &row)
    {
        if (m_pageFolderRow != row.index) {
            m_pageFolderRow = row.index;
            const Result<QString> claimed =
                m_args.pageFolders->claim(row.outputFolder, row.baseName, &m_pageFolderMade);
            m_pageFolder = claimed.ok() ? claimed.value() : QString();
        }
        return m_pageFolder;
    }

    bool savefile(Row &row, const Picture &picture, qint64 page, const QString &mask)
    {
        // Any other output format writes nothing, and so makes no page folder either.
        if (m_options.imageformat != OutputFormat::Jpg && m_options.imageformat != OutputFormat::Png)
            return true;
        const QString folder = pagefolder(row);
        if (folder.isEmpty())
            return false;
        const QString name = pagefilename(row.baseName, page, mask, row.input.pages.size(), pagefileextension());
        return savepagefile(m_state, picture, folder + name, m_options, m_inputFiles).ok();
    }

    void imageinputpages(Row &row, PdfOutputDocument &document)
    {
        bool done = false;
        if (m_pdfOutput) {
            // Each page writes the file; the pages before the last may append to the file on disk.
            done = m_pages.appendpicturepages(row.input, &document, [&](qint64 page, const Picture &) {
                return guardedwrite(row, document, page != row.input.pages.last());
            });
        } else {
            const QString mask = pagenumbermask(row.input.pages);
            done = m_pages.appendpicturepages(row.input, nullptr, [&](qint64 page, const Picture &picture) {
                auto file = planimagefile(picture, m_options);
                return file.ok() && savefile(row, file.value(), page, mask);
            });
        }
        if (!done)
            pagefailed(row);
    }

    // A PDF input's pages drawn into page files for JPG or PNG output.
    void renderedpages(Row &row)
    {
        if (row.input.pages.isEmpty())
            return;
        const Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(row.input.inputPath);
        if (!opened.ok()) {
            pagefailed(row);
            return;
        }
        const std::shared_ptr<PdfDocument> input = opened.value();
        PdfPageRenderer renderer(input, &m_renderer);
        const QString mask = pagenumbermask(row.input.pages);
        for (const qint64 page : row.input.pages) {
            const auto shown =
                page >= 1 && page <= input->pageCount() ? renderer.shownsize(int(page - 1)) : std::nullopt;
            // Drawn straight at the page file's pixel size: no picture is scaled after drawing.
            const auto plan =
                shown ? planrenderedfile(*shown, m_options) : Result<RenderedFilePlan>::failure(QString());
            // A page whose file size cannot be planned is still read (drawn at 1 x 1 pixel), so its
            // page line is logged before it fails, as for a page whose file cannot be saved.
            auto rendered = !shown      ? Result<Picture>::failure(QString())
                            : plan.ok() ? renderer.render(int(page - 1), plan.value().pixels)
                                        : renderer.render(int(page - 1), QSize(1, 1));
            if (!rendered.ok()) {
                pagefailed(row);
                return;
            }
            m_state.logline(pageline(row.input.inputName, page));
            // Named points between the drawn page and its file, where a Stop or a test steps in.
            handover("rescale");
            handover("rescaled");
            handover("rescaled");
            if (!plan.ok() ||
                !savefile(row, rendered.value().withResolution(plan.value().dpi, plan.value().dpi), page, mask)) {
                pagefailed(row);
                return;
            }
        }
    }

    const SplitWorkerArgs &m_args;
    RunState &m_state;
    const RunOptions &m_options;
    const PdfSecurity m_security;
    const bool m_pdfOutput;
    const QSet<QString> m_inputFiles;
    const QStringList m_protected;
    RowPageAppender m_pages;     // holds this worker's own codec objects
    PdfRenderSession m_renderer; // the page renderer process of this worker's PDF rows, for the whole run
    qint64 m_pageFolderRow = -1;
    bool m_pageFolderMade = false; // by this worker, for its current row
    QString m_pageFolder;
};

} // namespace

void processsingle(const SplitWorkerArgs &args)
{
    if (args.state)
        runworker(*args.state, args.first, [&args] { SplitWorker(args).run(); });
}

} // namespace sorrelin
