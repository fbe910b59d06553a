#include "pdftools/pdftools.h"

#include "pdftools/filereplace.h"
#include "system/childprocess.h"
#include "system/resources.h"
#include "system/tempfiles.h"
#include "version.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <exempi/xmp.h>
#include <exempi/xmpconsts.h>

#include <mutex>

namespace sorrelin::qpdfencryptor {

namespace {

constexpr int exiftoolTimeLimitMs = 2 * 60 * 1000;

// One lock around the toolkit: two workers stamp two files at once, and the toolkit's
// own locking is not something to rely on.
QMutex g_xmpLock;

void initxmp()
{
    static std::once_flag once;
    std::call_once(once, [] { xmp_init(); });
}

// Reads the toolkit's last error code, so call it straight after the failed step, before another
// toolkit call can change it.
QString xmperror(const char *step)
{
    return QStringLiteral("XMP %1 failed (error %2)").arg(QLatin1String(step)).arg(xmp_get_error());
}

// Owns the UTF-8 bytes that the property table in stampxmp refers to, so it must outlive that
// table.
struct XmpValues
{
    QByteArray resolution, author, title, subject, software;
};

XmpValues xmpvalues(const ExifValues &values)
{
    // The order must match the members of XmpValues; all are QByteArray, so the compiler would not
    // notice a swap.
    return {values.dotsPerInch.toUtf8(), santitext(values.author.trimmed()).toUtf8(),
            santitext(values.title.trimmed()).toUtf8(), santitext(values.subject.trimmed()).toUtf8(),
            values.software.toUtf8()};
}

// Stamps the values through the toolkit. Unsupported when the toolkit cannot put a packet
// into this file at all; any other failure leaves exiftool to try.
Status stampxmp(const QString &path, const ExifValues &values)
{
    QMutexLocker locker(&g_xmpLock);
    initxmp();
    XmpFilePtr file = xmp_files_open_new(QFile::encodeName(path).constData(), XMP_OPEN_FORUPDATE);
    if (!file)
        return Status::failure(xmperror("open"));
    XmpPtr meta = xmp_files_get_new_xmp(file);
    if (!meta) {
        // No packet is no error: every JPEG we write starts without one and gets a new packet.
        if (xmp_get_error() != 0) {
            const Status unread = Status::failure(xmperror("read"));
            xmp_files_free(file);
            return unread;
        }
        meta = xmp_new_empty();
    }

    const XmpValues v = xmpvalues(values);
    const struct
    {
        const char *ns;
        const char *name;
        const QByteArray &value;
    } properties[] = {
        {NS_TIFF, "XResolution", v.resolution},
        {NS_TIFF, "YResolution", v.resolution},
        {NS_TIFF, "Artist", v.author},
        {NS_TIFF, "Author", v.author},
        {NS_XAP, "Title", v.title},
        {NS_XAP, "Subject", v.subject},
        {NS_TIFF, "Software", v.software},
    };
    Status outcome = Status::success();
    for (const auto &property : properties) {
        if (!xmp_set_property(meta, property.ns, property.name, property.value.constData(), 0)) {
            outcome = Status::failure(xmperror("set property"));
            break;
        }
    }
    if (outcome.ok()) {
        if (!xmp_files_can_put_xmp(file, meta))
            outcome = Status::failure(QStringLiteral("The XMP packet cannot be written into %1").arg(path),
                                      FailureKind::Unsupported);
        else if (!xmp_files_put_xmp(file, meta))
            outcome = Status::failure(xmperror("write"));
        else if (!xmp_files_close(file, XMP_CLOSE_SAFEUPDATE))
            outcome = Status::failure(xmperror("close"));
    }
    xmp_free(meta);
    xmp_files_free(file);
    return outcome;
}

} // namespace

QString exifsoftware(const QString &version)
{
    return QString::fromLatin1(kProductName) + QStringLiteral("  v") + version;
}

QString santitext(const QString &text)
{
    // No backslash before the quotes: neither road passes the text through a shell.
    QString s = text;
    // The replacements yield only straight quotes, which no later step matches, so their order
    // does not matter.
    s.replace(QChar(0x201C), QLatin1Char('"'));
    s.replace(QChar(0x201D), QLatin1Char('"'));
    s.replace(QChar(0x2018), QLatin1Char('\''));
    s.replace(QChar(0x2019), QLatin1Char('\''));
    s.replace(QChar(0x201A), QLatin1Char('\''));
    s.replace(QChar(0x201E), QLatin1Char('"'));
    s.replace(QChar(0x0060), QLatin1Char('\''));
    return s;
}

QStringList exiftoolarguments(const QString &path, const ExifValues &values)
{
    // Each value travels inside its own argument, so blanks and quotes in it need no quoting. The
    // software name is not passed on this road.
    const QString author = santitext(values.author.trimmed());
    const QString title = santitext(values.title.trimmed());
    const QString subject = santitext(values.subject.trimmed());
    // An absolute path starts with "/", so exiftool never takes the file for an option.
    QStringList arguments{QFileInfo(path).absoluteFilePath(), QStringLiteral("-XResolution=") + values.dotsPerInch,
                          QStringLiteral("-YResolution=") + values.dotsPerInch};
    // An argument such as -artist= with nothing after it would make exiftool delete the tag, so an
    // empty author is left out.
    if (!author.isEmpty())
        arguments << QStringLiteral("-artist=") + author << QStringLiteral("-author=") + author;
    if (!title.isEmpty())
        arguments << QStringLiteral("-xmp:title=") + title;
    if (!subject.isEmpty())
        arguments << QStringLiteral("-xmp:subject=") + subject;
    // Keeps exiftool from leaving a backup with _original added to its name beside the image.
    arguments << QStringLiteral("-overwrite_original_in_place");
    return arguments;
}

namespace {

// The XMP toolkit's temporary beside the file adds 5 bytes to its name, exiftool's 12.
constexpr qsizetype kStampTemporaryAdds = 12;

Status stampfile(const QString &path, const ExifValues &values)
{
    try {
        const Status stamped = stampxmp(path, values);
        if (stamped.ok() || stamped.kind() == FailureKind::Unsupported)
            return stamped;
        const QString &error = stamped.error();

        const QString exiftool = resourcesfolder() + QStringLiteral("/exiftool/exiftool");
        if (!QFileInfo(exiftool).isExecutable())
            return Status::failure(error + QStringLiteral("; exiftool is missing"));
        ChildOptions options;
        options.timeLimitMs = exiftoolTimeLimitMs;
        options.discardOutput = true;
        const ChildResult run = runchild(exiftool, exiftoolarguments(path, values), options);
        if (!run.ok())
            return Status::failure(error + QStringLiteral("; ") + run.error);
        return Status::success();
    } catch (const std::exception &e) {
        return Status::failure(QStringLiteral("The metadata stamp failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace

Status updateexif(const QString &path, const ExifValues &values)
{
    if (!QFileInfo(path).isFile())
        return Status::failure(QStringLiteral("%1 does not exist").arg(path));
    if (QFile::encodeName(QFileInfo(path).fileName()).size() + kStampTemporaryAdds <= 255)
        return stampfile(path, values);
    // The tools' temporaries would not fit beside it: a copy under a short name is stamped and
    // put back in its place.
    TempFile copy(QStringLiteral(".jpg"));
    if (!copy.ok())
        return Status::failure(copy.error());
    Status done = replacefile(path, copy.path());
    if (done.ok())
        done = stampfile(copy.path(), values);
    if (done.ok())
        done = replacefile(copy.path(), path);
    return done;
}

} // namespace sorrelin::qpdfencryptor
