/*
 * Reads PNG files into pictures and writes pictures as PNG files through libpng. Reading checks
 * the signature and parses the header, where the size and header queries stop; a full decode goes
 * on to pick a layout, has libpng expand the rows to it and blends alpha onto white. Writing
 * builds the whole file in memory and saves it only once encoding has succeeded. libpng errors
 * leave by longjmp, so each phase sets its own jump point, and a Reader or Writer in the outer
 * function's frame owns the libpng structures and frees them on return.
 */
#include "imaging/pngcodec.h"

#include "imaging/pngidat.h"
#include "system/inputfile.h"
#include "system/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sorrelin {

namespace {

// libpng reports errors through a handler that must not return; ours keeps the message and
// jumps back to the setjmp of the phase that is running. Warnings are dropped.
struct PngState
{
    // A plain array, so storing a message allocates nothing and leaves no object for the jump to
    // skip; longer messages are cut to 255 bytes.
    char message[256];
};

void onerror(png_structp png, png_const_charp text)
{
    auto *state = static_cast<PngState *>(png_get_error_ptr(png));
    if (state)
        std::snprintf(state->message, sizeof state->message, "%s", text ? text : "unknown error");
    png_longjmp(png, 1);
}

void onwarning(png_structp, png_const_charp) {}

// Plain C state shared by the phases; the caller's frame owns it, so a jump skips no
// destructor.
struct Reader
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngState state{};
    std::FILE *file = nullptr;

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    bool transparency = false;
    // Both stay 0 when the file states no resolution per metre; Picture::fromImage() then takes
    // 72.
    double xdpi = 0, ydpi = 0;

    Reader() = default;
    ~Reader()
    {
        // info is still null when readinfo() failed between the two creations.
        if (png)
            png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file)
            std::fclose(file);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    QString message() const { return QString::fromUtf8(state.message); }
};

bool readinfo(Reader &r)
{
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.state, onerror, onwarning);
    if (!r.png) {
        std::snprintf(r.state.message, sizeof r.state.message, "out of memory");
        return false;
    }
    r.info = png_create_info_struct(r.png);
    if (!r.info) {
        std::snprintf(r.state.message, sizeof r.state.message, "out of memory");
        return false;
    }
    // An error in a libpng call below comes back here with a nonzero value. The jump point is
    // valid only while this function runs, which is why readrows() sets its own.
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_init_io(r.png, r.file);
    // The pixel limit is checked on the product once the header is read.
    png_set_user_limits(r.png, png_uint_32(kMaxPixels), png_uint_32(kMaxPixels));
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &r.width, &r.height, &r.bitDepth, &r.colourType, &r.interlace, nullptr, nullptr);
    r.transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    png_uint_32 xppm = 0, yppm = 0;
    int unit = PNG_RESOLUTION_UNKNOWN;
    // With an unknown unit the two numbers give only the shape of a pixel, not a resolution, so
    // they are ignored.
    if (png_get_pHYs(r.png, r.info, &xppm, &yppm, &unit) && unit == PNG_RESOLUTION_METER && xppm > 0 && yppm > 0) {
        // There are 0.0254 metres to an inch: 11811 pixels per metre give 299.9994 dpi.
        r.xdpi = xppm * 0.0254;
        r.ydpi = yppm * 0.0254;
    }
    return true;
}

// What a row holds once libpng's transforms have run. The two alpha layouts are a halfway stage:
// their pixels end up as opaque grey or RGB.
enum class Layout { Mono, Grey, GreyAlpha, Rgb, RgbAlpha };

// The transforms that turn the file's pixels into `layout`, 8 bits a channel (Mono: as stored).
bool readrows(Reader &r, Layout layout, png_bytep *rows, size_t stride)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    if (layout != Layout::Mono) {
        if (r.colourType == PNG_COLOR_TYPE_PALETTE)
            png_set_palette_to_rgb(r.png);
        // Scales the values as well as widening them: in 2-bit grey, 1 becomes 85 and 3 becomes
        // 255.
        if (r.colourType == PNG_COLOR_TYPE_GRAY && r.bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(r.png);
        // Turns a transparent colour or palette entry into a real alpha channel, so decodepng()
        // has to count transparency as alpha when it picks the layout.
        if (r.transparency)
            png_set_tRNS_to_alpha(r.png);
        // Scales rather than cutting off the low byte: 255 of 65535 becomes 1, not 0.
        if (r.bitDepth == 16)
            png_set_scale_16(r.png);
    }
    png_set_interlace_handling(r.png);
    // Works out the row size from the transforms requested so far, so it comes after all of them
    // and before that size is asked for.
    png_read_update_info(r.png, r.info);
    // A row longer than the stride would run into the next one or past the buffer. A shorter one
    // is fine, as QImage pads its rows: 5 RGB pixels take 15 bytes of 16. png_error() does not
    // return but jumps to the setjmp above.
    if (png_get_rowbytes(r.png, r.info) > stride)
        png_error(r.png, "unexpected row size");
    png_read_image(r.png, rows);
    // Reads on to the end chunk, so a file cut off before it fails even when its rows were
    // complete.
    png_read_end(r.png, nullptr);
    return true;
}

QString cannotread(const QString &path, const QString &why)
{
    return QStringLiteral("%1 cannot be read as a PNG file: %2").arg(QFileInfo(path).fileName(), why);
}

Status openreader(Reader &r, const QString &path)
{
    const Result<std::FILE *> file = openinputstream(path);
    if (!file.ok())
        return Status::failure(cannotread(path, file.error()));
    // From here on the Reader closes the file, whichever way the caller returns.
    r.file = file.value();
    unsigned char signature[8];
    // A file shorter than eight bytes fails at the fread and is reported in the same way.
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return Status::failure(cannotread(path, QStringLiteral("no PNG signature")));
    // libpng checks the signature itself and needs those eight bytes again.
    std::rewind(r.file);
    if (!readinfo(r))
        return Status::failure(cannotread(path, r.message()));
    return Status::success();
}

// Composes 8-bit channels with a trailing alpha onto white.
inline unsigned char onwhite(unsigned value, unsigned alpha)
{
    // The 127 rounds to the nearest value: 50 at alpha 100 is 44525 / 255 = 174.6, stored as 175.
    // Alpha 0 gives 255, alpha 255 the value itself.
    return static_cast<unsigned char>((value * alpha + 255u * (255u - alpha) + 127u) / 255u);
}

// --- writing ---------------------------------------------------------------------------

struct Writer
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngState state{};
    std::vector<unsigned char> bytes;

    Writer() = default;
    ~Writer()
    {
        if (png)
            png_destroy_write_struct(&png, info ? &info : nullptr);
    }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
};

void onwrite(png_structp png, png_bytep data, png_size_t length)
{
    auto *writer = static_cast<Writer *>(png_get_io_ptr(png));
    // No exception may cross libpng's C frames, and a jump out of the handler would leave the
    // exception unfinished. So the failure is only noted there and raised as a libpng error after
    // the handler has ended.
    bool failed = false;
    try {
        writer->bytes.insert(writer->bytes.end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

// Has nothing to do but must exist: given null, libpng would use its own flush, which takes the io
// pointer for a FILE.
void onflush(png_structp) {}

png_uint_32 pixelspermetre(double dpi)
{
    // The file stores whole pixels per metre: 72 dpi is 2834.6, written as 2835.
    return png_uint_32(std::lround(dpi / 0.0254));
}

// The image must already be in the format that bitDepth and colourType describe, since its rows go
// to libpng as they are. On failure the reason, if libpng gave one, is in w.state.
bool encode(Writer &w, const QImage &image, int bitDepth, int colourType, double xdpi, double ydpi)
{
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.state, onerror, onwarning);
    if (!w.png)
        return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info)
        return false;
    if (setjmp(png_jmpbuf(w.png)))
        return false;
    png_set_write_fn(w.png, &w, onwrite, onflush);
    png_set_user_limits(w.png, png_uint_32(kMaxPixels), png_uint_32(kMaxPixels));
    png_set_IHDR(w.png, w.info, png_uint_32(image.width()), png_uint_32(image.height()), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(w.png, w.info, pixelspermetre(xdpi), pixelspermetre(ydpi), PNG_RESOLUTION_METER);
    png_write_info(w.png, w.info);
    for (int y = 0; y < image.height(); ++y)
        png_write_row(w.png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(w.png, nullptr);
    return true;
}

} // namespace

Result<ImageHeader> pngheader(const QString &path)
{
    Reader r;
    const Status opened = openreader(r, path);
    if (!opened.ok())
        return Result<ImageHeader>::failure(opened);
    // readinfo() has capped each side at kMaxPixels, so both fit an int. The resolutions are
    // passed on as read, 0 when the file states none.
    return Result<ImageHeader>::success({QSize(int(r.width), int(r.height)), r.xdpi, r.ydpi});
}

Result<QSize> pngsize(const QString &path)
{
    const auto header = pngheader(path);
    if (!header.ok())
        return Result<QSize>::failure(header.status());
    return Result<QSize>::success(header.value().size);
}

Result<Picture> decodepng(const QString &path)
{
    Reader r;
    const Status opened = openreader(r, path);
    if (!opened.ok())
        return Result<Picture>::failure(opened);
    // Each side can be within libpng's cap and the product still not: 100000 x 100000 is 10^10
    // pixels, well past 2^28. The check comes before the image below is allocated.
    if (!withinPixelLimit(r.width, r.height))
        return Result<Picture>::failure(
            cannotread(path, QStringLiteral("a %1 x %2 pixel image is too large").arg(r.width).arg(r.height)));

    const bool grey = r.colourType == PNG_COLOR_TYPE_GRAY || r.colourType == PNG_COLOR_TYPE_GRAY_ALPHA;
    const bool alpha = (r.colourType & PNG_COLOR_MASK_ALPHA) || r.transparency;
    Layout layout = Layout::Rgb;
    // Only opaque 1-bit grey stays 1-bit. With a transparent colour it needs the alpha path, 2-bit
    // and 4-bit grey widen to 8 bits, and a palette becomes RGB even with two entries.
    if (r.colourType == PNG_COLOR_TYPE_GRAY && r.bitDepth == 1 && !r.transparency)
        layout = Layout::Mono;
    else if (grey)
        layout = alpha ? Layout::GreyAlpha : Layout::Grey;
    else
        layout = alpha ? Layout::RgbAlpha : Layout::Rgb;

    const int w = int(r.width), h = int(r.height);
    const QImage::Format format = layout == Layout::Mono                                    ? QImage::Format_Mono
                                  : (layout == Layout::Grey || layout == Layout::GreyAlpha) ? QImage::Format_Grayscale8
                                                                                            : QImage::Format_RGB888;
    QImage image(w, h, format);
    if (image.isNull())
        return Result<Picture>::failure(cannotread(path, QStringLiteral("out of memory")));
    if (layout == Layout::Mono)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)}); // PNG grey: 0 black, 1 white

    // Pictures are opaque: pixels with alpha are read aside and composed onto white.
    const int channels = layout == Layout::GreyAlpha ? 2 : layout == Layout::RgbAlpha ? 4 : 0;
    std::vector<unsigned char> withAlpha(channels ? size_t(w) * size_t(h) * size_t(channels) : 0);
    // The vectors live in this frame, not in readrows(), so a jump there passes over no
    // destructor.
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    const size_t stride = channels ? size_t(w) * size_t(channels) : size_t(image.bytesPerLine());
    // With alpha libpng fills the side buffer, whose rows have no padding; otherwise it writes
    // straight into the image.
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = channels ? withAlpha.data() + size_t(y) * stride : image.scanLine(y);
    if (!readrows(r, layout, rows.data(), stride))
        return Result<Picture>::failure(cannotread(path, r.message()));

    if (channels) {
        for (int y = 0; y < h; ++y) {
            const unsigned char *in = rows[size_t(y)];
            unsigned char *out = image.scanLine(y);
            for (int x = 0; x < w; ++x, in += channels) {
                const unsigned a = in[channels - 1];
                if (channels == 2) {
                    out[x] = onwhite(in[0], a);
                } else {
                    out[3 * x] = onwhite(in[0], a);
                    out[3 * x + 1] = onwhite(in[1], a);
                    out[3 * x + 2] = onwhite(in[2], a);
                }
            }
        }
    }
    Picture picture = Picture::fromImage(image, r.xdpi, r.ydpi).withPredictors();
    // Stored as a PDF keeps it (8-bit grey or RGB, opaque, rows in order), its compressed data
    // goes into the PDF as it is. 1-bit pictures do better as the writer's G4.
    const bool passable = !r.transparency && r.interlace == PNG_INTERLACE_NONE && r.bitDepth == 8 &&
                          (r.colourType == PNG_COLOR_TYPE_GRAY || r.colourType == PNG_COLOR_TYPE_RGB);
    if (passable) {
        // An empty result is no error: the picture keeps its decoded pixels and simply carries no
        // data to pass through.
        const QByteArray data = pngimagedata(path);
        if (!data.isEmpty())
            picture = picture.withPngData(data);
    }
    return Result<Picture>::success(picture);
}

Status writepng(const Picture &picture, const QString &path)
{
    if (picture.isNull())
        return Status::failure(QStringLiteral("There is no picture to write to %1").arg(path));
    // Runs the decoder of a deferred picture if nothing has asked for its pixels yet.
    QImage image = picture.image();
    int bitDepth = 8, colourType = PNG_COLOR_TYPE_RGB;
    switch (picture.kind()) {
    case Picture::Kind::Mono:
        // Index 0 is black and 1 white, which is PNG's 1-bit grey as it stands.
        bitDepth = 1;
        colourType = PNG_COLOR_TYPE_GRAY;
        if (image.format() != QImage::Format_Mono)
            image = image.convertToFormat(QImage::Format_Mono);
        break;
    case Picture::Kind::Grey:
        colourType = PNG_COLOR_TYPE_GRAY;
        if (image.format() != QImage::Format_Grayscale8)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        break;
    case Picture::Kind::Rgb:
        if (image.format() != QImage::Format_RGB888)
            image = image.convertToFormat(QImage::Format_RGB888);
        break;
    }
    // Also catches a deferred picture whose decode failed, which the isNull() check above lets
    // through because it knows only the promised size.
    if (image.isNull())
        return Status::failure(QStringLiteral("The picture for %1 cannot be prepared").arg(path));

    Writer w;
    if (!encode(w, image, bitDepth, colourType, picture.xdpi(), picture.ydpi()))
        return Status::failure(
            QStringLiteral("%1 cannot be encoded: %2").arg(path, QString::fromUtf8(w.state.message)));

    return savewholefile(path, reinterpret_cast<const char *>(w.bytes.data()), qint64(w.bytes.size()));
}

} // namespace sorrelin
