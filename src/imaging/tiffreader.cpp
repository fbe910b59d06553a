/*
 * Wraps a libtiff handle: opens a file by descriptor, selects one of its images and reads that
 * image's tags into a plain struct. Errors and warnings from libtiff go through the two handlers
 * into one Messages object, which open() empties and which outlives close(), so a failed open can
 * still be explained. Selecting an image leaves it current on the handle, and that is how
 * TiffDecoder reads its pixels after asking for its info.
 */
#include "imaging/tiffreader.h"

#include "imaging/orientation.h"
#include "system/inputfile.h"

#include <QFile>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>

#include <unistd.h>

namespace sorrelin {

// Error texts go into both lists, warnings into `all` only. Once `errorCount` exceeds the size of
// `errors`, the newest error has no text, which is how callers can tell.
struct TiffReader::Messages
{
    QStringList all;
    QStringList errors;
    qsizetype errorCount = 0; // also those past the kept ones
};

namespace {

// Caps `all`, so warnings use up the room too: after 200 warnings an error is counted but not
// kept.
constexpr int kMaxKeptMessages = 200;

QString formatMessage(const char *module, const char *fmt, va_list ap)
{
    char buffer[1024];
    // Longer messages are cut to 1023 bytes and the terminator.
    std::vsnprintf(buffer, sizeof buffer, fmt, ap);
    QString text = QString::fromUtf8(buffer);
    if (module && *module)
        text = QString::fromUtf8(module) + QStringLiteral(": ") + text;
    return text;
}

// Returning 1 tells libtiff the message is handled, so the global handlers stay silent.
int onError(TIFF *, void *userData, const char *module, const char *fmt, va_list ap)
{
    auto *messages = static_cast<TiffReader::Messages *>(userData);
    // Counted ahead of the cap, so comparing counts before and after a read reveals errors even
    // when texts are no longer kept.
    if (messages)
        ++messages->errorCount;
    if (messages && messages->all.size() < kMaxKeptMessages) {
        const QString text = formatMessage(module, fmt, ap);
        messages->all << text;
        messages->errors << text;
    }
    return 1;
}

int onWarning(TIFF *, void *userData, const char *module, const char *fmt, va_list ap)
{
    auto *messages = static_cast<TiffReader::Messages *>(userData);
    if (messages && messages->all.size() < kMaxKeptMessages)
        messages->all << formatMessage(module, fmt, ap);
    return 1;
}

} // namespace

// On the heap because libtiff holds this object's address as the handlers' user data while a file
// is open.
TiffReader::TiffReader() : m_messages(std::make_unique<Messages>()) {}

TiffReader::~TiffReader()
{
    // Runs before the members are destroyed, so a message raised while closing still finds its
    // Messages.
    close();
}

bool TiffReader::open(const QString &path)
{
    // Closing comes first, so whatever it reports about the former file is cleared below.
    close();
    m_messages->all.clear();
    m_messages->errors.clear();
    m_messages->errorCount = 0;

    const Result<int> opened = openinput(path);
    if (!opened.ok()) {
        m_messages->all << opened.error();
        m_messages->errors << opened.error();
        return false;
    }
    // The descriptor stays ours to close on every failure path until libtiff has opened the file.
    const int fd = opened.value();
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options) {
        ::close(fd);
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, m_messages.get());
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, m_messages.get());
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
    // "m": no memory mapping, so a file truncated under us is a read error, not a SIGBUS.
    m_tiff = TIFFFdOpenExt(fd, QFile::encodeName(path).constData(), "rm", options);
    // libtiff has copied the settings by now, whether or not the open succeeded.
    TIFFOpenOptionsFree(options);
    if (!m_tiff) {
        ::close(fd); // TIFFClose closes it once it opened
        return false;
    }

    // Read while the first directory is still the current one.
    m_firstTiled = TIFFIsTiled(m_tiff) != 0;
    // libtiff walks the directory chain with loop detection; we also cap its length.
    const tdir_t count = TIFFNumberOfDirectories(m_tiff);
    m_imageCount = count > tdir_t(kMaxImages) ? kMaxImages : int(count);
    return true;
}

// Can be called repeatedly or with nothing open; the messages are kept.
void TiffReader::close()
{
    if (m_tiff)
        TIFFClose(m_tiff);
    m_tiff = nullptr;
    m_imageCount = 0;
    m_firstTiled = false;
}

bool TiffReader::isOpen() const
{
    return m_tiff != nullptr;
}

bool TiffReader::setImage(int index)
{
    if (!m_tiff || index < 0 || index >= m_imageCount)
        return false;
    // The directory is already loaded, so it isn't read again.
    if (TIFFCurrentDirectory(m_tiff) == tdir_t(index))
        return true;
    return TIFFSetDirectory(m_tiff, tdir_t(index)) == 1;
}

// `index` counts from 0, where TiffDecoder's pages count from 1. Only a directory that cannot be
// selected or lacks a width or height gives nullopt; other missing tags leave libtiff's or the
// struct's default.
std::optional<TiffImageInfo> TiffReader::imageInfo(int index)
{
    if (!setImage(index))
        return std::nullopt;

    TiffImageInfo info;
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height))
        return std::nullopt;
    info.width = width;
    info.height = height;
    info.tiled = TIFFIsTiled(m_tiff) != 0;

    float xres = 0, yres = 0;
    // Zero, negative and NaN resolutions fail this test and leave the field as it was.
    if (TIFFGetField(m_tiff, TIFFTAG_XRESOLUTION, &xres) && xres > 0)
        info.xResolution = xres;
    if (TIFFGetField(m_tiff, TIFFTAG_YRESOLUTION, &yres) && yres > 0)
        info.yResolution = yres;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    // Any unit other than centimetre or none is taken as inches, which is also the default for a
    // missing tag.
    info.unit = unit == RESUNIT_CENTIMETER ? ResolutionUnit::Centimetre
                : unit == RESUNIT_NONE     ? ResolutionUnit::None
                                           : ResolutionUnit::Inch;

    uint16_t value = 0;
    if (TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &value))
        info.bitsPerSample = value;
    if (TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &value))
        info.samplesPerPixel = value;
    // Photometric has no default in libtiff, hence the plain getter here.
    if (TIFFGetField(m_tiff, TIFFTAG_PHOTOMETRIC, &value))
        info.photometric = value;
    if (TIFFGetFieldDefaulted(m_tiff, TIFFTAG_COMPRESSION, &value))
        info.compression = value;
    if (TIFFGetFieldDefaulted(m_tiff, TIFFTAG_ORIENTATION, &value))
        info.orientation = validorientation(value);
    return info;
}

QStringList TiffReader::messages() const
{
    // Returned by value, so a caller's list doesn't change as further messages arrive.
    return m_messages->all;
}

QStringList TiffReader::errors() const
{
    return m_messages->errors;
}

qsizetype TiffReader::errorCount() const
{
    return m_messages->errorCount;
}

} // namespace sorrelin
