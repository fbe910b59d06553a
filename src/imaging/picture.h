#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <memory>
#include <mutex>

namespace sorrelin {

// Pages larger than this many pixels are refused (a decompression bomb, or a resize gone
// wild), before any buffer is allocated.
constexpr qint64 kMaxPixels = qint64(1) << 28;
bool withinPixelLimit(qint64 width, qint64 height);

// A decoded page: pixels in one of three kinds, with the resolution of each axis.
//  - Mono: 1 bit per pixel (QImage::Format_Mono, colour 0 black, 1 white)
//  - Grey: 8 bits per pixel (QImage::Format_Grayscale8)
//  - Rgb:  8 bits per channel (QImage::Format_RGB888)
// A picture decoded from a JPEG file may carry that file's data: the same pixels, so a writer
// can embed them without a second lossy pass; one from a PNG may carry its coded data likewise.
// Any change to the pixels drops it. The pixels are as the file stores them; `orientation()`
// says how they are meant to be seen (see orientation.h).
class Picture
{
public:
    enum class Kind { Mono, Grey, Rgb };

    Picture() = default;

    // Takes `image` in the nearest kind: 1-bit images stay 1-bit, grey stays grey, everything
    // else becomes RGB (alpha composed onto white). A resolution <= 0 counts as 72 dpi.
    static Picture fromImage(const QImage &image, double xdpi = 72, double ydpi = 72);
    // A Grey or Rgb picture of `size` whose pixels are decoded only when first asked for (a
    // writer that embeds the file's own data never asks). `decode` gives them in the kind's
    // format (Grayscale8 or RGB888); anything else, or a failure, gives a null image.
    static Picture deferred(QSize size, Kind kind, double xdpi, double ydpi, std::function<QImage()> decode);

    bool isNull() const { return m_deferred ? m_size.isEmpty() : m_image.isNull(); }
    Kind kind() const { return m_kind; }
    int width() const { return size().width(); }
    int height() const { return size().height(); }
    QSize size() const { return m_deferred ? m_size : m_image.size(); }
    double xdpi() const { return m_xdpi; }
    double ydpi() const { return m_ydpi; }
    const QImage &image() const;

    // The JPEG file this picture's pixels came from unchanged, or empty.
    const QByteArray &jpegData() const { return m_jpegData; }
    Picture withJpegData(const QByteArray &data) const;
    // The zlib stream of a non-interlaced PNG file holding exactly these pixels (its IDAT data,
    // rows filtered by PNG's predictors), or empty.
    const QByteArray &pngData() const { return m_pngData; }
    Picture withPngData(const QByteArray &data) const;
    // Whether a writer's Flate should filter the rows by PNG's predictors first: set for the
    // pixels of a PNG file, which they suit (a scan's noise does not gain what they cost).
    bool predicted() const { return m_predicted; }
    Picture withPredictors() const;

    // Resampled to `width` x `height` (smoothly; 1-bit pictures stay 1-bit), same resolution.
    // Null when the size is empty or beyond the pixel limit.
    Picture scaled(int width, int height) const;
    Picture withResolution(double xdpi, double ydpi) const;

    // The file's EXIF or TIFF orientation, 1 to 8 (kept when the picture is resampled).
    int orientation() const { return m_orientation; }
    Picture withOrientation(int orientation) const;
    // The pixels turned as they are meant to be seen, with orientation 1 and the resolution
    // of each axis going with it. Itself when already upright; null when its pixels are.
    Picture upright() const;

private:
    // A copy with `field` set to `value`.
    template <typename T>
    Picture with(T Picture::*field, const T &value) const;

    struct Deferred
    {
        std::function<QImage()> decode;
        std::once_flag once;
        QImage image;
    };

    QImage m_image;
    std::shared_ptr<Deferred> m_deferred;
    QSize m_size;
    Kind m_kind = Kind::Rgb;
    double m_xdpi = 72;
    double m_ydpi = 72;
    QByteArray m_jpegData;
    QByteArray m_pngData;
    bool m_predicted = false;
    int m_orientation = 1;
};

} // namespace sorrelin
