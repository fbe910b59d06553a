/*
 * Builds pictures in one of three pixel formats and derives new ones from them, leaving the source
 * as it was. Images enter through a conversion that settles the kind; a deferred picture instead
 * shares one decoder between its copies, run on the first request for pixels. Functions that alter
 * only metadata copy the whole picture, attached file data included, while those that make new
 * pixels start from an empty picture and so lose that data.
 */
#include "imaging/picture.h"

#include "imaging/orientation.h"

#include <QPainter>

namespace sorrelin {

namespace {

const QList<QRgb> kMonoColours{qRgb(0, 0, 0), qRgb(255, 255, 255)};

double usable(double dpi)
{
    // A NaN fails the comparison too and becomes 72.
    return dpi > 0 ? dpi : 72.0;
}

QImage tomono(const QImage &image)
{
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
    if (mono.isNull())
        return mono;
    // Keep index 0 black and 1 white, whatever table the conversion chose.
    if (mono.colorTable() != kMonoColours) {
        // Going by colour rather than index flips the bits of a table with white first: index 0
        // there reads as grey 255 and is stored as 1.
        QImage fixed(mono.size(), QImage::Format_Mono);
        fixed.setColorTable(kMonoColours);
        for (int y = 0; y < mono.height(); ++y)
            for (int x = 0; x < mono.width(); ++x)
                fixed.setPixel(x, y, qGray(mono.pixel(x, y)) >= 128 ? 1 : 0);
        return fixed;
    }
    return mono;
}

} // namespace

bool withinPixelLimit(qint64 width, qint64 height)
{
    // Bounding each side by 2^28 first keeps the product within 2^56, which qint64 holds whatever
    // the arguments.
    return width > 0 && height > 0 && width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

Picture Picture::fromImage(const QImage &image, double xdpi, double ydpi)
{
    Picture p;
    p.m_xdpi = usable(xdpi);
    p.m_ydpi = usable(ydpi);
    if (image.isNull())
        return p;
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        p.m_kind = Kind::Mono;
        p.m_image = tomono(image);
        return p;
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        p.m_kind = Kind::Grey;
        p.m_image = image.convertToFormat(QImage::Format_Grayscale8);
        return p;
    default:
        break;
    }
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB888);
        // A new QImage has uninitialised pixels, so the white must go down before the painter
        // blends onto it.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        p.m_image = flat;
    } else {
        p.m_image = image.convertToFormat(QImage::Format_RGB888);
    }
    p.m_kind = Kind::Rgb;
    return p;
}

Picture Picture::deferred(QSize size, Kind kind, double xdpi, double ydpi, std::function<QImage()> decode)
{
    Picture p;
    p.m_xdpi = usable(xdpi);
    p.m_ydpi = usable(ydpi);
    // A refused request gives a null picture that keeps just the resolution: without m_deferred,
    // isNull() looks at the empty m_image.
    if (size.isEmpty() || !withinPixelLimit(size.width(), size.height()) || kind == Kind::Mono || !decode)
        return p;
    p.m_kind = kind;
    p.m_size = size;
    p.m_deferred = std::make_shared<Deferred>();
    p.m_deferred->decode = std::move(decode);
    return p;
}

const QImage &Picture::image() const
{
    if (!m_deferred)
        return m_image;
    Deferred &d = *m_deferred;
    // Threads that ask at the same time wait here for the one decode. A result of the wrong size
    // or format is dropped and d.image stays null, yet isNull() goes by m_size and still says
    // false, so callers check the image as well.
    std::call_once(d.once, [&] {
        QImage decoded = d.decode();
        const QImage::Format format = m_kind == Kind::Grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
        if (decoded.size() == m_size && decoded.format() == format)
            d.image = std::move(decoded);
        // Frees whatever the decoder captured, as it is not needed again.
        d.decode = nullptr;
    });
    return d.image;
}

template <typename T>
Picture Picture::with(T Picture::*field, const T &value) const
{
    Picture p = *this;
    p.*field = value;
    return p;
}

Picture Picture::withJpegData(const QByteArray &data) const
{
    return with(&Picture::m_jpegData, data);
}

Picture Picture::withPngData(const QByteArray &data) const
{
    return with(&Picture::m_pngData, data);
}

Picture Picture::withPredictors() const
{
    return with(&Picture::m_predicted, true);
}

Picture Picture::scaled(int width, int height) const
{
    if (isNull() || !withinPixelLimit(width, height))
        return Picture();
    if (width == this->width() && height == this->height())
        return *this; // the same pixels, with the data they came from
    Picture p;
    p.m_kind = m_kind;
    p.m_predicted = m_predicted; // smoothed, the pixels still suit the predictors
    p.m_orientation = m_orientation;
    p.m_xdpi = m_xdpi;
    p.m_ydpi = m_ydpi;
    if (m_kind == Kind::Mono) {
        // Smoothing needs levels between black and white, so 1-bit pixels go through grey and are
        // cut back to two colours afterwards.
        const QImage grey = image().convertToFormat(QImage::Format_Grayscale8);
        p.m_image = tomono(grey.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        p.m_image = image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (p.m_image.isNull())
        return Picture();
    return p;
}

Picture Picture::withResolution(double xdpi, double ydpi) const
{
    Picture p = *this;
    p.m_xdpi = usable(xdpi);
    p.m_ydpi = usable(ydpi);
    return p;
}

Picture Picture::withOrientation(int orientation) const
{
    return with(&Picture::m_orientation, validorientation(orientation));
}

Picture Picture::upright() const
{
    if (m_orientation == 1 || isNull())
        return *this;
    const QImage turned = uprightimage(image(), m_orientation);
    if (turned.isNull())
        return Picture();
    const bool swapped = swapssides(m_orientation);
    // When the sides swap, the resolutions swap with them: 300 by 200 dpi becomes 200 by 300.
    // fromImage() starts at orientation 1, so a second call returns the picture unchanged.
    Picture p = fromImage(turned, swapped ? m_ydpi : m_xdpi, swapped ? m_xdpi : m_ydpi);
    p.m_predicted = m_predicted;
    return p;
}

} // namespace sorrelin
