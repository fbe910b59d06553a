#include "mergeworker.h"

#include "engine/pagefiles.h"
#include "engine/pageloader.h"
#include "engine/rowpages.h"
#include "engine/runworker.h"
#include "engine/statuslines.h"
#include "engine/writestep.h"
#include "inputlist/pageranges.h"
#include "system/childprocess.h"
#include "system/pause.h"

#include <QDir>
#include <QFileInfo>

namespace sorrelin {

namespace {

class MergeWorker
{
public:
    explicit MergeWorker(const MergeWorkerArgs &args)
        : m_args(args), m_state(*args.state), m_options(args.options), m_security(runsecurity(args.options)),
          m_inputFiles(inputset(args.table)), m_pages(m_state, m_options, PageRoad::Merge)
    {
    }

    void run()
    {
        // The merged file's name is a bare file name: folders in it (from a received
        // settings profile, say) never lead the output out of the chosen folder.
        const QString name = QFileInfo(m_options.newfilename).fileName();
        if (name.isEmpty() || name == u"." || name == u"..") {
            m_state.logline(QStringLiteral("The Combined Filename \"%1\" is not a file name: nothing was merged")
                                .arg(m_options.newfilename));
            return;
        }
        m_name = name;
        m_output = QDir(m_options.tfilename).filePath(name);
        m_state.setoutputpath(true, m_output);
        if (m_inputFiles.contains(canonicalfile(m_output))) {
            m_state.logline(QStringLiteral("%1 is one of the files to merge: nothing was merged").arg(name));
            return;
        }

        PdfOutputDocument merged;
        merged.setInfo(mergedinfo(m_options));
        const qint64 last = m_args.table.lastRowIndex();
        // The last row whose file is there writes the file whole; the rows before it may append.
        qint64 lastPresent = last;
        while (lastPresent > 0 && !QFileInfo(inputpath(lastPresent)).isFile())
            --lastPresent;
        for (qint64 i = 0; i <= last; ++i) {
            const QString inputName = m_args.table.cell(i, JobTable::NameColumn);
            const QString inputPath = inputpath(i);
            if (!QFileInfo(inputPath).isFile()) {
                m_state.logline(missingline(inputName));
                m_state.adderror(inputPath);
                continue;
            }
            if (m_state.stoprequested()) {
                m_state.stopmerge(QStringLiteral("Processing Terminated By User "));
                break;
            }
            try {
                mergerow(merged, i, inputName, inputPath, i < lastPresent);
            } catch (...) {
                m_state.adderror(inputPath);
            }
            m_state.setprogress(true, i + 1);
            if (i == last) {
                // The name the file is written under, without the folders that were stripped.
                m_state.logline(savingline(m_name));
                handover("saved");
            }
        }

        // A run that ended before that row (a stop, or later rows with nothing to add) leaves
        // its pages written whole, as a finished one does.
        if (m_written && merged.appendedOnDisk())
            writemerged(merged, QString(), false);

        // The tail finishes the file once more, also after a stop; a run that wrote nothing
        // leaves any file of that name alone.
        handover("finishing");
        if (m_written) {
            // This pass is what a stop leaves the file with, so the stop request that led here
            // does not end its helpers; their time limits still bound them.
            const ChildStopScope finishing([] { return false; });
            // The file stays valid; the error list names it as the one left unfinished.
            if (!finishfile(m_state, m_output, m_options, m_security, merged).ok())
                m_state.adderror(m_output);
        } else if (merged.pageCount() == 0) {
            m_state.logline(QFileInfo::exists(m_output)
                                ? QStringLiteral("No page was merged: %1 was left as it was").arg(m_name)
                                : QStringLiteral("No page was merged: %1 was not written").arg(m_name));
        }
    }

private:
    QString inputpath(qint64 i) const
    {
        return QDir(m_args.table.cell(i, JobTable::FolderColumn)).filePath(m_args.table.cell(i, JobTable::NameColumn));
    }

    // Rows before the last may append their pages to the file; the last one writes it whole.
    void mergerow(PdfOutputDocument &merged, qint64 i, const QString &inputName, const QString &inputPath,
                  bool mayAppend)
    {
        m_state.logline(processingline(inputName));
        const bool pdfInput = pagefilekind(inputPath) == PageFileKind::Pdf;
        RowPages row{inputName, inputPath, m_args.table.cell(i, JobTable::TagColumn), {}};
        const PageList pages = threadgetpages(m_args.table, i);
        if (pages.truncated)
            m_state.adderror(inputPath);
        else
            row.pages = pages.pages;
        // The row's pages go in whole; the file is written once after them.
        const bool appended =
            pdfInput ? m_pages.appendpdfpages(row, merged) : m_pages.appendpicturepages(row, &merged, {});
        if (!appended)
            m_state.adderror(inputPath);

        // Nothing is written before the first page: an empty file would replace an earlier one.
        if (merged.pageCount() == 0)
            return;
        writemerged(merged, inputPath, mayAppend);
    }

    // A failed write puts the row being merged, when there is one, on the error list.
    void writemerged(PdfOutputDocument &merged, const QString &inputPath, bool mayAppend)
    {
        const QStringList protectedPaths(m_inputFiles.cbegin(), m_inputFiles.cend());
        m_state.beforewriting(m_output);
        if (writestep(merged, m_output, m_options, m_security, protectedPaths, mayAppend).ok())
            m_written = true;
        else if (!inputPath.isEmpty())
            m_state.adderror(inputPath);
        else
            m_state.adderror(m_output);
    }

    const MergeWorkerArgs &m_args;
    RunState &m_state;
    const RunOptions &m_options;
    const PdfSecurity m_security;
    const QSet<QString> m_inputFiles;
    RowPageAppender m_pages; // holds this worker's own codec objects
    QString m_name;
    QString m_output;
    bool m_written = false;
};

} // namespace

void processmergeall(const MergeWorkerArgs &args)
{
    if (args.state)
        runworker(*args.state, true, [&args] { MergeWorker(args).run(); });
}

} // namespace sorrelin
