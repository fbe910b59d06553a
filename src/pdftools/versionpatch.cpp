#include "qpdfencryptor.h"

#include "pdftools/pdfversions.h"
#include "platform/childprocess.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace sorrelin::qpdfencryptor {

namespace {

constexpr int perlTimeLimitMs = 2 * 60 * 1000;

// Rewrites the first "%PDF-" and the three characters after it on the file's first line only:
// the same bytes inside a stream are data. <<>> opens the file name with three-argument open,
// so no name (a trailing "|", a leading "<") is taken for a command or a mode.
QString patchscript(const QString &version)
{
    return QStringLiteral("$^I = '_orig.pdf'; while (<<>>) { s/%PDF-[^\\n]{3}/%PDF-%1/ if $. == 1; print; }")
        .arg(version);
}

} // namespace

Status perlpdfversion(const QString &path, int code)
{
    const QString version = pdfheaderversion(code);
    if (version.isEmpty())
        return Status::failure(QStringLiteral("Unknown PDF version code %1").arg(code));
    const QFileInfo file(path);
    if (!file.isFile())
        return Status::failure(QStringLiteral("%1 does not exist").arg(path));
    const qint64 length = file.size();
    const QString target = file.absoluteFilePath();
    const QString backup = target + QStringLiteral("_orig.pdf");

    ChildOptions options;
    options.timeLimitMs = perlTimeLimitMs;
    // Any of these could make perl read or write the file as text.
    options.unsetEnvironment = {QStringLiteral("PERL_UNICODE"), QStringLiteral("PERLIO"), QStringLiteral("PERL5OPT"),
                                QStringLiteral("PERL5LIB")};
    const ChildResult run = runchild(QStringLiteral("perl"), {QStringLiteral("-e"), patchscript(version),
                                                               QStringLiteral("--"), target}, options);
    const bool patched = run.ok() && QFileInfo(target).size() == length;
    if (!patched) {
        // perl may have moved the file aside already: the backup is then the only intact copy.
        if (QFileInfo::exists(backup))
            std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(target).constData());
        if (!run.ok())
            return Status::failure(run.error + QStringLiteral(": ") + QString::fromUtf8(run.standardError).trimmed());
        return Status::failure(QStringLiteral("The version patch changed the length of %1").arg(path));
    }
    if (QFileInfo::exists(backup))
        QFile::remove(backup);
    return Status::success();
}

} // namespace sorrelin::qpdfencryptor
