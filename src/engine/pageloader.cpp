#include "pageloader.h"

#include "engine/runtexts.h"
#include "imaging/jpegcodec.h"
#include "imaging/pngcodec.h"
#include "imaging/tiffdecoder.h"
#include "inputlist/filelistmodel.h"
#include "system/inputfile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace sorrelin {

namespace {

enum class Content { Jpeg, Png, Tiff, Unknown };

// The image-source road reads by content, as the system's image decoding does.
Content sniff(const QString &path)
{
    QFile file;
    if (!openinput(file, path).ok())
        return Content::Unknown;
    const QByteArray head = file.read(8);
    if (head.startsWith("\xff\xd8\xff"))
        return Content::Jpeg;
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return Content::Png;
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4)) ||
        head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)))
        return Content::Tiff;
    return Content::Unknown;
}

Content imagesourcecontent(const QString &path, PageFileKind kind)
{
    const Content content = sniff(path);
    if (content != Content::Unknown)
        return content;
    return kind == PageFileKind::Png ? Content::Png : Content::Jpeg; // its own decoder says why not
}

qint64 scaledside(qint64 side, double factor)
{
    // Fractions are cut, not rounded: a side of 1001 at factor 0.5 gives 500.
    const double value = std::trunc(double(side) * factor);
    // The limit lies below the largest qint64, about 9.22e18, as converting a larger double is
    // undefined. Infinite, not-a-number and oversized results become 0.
    return std::isfinite(value) && std::fabs(value) < 9.0e18 ? qint64(value) : 0;
}

QString refused(const QString &path, const QString &why)
{
    return QStringLiteral("%1 %2").arg(QFileInfo(path).fileName(), why);
}

QString notapicture(const QString &path)
{
    return refused(path, QStringLiteral("is not a TIFF, JPEG or PNG file"));
}

// Reads the one image of a JPEG or PNG input through the reader its content asks for: its
// picture (decodejpeg, decodepng, decodetiff) or its header (jpegheader, pngheader, tiffheader).
template <typename T>
Result<T> readimagesource(const QString &path, PageFileKind kind, Result<T> (*jpeg)(const QString &),
                          Result<T> (*png)(const QString &), Result<T> (*tiff)(const QString &, qint64))
{
    switch (imagesourcecontent(path, kind)) {
    case Content::Jpeg:
        return jpeg(path);
    case Content::Png:
        return png(path);
    case Content::Tiff:
        // A TIFF under a JPEG or PNG name counts as a single image, so page 1 is read whichever
        // page the caller wanted.
        return tiff(path, 1);
    case Content::Unknown:
        break;
    }
    return Result<T>::failure(notapicture(path)); // imagesourcecontent never gives Unknown
}

} // namespace

PageFileKind pagefilekind(const QString &path)
{
    // Both lengths include the dot: "a.jpeg" matches by its last five characters, "a.jpg" by its
    // last four.
    const QString four = path.right(4), five = path.right(5);
    if (sametext(four, u".JPG") || sametext(five, u".JPEG") || sametext(five, u".JFIF"))
        return PageFileKind::Jpeg;
    if (sametext(four, u".PNG"))
        return PageFileKind::Png;
    if (sametext(four, u".TIF") || sametext(five, u".TIFF"))
        return PageFileKind::Tiff;
    if (sametext(four, u".PDF"))
        return PageFileKind::Pdf;
    return PageFileKind::Other;
}

PageLoader::PageLoader() = default;
PageLoader::~PageLoader() = default;

Result<TiffDecoder *> PageLoader::tiff(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_tiff.reset();
        return Result<TiffDecoder *>::failure(refused(path, QStringLiteral("is missing")));
    }
    if (m_tiff && m_tiff->path() == path && m_tiffSize == info.size() && m_tiffModified == info.lastModified())
        return Result<TiffDecoder *>::success(m_tiff.get());
    m_tiff = std::make_unique<TiffDecoder>();
    if (!m_tiff->open(path)) {
        const QString why = m_tiff->openError();
        m_tiff.reset();
        return Result<TiffDecoder *>::failure(why);
    }
    m_tiffSize = info.size();
    m_tiffModified = info.lastModified();
    return Result<TiffDecoder *>::success(m_tiff.get());
}

Result<Picture> PageLoader::loadpicpage(const QString &path, qint64 page)
{
    const PageFileKind kind = pagefilekind(path);
    switch (kind) {
    case PageFileKind::Jpeg:
    case PageFileKind::Png:
        return readimagesource(path, kind, decodejpeg, decodepng, decodetiff);
    case PageFileKind::Tiff: {
        const Result<TiffDecoder *> decoder = tiff(path);
        if (!decoder.ok())
            return Result<Picture>::failure(decoder.status());
        return decoder.value()->decode(page);
    }
    case PageFileKind::Pdf:
        return Result<Picture>::failure(refused(path, QStringLiteral("is a PDF file, whose pages are not pictures")));
    case PageFileKind::Other:
        break;
    }
    return Result<Picture>::failure(notapicture(path));
}

Status PageLoader::getpicdimension(const QString &path, qint64 page, const QString &rowTag, double percent,
                                   PictureMeasurement &out)
{
    if (sametext(rowTag, kTagTiled))
        page = 1;
    Result<ImageHeader> header = Result<ImageHeader>::failure(QString());
    const PageFileKind kind = pagefilekind(path);
    switch (kind) {
    case PageFileKind::Jpeg:
    case PageFileKind::Png:
        header = readimagesource(path, kind, jpegheader, pngheader, tiffheader);
        break;
    case PageFileKind::Tiff: {
        const Result<TiffDecoder *> decoder = tiff(path);
        header = decoder.ok() ? decoder.value()->header(page) : Result<ImageHeader>::failure(decoder.status());
        break;
    }
    case PageFileKind::Pdf:
    case PageFileKind::Other:
        out = PictureMeasurement();
        return Status::success();
    }
    if (!header.ok())
        return header.status();

    const ImageHeader &h = header.value();
    PictureMeasurement m;
    m.measured = true;
    m.orgWidth = h.size.width();
    m.orgHeight = h.size.height();
    m.xdpi = h.xdpi;
    m.ydpi = h.ydpi;
    m.widthPoints = m.orgWidth * 72.0 / (h.xdpi > 0 ? h.xdpi : 72.0);
    m.heightPoints = m.orgHeight * 72.0 / (h.ydpi > 0 ? h.ydpi : 72.0);
    const double factor = percent / 100.0;
    m.width = scaledside(m.orgWidth, factor);
    m.height = scaledside(m.orgHeight, factor);
    out = m;
    return Status::success();
}

} // namespace sorrelin
