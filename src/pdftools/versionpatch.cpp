#include "pdftools/pdftools.h"

#include "pdftools/pdfversions.h"
#include "system/childprocess.h"
#include "system/tempfiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace sorrelin::qpdfencryptor {

namespace {

// Rewrites the first "%PDF-" and the three characters after it on the file's first line only:
// the same bytes inside a stream are data. Only that line is written, in place (it keeps its
// length), after its old bytes went into the backup: a whole-file rewrite would copy the
// growing document once more after every page. A file that cannot be opened for writing (no
// write permission, in a writable folder) is moved to the backup and rewritten whole under
// its name with its permissions, as perl's -i does. Three-argument open takes the names as
// they are, so no name (a trailing "|", a leading "<") is taken for a command or a mode.
QString patchscript(const QString &version)
{
    return QStringLiteral(
               "my ($b, $f) = @ARGV; my $fh;"
               " unless (open($fh, '+<:raw', $f)) {"
               " open(my $in, '<:raw', $f) or die \"$f: $!\\n\";"
               " my $mode = (stat($in))[2] & 07777;"
               " rename($f, $b) or die \"backup: $!\\n\";"
               " open(my $out, '>:raw', $f) or die \"$f: $!\\n\"; chmod($mode, $out);"
               " while (<$in>) { s/%PDF-[^\\n]{3}/%PDF-%1/ if $. == 1; print {$out} $_ or die \"$f: $!\\n\"; }"
               " close($out) or die \"$f: $!\\n\"; exit 0; }"
               " my $line = <$fh>; exit 0 unless defined $line;"
               " my $old = $line; $line =~ s/%PDF-[^\\n]{3}/%PDF-%1/; exit 0 if $line eq $old;"
               " open(my $bk, '>:raw', $b) or die \"backup: $!\\n\";"
               " print {$bk} $old or die \"backup: $!\\n\"; close($bk) or die \"backup: $!\\n\";"
               " seek($fh, 0, 0) or die \"$f: $!\\n\"; print {$fh} $line or die \"$f: $!\\n\";"
               " close($fh) or die \"$f: $!\\n\";")
        .arg(version);
}

// The backup beside `target`: its name with "_orig.pdf", or where that name would be too long
// for the file system, a hidden temporary name that fits.
QString backuppath(const QString &target)
{
    const QFileInfo file(target);
    if (QFile::encodeName(file.fileName()).size() + 9 <= 255)
        return target + QStringLiteral("_orig.pdf");
    return QFile::decodeName(besidetemporarypath(target));
}

// Puts the backup back: a backup of the whole length replaces the file; a shorter one holds
// the leading bytes the patch rewrote, and goes back over them in place.
void restorebackup(const QString &backup, const QString &target, qint64 length)
{
    if (QFileInfo(backup).size() == length) {
        std::rename(QFile::encodeName(backup).constData(), QFile::encodeName(target).constData());
        return;
    }
    QFile saved(backup);
    QFile file(target);
    if (!saved.open(QIODevice::ReadOnly) || !file.open(QIODevice::ReadWrite))
        return;
    const QByteArray head = saved.readAll();
    if (head.size() > length || file.write(head) != head.size() || !file.flush())
        return; // the backup stays beside the file
    file.close();
    saved.close();
    QFile::remove(backup);
}

} // namespace

bool versionpatchchanges(const QString &path, int code)
{
    const QByteArray version = pdfheaderversion(code).toLatin1();
    if (version.size() != 3)
        return true; // the patch itself reports it
    // The patch opens the file for reading and writing, or else rewrites it whole.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return true;
    QByteArray head(4096, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, head.data(), size_t(head.size()), 0);
    ::close(fd);
    if (got < 0)
        return true;
    head.truncate(got);
    const qsizetype end = head.indexOf('\n');
    if (end < 0 && got == 4096)
        return true; // a first line longer than looked at
    const QByteArray line = end < 0 ? head : head.left(end);
    // The first "%PDF-" with three characters after it on the line, as the patch's pattern finds it.
    for (qsizetype at = line.indexOf("%PDF-"); at >= 0; at = line.indexOf("%PDF-", at + 1))
        if (at + 8 <= line.size())
            return line.mid(at + 5, 3) != version;
    return false;
}

int perltimelimitms(qint64 bytes)
{
    // The patch rewrites one line in place; a file it cannot open for writing is copied whole.
    return int(qMin<qint64>(10000 + qMax<qint64>(bytes, 0) / 1024, std::numeric_limits<int>::max()));
}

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
    const QString backup = backuppath(target);

    // A backup left from before is not this call's: it must never be restored over the file.
    if (QFileInfo::exists(backup))
        QFile::remove(backup);

    ChildOptions options;
    options.timeLimitMs = perltimelimitms(length);
    options.skipOnceTimedOut = true;
    // Any of these could make perl read or write the file as text.
    options.unsetEnvironment = {QStringLiteral("PERL_UNICODE"), QStringLiteral("PERLIO"), QStringLiteral("PERL5OPT"),
                                QStringLiteral("PERL5LIB")};
    const ChildResult run =
        runchild(QStringLiteral("perl"),
                 {QStringLiteral("-e"), patchscript(version), QStringLiteral("--"), backup, target}, options);
    const bool patched = run.ok() && QFileInfo(target).size() == length;
    if (!patched) {
        // perl may have changed the file already: the backup then holds what it was.
        if (QFileInfo::exists(backup))
            restorebackup(backup, target, length);
        if (!run.ok()) {
            const QString detail = QString::fromUtf8(run.standardError).trimmed();
            return Status::failure(run.error + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
        }
        return Status::failure(QStringLiteral("The version patch changed the length of %1").arg(path));
    }
    if (QFileInfo::exists(backup))
        QFile::remove(backup);
    return Status::success();
}

} // namespace sorrelin::qpdfencryptor
