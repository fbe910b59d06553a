#include "writestep.h"

#include "engine/pagelevel.h"
#include "engine/runstate.h"
#include "engine/statuslines.h"
#include "pdftools/pdftools.h"
#include "system/childprocess.h"
#include "system/pause.h"

#include <QFileInfo>
#include <QStringList>

#include <atomic>

namespace sorrelin {

PdfSecurity runsecurity(const RunOptions &options)
{
    PdfSecurity security;
    security.userPassword = options.mpdfpassword;
    security.ownerPassword = options.mpdffullpassword;
    security.allowCopy = options.mallowcopy;
    security.allowPrint = options.mallowprinting;
    // One owner password for the whole run, so qf reopens and rewrites the file with it.
    return withownerpassword(security);
}

PdfDocumentInfo rowinfo(const RunOptions &options)
{
    const QString product = QString::fromLatin1(kProductName);
    return PdfDocumentInfo{options.ptitle, options.psubject, options.pauthor, product, product};
}

PdfDocumentInfo mergedinfo(const RunOptions &options)
{
    // The last two fields carry metitle here, where a split row's PDF has the product name.
    return PdfDocumentInfo{options.ptitle, options.psubject, options.pauthor, options.metitle, options.metitle};
}

namespace {

std::atomic<bool> passesForced{false};

struct Passes
{
    Status status = Status::success();
    bool qfLeftUndone = false; // qf was to run and failed
};

// Recompression and version patch of a written file: qf only when it may change the file, perl
// only when the header is not the run's version. Both are tried; a failure names the steps
// that failed, for the log, one line each. qf's result not being smaller is no failure: the
// file is simply kept as it was written.
Passes runpasses(const QString &path, const RunOptions &options, const PdfSecurity &security, bool qfMayChange)
{
    const QString name = QFileInfo(path).fileName();
    QStringList failed;
    // A helper the run gave up on has its one line in the log; its files fail without one each.
    bool givenup = false;
    const auto failedstep = [&](const QString &helper, const QString &line) {
        if (childtimedout(helper))
            givenup = true;
        else
            failed << line;
    };
    Passes passes;
    if (qfMayChange || passesForced) {
        bool notSmaller = false;
        const Status compressed = qpdfencryptor::compresspdf(
            path, path, options.mpdfcompressionlevel, security.ownerPassword, security.userPassword, &notSmaller);
        if (!compressed.ok() && !notSmaller) {
            failedstep(QStringLiteral("qf"),
                       QStringLiteral("%1 could not be recompressed: %2").arg(name, compressed.error()));
            passes.qfLeftUndone = qfMayChange;
        }
    }
    handover("recompressed");
    if (passesForced || qpdfencryptor::versionpatchchanges(path, options.mpdfversionnumber)) {
        const Status patched = qpdfencryptor::perlpdfversion(path, options.mpdfversionnumber);
        if (!patched.ok())
            failedstep(QStringLiteral("perl"),
                       QStringLiteral("The PDF version of %1 could not be set: %2").arg(name, patched.error()));
    }
    handover("patched");
    passes.status = failed.isEmpty() && !givenup ? Status::success() : Status::failure(failed.join(u'\n'));
    return passes;
}

} // namespace

void setpassesforcedfortests(bool forced)
{
    passesForced = forced;
}

Status writestep(PdfOutputDocument &document, const QString &path, const RunOptions &options,
                 const PdfSecurity &security, const QStringList &protectedPaths, bool mayAppend)
{
    const Status written = document.write(path, security, protectedPaths, mayAppend);
    if (!written.ok())
        return written;
    handover("written");
    // Pages the file held before were finished with it; a pass that failed on them is owed.
    const bool qfMayChange = document.passOwed() || qfmaychange(document, options, PagesToExamine::LastWritten);
    // Only the last pass counts: a later pass finishes the file anew.
    document.setPassOwed(runpasses(path, options, security, qfMayChange).qfLeftUndone);
    return Status::success();
}

Status finishfile(RunState &state, const QString &path, const RunOptions &options, const PdfSecurity &security,
                  const PdfOutputDocument &document)
{
    // Every page, not only those of the last write: a step before may have left qf's work undone.
    const Status finished =
        runpasses(path, options, security, qfmaychange(document, options, PagesToExamine::All)).status;
    if (!finished.ok())
        for (const QString &line : finished.error().split(u'\n', Qt::SkipEmptyParts))
            state.logline(line);
    return finished;
}

Status finishingpass(RunState &state, const QString &path, const QString &outputName, const RunOptions &options,
                     const PdfSecurity &security, const PdfOutputDocument &document)
{
    state.logline(savingline(outputName));
    handover("saved");
    handover("finishing");
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Status::success(); // the row wrote nothing
    return finishfile(state, path, options, security, document);
}

} // namespace sorrelin
