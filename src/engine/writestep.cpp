#include "writestep.h"

#include "engine/runstate.h"
#include "engine/statuslines.h"
#include "pdftools/qpdfencryptor.h"
#include "platform/childprocess.h"
#include "platform/pause.h"

#include <QFileInfo>
#include <QStringList>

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
    return PdfDocumentInfo{options.ptitle, options.psubject, options.pauthor, options.metitle, options.metitle};
}

Status recompressandpatch(const QString &path, const RunOptions &options, const PdfSecurity &security)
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
    bool notSmaller = false;
    const Status compressed = qpdfencryptor::compresspdf(path, path, QString::number(options.mpdfcompressionlevel),
                                                         security.ownerPassword, security.userPassword, &notSmaller);
    if (!compressed.ok() && !notSmaller)
        failedstep(QStringLiteral("qf"),
                   QStringLiteral("%1 could not be recompressed: %2").arg(name, compressed.error()));
    handover("recompressed");
    const Status patched = qpdfencryptor::perlpdfversion(path, options.mpdfversionnumber);
    if (!patched.ok())
        failedstep(QStringLiteral("perl"),
                   QStringLiteral("The PDF version of %1 could not be set: %2").arg(name, patched.error()));
    return failed.isEmpty() && !givenup ? Status::success() : Status::failure(failed.join(u'\n'));
}

Status writestep(PdfOutputDocument &document, const QString &path, const RunOptions &options,
                 const PdfSecurity &security, const QStringList &protectedPaths, bool mayAppend)
{
    const Status written = document.write(path, security, protectedPaths, mayAppend);
    if (!written.ok())
        return written;
    handover("written");
    // Only the last pass counts: a later pass finishes the file anew.
    (void)recompressandpatch(path, options, security);
    return Status::success();
}

Status finishfile(RunState &state, const QString &path, const RunOptions &options, const PdfSecurity &security)
{
    const Status finished = recompressandpatch(path, options, security);
    if (!finished.ok())
        for (const QString &line : finished.error().split(u'\n', Qt::SkipEmptyParts))
            state.logline(line);
    return finished;
}

Status finishingpass(RunState &state, const QString &path, const QString &outputName, const RunOptions &options,
                     const PdfSecurity &security)
{
    state.logline(savingline(outputName));
    handover("saved");
    handover("finishing");
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Status::success(); // the row wrote nothing
    return finishfile(state, path, options, security);
}

} // namespace sorrelin
