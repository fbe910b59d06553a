#include "pdftools/pdftools.h"

#include "pdf/pdfdocument.h"
#include "pdftools/filereplace.h"
#include "system/childprocess.h"
#include "system/filesink.h"
#include "system/pause.h"
#include "system/resources.h"
#include "system/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace sorrelin::qpdfencryptor {

namespace {

// qf's exit code when the filter changes no image: it wrote nothing, and the file stays.
constexpr int qfUnchanged = 5;

// What the result of a locked source gets back from it.
struct KeptSource
{
    bool accessibility = true, extract = true, assemble = true, annotateAndForm = true, formFilling = true,
         modifyOther = true;
    qpdf_r3_print_e print = qpdf_r3p_full;
    // The information dictionary's entries, as new direct objects (strings and names).
    std::vector<std::pair<std::string, QPDFObjectHandle>> info;
};

KeptSource keepsource(QPDF &pdf)
{
    KeptSource kept;
    kept.accessibility = pdf.allowAccessibility();
    kept.extract = pdf.allowExtractAll();
    kept.assemble = pdf.allowModifyAssembly();
    kept.annotateAndForm = pdf.allowModifyAnnotation();
    kept.formFilling = pdf.allowModifyForm();
    kept.modifyOther = pdf.allowModifyOther();
    kept.print = pdf.allowPrintHighRes() ? qpdf_r3p_full : pdf.allowPrintLowRes() ? qpdf_r3p_low : qpdf_r3p_none;
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        for (const std::string &key : info.getKeys()) {
            QPDFObjectHandle value = info.getKey(key);
            if (value.isString())
                kept.info.emplace_back(key, QPDFObjectHandle::newUnicodeString(value.getUTF8Value()));
            else if (value.isName())
                kept.info.emplace_back(key, QPDFObjectHandle::newName(value.getName()));
        }
    }
    return kept;
}

// Opens a protected source with the owner password, else with the user password.
Result<std::shared_ptr<PdfDocument>> opensource(const QString &path, const QString &owner, const QString &user)
{
    Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(path);
    if (opened.kind() != FailureKind::Locked)
        return opened;
    for (const QString &password : {owner, user}) {
        if (password.isEmpty())
            continue;
        Result<std::shared_ptr<PdfDocument>> unlocked = PdfDocument::open(path, password);
        if (unlocked.ok())
            return unlocked;
    }
    return Result<std::shared_ptr<PdfDocument>>::failure(QStringLiteral("Neither password opens %1").arg(path),
                                                         FailureKind::Locked);
}

// Writes `pdf` over the temporary file at `path` through a sink that never throws inside qpdf:
// a full or failing disk fails the write instead of ending the program.
Status writetemporary(QPDF &pdf, const QString &path, const std::function<void(QPDFWriter &)> &configure)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Status::failure(QStringLiteral("Cannot write %1: %2").arg(path, qt_error_string(errno)));
    const struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    FileSink sink(fd);
    {
        QPDFWriter writer(pdf);
        writer.setOutputPipeline(&sink);
        configure(writer);
        writer.write();
    }
    sink.finish();
    if (sink.error() != 0)
        return Status::failure(QStringLiteral("Cannot write %1: %2").arg(path, qt_error_string(sink.error())));
    return Status::success();
}

// The locked road's last write: qf's output with the source's information, passwords and permissions.
Status writeprotected(const QString &from, const QString &to, const KeptSource &kept, const QString &owner,
                      const QString &user)
{
    Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(from);
    if (!opened.ok())
        return Status::failure(opened.error());
    QPDF &pdf = *opened.value()->qpdf();
    if (!kept.info.empty()) {
        QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
        for (const auto &[key, value] : kept.info)
            info.replaceKey(key, value);
        pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(info));
    }
    // QPDFWriter keeps pointers to the passwords: keep the buffers alive until it has written.
    const QByteArray userBytes = user.toUtf8();
    const QByteArray ownerBytes = (owner.isEmpty() ? user : owner).toUtf8();
    return writetemporary(pdf, to, [&](QPDFWriter &writer) {
        writer.setR6EncryptionParameters(userBytes.constData(), ownerBytes.constData(), kept.accessibility,
                                         kept.extract, kept.assemble, kept.annotateAndForm, kept.formFilling,
                                         kept.modifyOther, kept.print, true);
    });
}

Status notsmaller(qint64 after, qint64 before)
{
    return Status::failure(
        QStringLiteral("The recompressed file is not smaller (%1 bytes, was %2)").arg(after).arg(before));
}

qint64 filesize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

Status compress(const QString &src, const QString &dst, int level, const QString &owner, const QString &user,
                bool &notSmaller)
{
    if (!QFileInfo(src).isFile())
        return Status::failure(QStringLiteral("%1 does not exist").arg(src));
    const QString tool = resourcesfolder() + QStringLiteral("/qf");
    if (!QFileInfo(tool).isExecutable())
        return Status::failure(QStringLiteral("The recompression tool qf is missing"));

    TempFile filter(QStringLiteral(".qfilter"));
    if (!filter.ok())
        return Status::failure(filter.error());
    {
        QFile file(filter.path());
        const QByteArray line = filterdescription(level).toUtf8() + '\n';
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(line) != line.size() || !file.flush())
            return Status::failure(QStringLiteral("Cannot write the filter description: %1").arg(file.errorString()));
    }

    // qf opens a locked source itself: the passwords go to it on its standard input, never on
    // its command line, and it writes its output unprotected (0600, private folder). The
    // source is opened here only once qf has changed something.
    const RemoveOnExit output(uniquetemppath(QStringLiteral(".pdf")));
    if (output.path().isEmpty())
        return Status::failure(QStringLiteral("The private temporary folder cannot be made"));
    const qint64 before = filesize(src);
    ChildOptions options;
    options.timeLimitMs = qftimelimitms(before);
    options.skipOnceTimedOut = true;
    QStringList arguments{QStringLiteral("--unchanged-exit")};
    if (!owner.isEmpty() || !user.isEmpty()) {
        arguments << QStringLiteral("--password-stdin");
        for (const QString &password : {owner, user})
            if (!password.isEmpty())
                options.standardInput += password.toUtf8() + '\n';
    }
    arguments << src << filter.path() << output.path();
    const ChildResult run = runchild(tool, arguments, options);
    // A qf that was killed may have left its half-written file beside the output; one that
    // ended by itself removed it.
    if (run.started && (run.timedOut || run.stopped || run.crashed)) {
        const QFileInfo outputInfo(output.path());
        const QDir outputFolder = outputInfo.absoluteDir();
        for (const QString &stray : outputFolder.entryList(
                 {QStringLiteral(".") + outputInfo.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden))
            QFile::remove(outputFolder.filePath(stray));
    }
    if (run.started && !run.timedOut && !run.crashed && run.exitCode == qfUnchanged) {
        notSmaller = true; // nothing to gain: the file stays as it is, which is no failure
        return Status::failure(QStringLiteral("The recompression changes no image"));
    }
    if (!run.ok()) {
        const QString detail = QString::fromUtf8(run.standardError).trimmed();
        return Status::failure(run.error + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
    }

    Result<std::shared_ptr<PdfDocument>> opened = opensource(src, owner, user);
    if (!opened.ok())
        return Status::failure(opened.error());
    const int pages = opened.value()->pageCount();
    const bool locked = opened.value()->needsPassword();
    const KeptSource kept = keepsource(*opened.value()->qpdf());
    opened.value().reset();

    // An output that cannot replace the file for its size is not opened at all (at low levels
    // qf mostly gives the input's size back).
    if (!locked) {
        const qint64 after = filesize(output.path());
        if (after < 0 || after >= before) {
            notSmaller = after >= 0;
            return notsmaller(after, before);
        }
    }

    const Result<std::shared_ptr<PdfDocument>> result = PdfDocument::open(output.path());
    if (!result.ok())
        return Status::failure(QStringLiteral("qf wrote no readable PDF: %1").arg(result.error()));
    if (result.value()->pageCount() != pages)
        return Status::failure(
            QStringLiteral("qf's output has %1 pages instead of %2").arg(result.value()->pageCount()).arg(pages));

    QString candidate = output.path();
    std::optional<TempFile> protectedOutput;
    if (locked) {
        protectedOutput.emplace(QStringLiteral(".pdf"));
        if (!protectedOutput->ok())
            return Status::failure(protectedOutput->error());
        const Status written = writeprotected(output.path(), protectedOutput->path(), kept, owner, user);
        if (!written.ok())
            return written;
        const Result<std::shared_ptr<PdfDocument>> check =
            PdfDocument::open(protectedOutput->path(), user.isEmpty() ? owner : user);
        if (!check.ok() || check.value()->pageCount() != pages)
            return Status::failure(QStringLiteral("The protected result cannot be read back"));
        candidate = protectedOutput->path();
    }

    const qint64 after = filesize(candidate);
    notSmaller = after >= 0 && after >= before;
    if (after < 0 || after >= before)
        return notsmaller(after, before);

    const Status replaced = replacefile(candidate, dst);
    if (!replaced.ok())
        return replaced;
    handover("replaced");
    return Status::success();
}

} // namespace

int qftimelimitms(qint64 bytes)
{
    // qf decodes and codes every picture again: well under a second a megabyte.
    return int(qMin<qint64>(30000 + qMax<qint64>(bytes, 0) / 256, std::numeric_limits<int>::max()));
}

Status compresspdf(const QString &src, const QString &dst, int level, const QString &ownerPassword,
                   const QString &userPassword, bool *notSmaller)
{
    bool kept = false;
    if (notSmaller)
        *notSmaller = false;
    // Nothing escapes into the worker: qpdf, files and memory all fail here as a Status.
    try {
        const Status status = compress(src, dst, level, ownerPassword, userPassword, kept);
        if (notSmaller)
            *notSmaller = kept && !status.ok();
        return status;
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("Recompression failed: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        return Status::failure(QStringLiteral("Recompression failed"));
    }
}

} // namespace sorrelin::qpdfencryptor
