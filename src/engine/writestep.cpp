#include "writestep.h"

#include "engine/runstate.h"
#include "pdftools/qpdfencryptor.h"
#include "platform/pause.h"

#include <QRandomGenerator>

namespace sorrelin {

PdfSecurity runsecurity(const RunOptions &options)
{
    PdfSecurity security;
    security.userPassword = options.mpdfpassword;
    security.ownerPassword = options.mpdffullpassword;
    security.allowCopy = options.mallowcopy;
    security.allowPrint = options.mallowprinting;
    if (security.ownerPassword.isEmpty() && !security.userPassword.isEmpty()) {
        QByteArray random(24, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
        security.ownerPassword = QString::fromLatin1(random.toBase64());
    }
    return security;
}

PdfDocumentInfo rowinfo(const RunOptions &options)
{
    return PdfDocumentInfo{options.ptitle, options.psubject, options.pauthor, QStringLiteral("Sorrelin"),
                           QStringLiteral("Sorrelin")};
}

PdfDocumentInfo mergedinfo(const RunOptions &options)
{
    return PdfDocumentInfo{options.ptitle, options.psubject, options.pauthor, options.metitle, options.metitle};
}

void recompressandpatch(const QString &path, const RunOptions &options, const PdfSecurity &security)
{
    qpdfencryptor::compresspdf(path, path, options.mpdfcompressionlevel, security.ownerPassword, security.userPassword);
    handover("recompressed");
    qpdfencryptor::perlpdfversion(path, options.mpdfversionnumber);
}

Status writestep(PdfOutputDocument &document, const QString &path, const RunOptions &options,
                 const PdfSecurity &security, const QStringList &protectedPaths)
{
    const Status written = document.write(path, security, protectedPaths);
    if (!written.ok())
        return written;
    handover("written");
    recompressandpatch(path, options, security);
    return Status::success();
}

void finishingpass(RunState &state, const QString &path, const QString &outputName, const RunOptions &options,
                   const PdfSecurity &security)
{
    state.logline(outputName + QStringLiteral(" is being Saved"));
    handover("saved");
    handover("finishing");
    if (!path.isEmpty())
        recompressandpatch(path, options, security);
}

} // namespace sorrelin
