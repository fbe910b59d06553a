#include "imaging/jpegcodec.h"

#include "imaging/orientation.h"
#include "imaging/pdfimagestreams.h"
#include "system/inputfile.h"
#include "system/savefile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h first: jerror.h's message list depends on its configuration.
#include <jpeglib.h>

#include <jerror.h>

namespace sorrelin {

namespace {

// Progressive files may hold any number of scans, each a full pass over the coefficients;
// far more than any encoder writes is a file built to make us spin.
constexpr int kMaxScans = 1000;
constexpr long kMaxDecoderMemory = 3L * 1024 * 1024 * 1024;

// libjpeg's default error handler prints and calls exit(). Ours jumps back to the call that
// set `jump`, with the message kept. Warnings are silent, except that those meaning the
// decoder had to make up pixels mark the image as damaged.
struct JpegError
{
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool damaged;
};

void onerror(j_common_ptr cinfo)
{
    auto *error = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

void onoutput(j_common_ptr) {}

void onmessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    auto *error = reinterpret_cast<JpegError *>(cinfo->err);
    cinfo->err->num_warnings++;
    switch (cinfo->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        if (!error->damaged) {
            error->damaged = true;
            (*cinfo->err->format_message)(cinfo, error->message);
        }
        break;
    default:
        break; // harmless: extraneous bytes, unknown JFIF revision, bad ICC marker ...
    }
}

void initerror(JpegError &error)
{
    jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onerror;
    error.mgr.output_message = onoutput;
    error.mgr.emit_message = onmessage;
    error.message[0] = '\0';
    error.damaged = false;
}

void onprogress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor)
        return;
    auto *dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > kMaxScans) {
        auto *error = reinterpret_cast<JpegError *>(cinfo->err);
        std::snprintf(error->message, sizeof error->message, "More than %d scans", kMaxScans);
        std::longjmp(error->jump, 1);
    }
}

// Everything that lives across setjmp is plain C data in here, owned by the caller's frame:
// nothing with a destructor is skipped by a jump.
struct Decoder
{
    jpeg_decompress_struct cinfo;
    JpegError error;
    jpeg_progress_mgr progress;
    bool created = false;

    Decoder() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    QString message() const { return QString::fromUtf8(error.message); }
};

// Phase 1: the header, from a file (stdio) or from memory.
bool readheader(Decoder &d, std::FILE *file, const unsigned char *data, size_t size)
{
    initerror(d.error);
    d.cinfo.err = &d.error.mgr;
    if (setjmp(d.error.jump))
        return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    d.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    d.progress.progress_monitor = onprogress;
    d.cinfo.progress = &d.progress;
    if (file)
        jpeg_stdio_src(&d.cinfo, file);
    else
        jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&d.cinfo, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&d.cinfo, TRUE);
    return true;
}

// Phase 2: the pixels, into rows the caller allocated. CMYK rows go through `cmykRow` and
// are turned into RGB here (Adobe files store the inks inverted).
bool readpixels(Decoder &d, J_COLOR_SPACE out, unsigned char *bits, qsizetype stride, unsigned char *cmykRow)
{
    if (setjmp(d.error.jump))
        return false;
    d.cinfo.out_color_space = out;
    d.cinfo.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.cinfo);
    const bool inverted = d.cinfo.saw_Adobe_marker;
    const JDIMENSION width = d.cinfo.output_width;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        unsigned char *row = bits + stride * qsizetype(d.cinfo.output_scanline);
        JSAMPROW target = cmykRow ? cmykRow : row;
        if (jpeg_read_scanlines(&d.cinfo, &target, 1) != 1)
            return false;
        if (cmykRow) {
            for (JDIMENSION x = 0; x < width; ++x) {
                const unsigned char *ink = cmykRow + 4 * x;
                unsigned k = inverted ? ink[3] : 255u - ink[3];
                for (int c = 0; c < 3; ++c) {
                    const unsigned v = inverted ? ink[c] : 255u - ink[c];
                    row[3 * x + c] = static_cast<unsigned char>((v * k + 127) / 255);
                }
            }
        }
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

// Asks for the output at 1/`denominator` of the image's size.
bool scaledown(Decoder &d, int denominator)
{
    if (setjmp(d.error.jump))
        return false;
    d.cinfo.scale_num = 1;
    d.cinfo.scale_denom = unsigned(denominator);
    jpeg_calc_output_dimensions(&d.cinfo);
    return true;
}

// Phase 2 for a file whose data goes into a PDF as it is: the entropy-coded data is decoded
// in full (every damage the pixels would show is met here), but the pixels are made at 1/8 of
// the size: libjpeg then takes each block's DC value alone, without the inverse DCT, and a
// sequential file needs no buffer of the whole image's coefficients.
bool checkentropydata(Decoder &d, J_COLOR_SPACE out)
{
    if (!scaledown(d, 8))
        return false;
    // Every row of the small picture goes into the one row: only the reading counts.
    std::vector<unsigned char> row(size_t(d.cinfo.output_width) * (out == JCS_GRAYSCALE ? 1 : 3));
    return readpixels(d, out, row.data(), 0, nullptr);
}

// The pixels of a JPEG in memory that read sound once already; null on any failure.
QImage decodedpixels(const QByteArray &bytes, J_COLOR_SPACE out)
{
    Decoder d;
    if (!readheader(d, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size())))
        return QImage();
    QImage image(int(d.cinfo.image_width), int(d.cinfo.image_height),
                 out == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull() || !readpixels(d, out, image.bits(), image.bytesPerLine(), nullptr) || d.error.damaged)
        return QImage();
    return image;
}

// --- EXIF resolution and orientation ---------------------------------------------------
// libjpeg only reads the JFIF density. Many cameras and scanners write the resolution into
// the EXIF block instead: IFD0's XResolution, YResolution and ResolutionUnit; cameras also
// write there how the picture is meant to be seen (Orientation). This reads just those tags,
// every offset checked against the block.

struct ExifReader
{
    const unsigned char *data;
    size_t size;
    bool little;

    bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
    quint32 u16(size_t at) const
    {
        return little ? quint32(data[at] | data[at + 1] << 8) : quint32(data[at] << 8 | data[at + 1]);
    }
    quint32 u32(size_t at) const
    {
        return little ? quint32(data[at]) | quint32(data[at + 1]) << 8 | quint32(data[at + 2]) << 16 |
                            quint32(data[at + 3]) << 24
                      : quint32(data[at]) << 24 | quint32(data[at + 1]) << 16 | quint32(data[at + 2]) << 8 |
                            quint32(data[at + 3]);
    }
};

// Hands every entry of IFD0 of an APP1 marker's EXIF block to `visit(reader, tag, type, entry)`;
// false when the marker holds no EXIF block or its IFD0 runs past the block's end.
template <typename Visit>
bool visitifd0(const unsigned char *marker, size_t length, Visit visit)
{
    if (length < 14 || std::memcmp(marker, "Exif\0\0", 6) != 0)
        return false;
    ExifReader r{marker + 6, length - 6, false};
    if (r.data[0] == 'I' && r.data[1] == 'I')
        r.little = true;
    else if (!(r.data[0] == 'M' && r.data[1] == 'M'))
        return false;
    if (r.u16(2) != 42)
        return false;
    const size_t ifd = r.u32(4);
    if (!r.has(ifd, 2))
        return false;
    const quint32 count = r.u16(ifd);
    for (quint32 i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + size_t(i) * 12;
        if (!r.has(entry, 12))
            return false;
        visit(r, r.u16(entry), r.u16(entry + 2), entry);
    }
    return true;
}

void exifresolution(const unsigned char *marker, size_t length, double &xdpi, double &ydpi)
{
    double x = 0, y = 0;
    quint32 unit = 2; // inches, the EXIF default
    const bool read = visitifd0(marker, length, [&](const ExifReader &r, quint32 tag, quint32 type, size_t entry) {
        if ((tag == 0x011a || tag == 0x011b) && type == 5) { // RATIONAL
            const size_t at = r.u32(entry + 8);
            if (!r.has(at, 8) || r.u32(at + 4) == 0)
                return;
            const double value = double(r.u32(at)) / double(r.u32(at + 4));
            (tag == 0x011a ? x : y) = value;
        } else if (tag == 0x0128 && type == 3) { // SHORT
            unit = r.u16(entry + 8);
        }
    });
    if (!read)
        return;
    if (unit == 3) {
        x *= 2.54;
        y *= 2.54;
    } else if (unit != 2) {
        return;
    }
    if (x > 0 || y > 0) {
        xdpi = x > 0 ? x : y;
        ydpi = y > 0 ? y : x;
    }
}

// The Orientation of the first EXIF block (1 to 8); 1 when there is none or it is out of range.
int headerorientation(const jpeg_decompress_struct &cinfo)
{
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        int orientation = 1;
        const bool read =
            visitifd0(m->data, m->data_length, [&](const ExifReader &r, quint32 tag, quint32 type, size_t entry) {
                if (tag == 0x0112 && type == 3 && r.u32(entry + 4) >= 1) // SHORT
                    orientation = validorientation(int(r.u16(entry + 8)));
            });
        return read ? orientation : 1;
    }
    return 1;
}

void headerresolution(const jpeg_decompress_struct &cinfo, double &xdpi, double &ydpi)
{
    xdpi = ydpi = 0;
    if (cinfo.saw_JFIF_marker && (cinfo.density_unit == 1 || cinfo.density_unit == 2) && cinfo.X_density > 0 &&
        cinfo.Y_density > 0) {
        const double factor = cinfo.density_unit == 2 ? 2.54 : 1.0;
        xdpi = cinfo.X_density * factor;
        ydpi = cinfo.Y_density * factor;
        return;
    }
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1) {
            exifresolution(m->data, m->data_length, xdpi, ydpi);
            if (xdpi > 0)
                return;
        }
    }
}

QString cannotread(const QString &path, const QString &why)
{
    return QStringLiteral("%1 cannot be read as a JPEG file: %2").arg(QFileInfo(path).fileName(), why);
}

// --- writing ---------------------------------------------------------------------------

struct Encoder
{
    jpeg_compress_struct cinfo;
    JpegError error;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    bool created = false;

    Encoder() { std::memset(&cinfo, 0, sizeof cinfo); }
    ~Encoder()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;
};

UINT16 densityvalue(double dpi)
{
    const double rounded = std::round(dpi);
    return static_cast<UINT16>(rounded < 1 ? 72 : rounded > 65535 ? 65535 : rounded);
}

bool compress(Encoder &e, const QImage &image, bool grey, const JpegSettings &settings, double xdpi, double ydpi)
{
    initerror(e.error);
    e.cinfo.err = &e.error.mgr;
    if (setjmp(e.error.jump))
        return false;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
    e.cinfo.image_width = JDIMENSION(image.width());
    e.cinfo.image_height = JDIMENSION(image.height());
    e.cinfo.input_components = grey ? 1 : 3;
    e.cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, settings.quality < 0 ? 0 : settings.quality > 100 ? 100 : settings.quality, TRUE);
    e.cinfo.optimize_coding = settings.optimizeCoding ? TRUE : FALSE;
    e.cinfo.dct_method = settings.dctMethod == 1 ? JDCT_IFAST : settings.dctMethod == 2 ? JDCT_FLOAT : JDCT_ISLOW;
    if (settings.progressive)
        jpeg_simple_progression(&e.cinfo);
    e.cinfo.write_JFIF_header = TRUE;
    e.cinfo.density_unit = settings.writeResolution ? 1 : 0;
    e.cinfo.X_density = settings.writeResolution ? densityvalue(xdpi) : 1;
    e.cinfo.Y_density = settings.writeResolution ? densityvalue(ydpi) : 1;
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(e.cinfo.next_scanline)));
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

} // namespace

Result<ImageHeader> jpegheader(const QString &path)
{
    const Result<std::FILE *> opened = openinputstream(path);
    if (!opened.ok())
        return Result<ImageHeader>::failure(cannotread(path, opened.error()));
    std::FILE *file = opened.value();
    ImageHeader header;
    bool ok = false;
    QString message;
    {
        Decoder d;
        ok = readheader(d, file, nullptr, 0);
        if (ok) {
            header.size = QSize(int(d.cinfo.image_width), int(d.cinfo.image_height));
            headerresolution(d.cinfo, header.xdpi, header.ydpi);
        } else {
            message = d.message();
        }
    }
    std::fclose(file);
    if (!ok)
        return Result<ImageHeader>::failure(cannotread(path, message));
    return Result<ImageHeader>::success(header);
}

Result<QSize> jpegsize(const QString &path)
{
    const auto header = jpegheader(path);
    if (!header.ok())
        return Result<QSize>::failure(header.status());
    return Result<QSize>::success(header.value().size);
}

namespace {

// Decodes the file, scaled by 1/2, 1/4 or 1/8 where the result's larger side still reaches
// `longSide` (0: the full size); `orientation` gets its EXIF orientation.
Result<Picture> decodescaled(const QString &path, int longSide, int &orientation)
{
    QFile file;
    const Status opened = openinput(file, path);
    if (!opened.ok())
        return Result<Picture>::failure(cannotread(path, opened.error()));
    if (file.size() > kMaxJpegFileBytes)
        return Result<Picture>::failure(cannotread(path, QStringLiteral("the file is too large")));
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty())
        return Result<Picture>::failure(cannotread(path, QStringLiteral("the file is empty")));

    Decoder d;
    if (!readheader(d, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size())))
        return Result<Picture>::failure(cannotread(path, d.message()));

    // Saved markers live in the image pool, which finishing the decompression frees.
    double xdpi = 0, ydpi = 0;
    headerresolution(d.cinfo, xdpi, ydpi);
    orientation = headerorientation(d.cinfo);

    int denominator = 1;
    const qint64 side = std::max(d.cinfo.image_width, d.cinfo.image_height);
    while (longSide > 0 && denominator < 8 && (side + 2 * denominator - 1) / (2 * denominator) >= longSide)
        denominator *= 2;
    if (denominator > 1 && !scaledown(d, denominator))
        return Result<Picture>::failure(cannotread(path, d.message()));
    const qint64 width = denominator > 1 ? d.cinfo.output_width : d.cinfo.image_width;
    const qint64 height = denominator > 1 ? d.cinfo.output_height : d.cinfo.image_height;
    if (!withinPixelLimit(width, height))
        return Result<Picture>::failure(
            cannotread(path, QStringLiteral("a %1 x %2 pixel image is too large").arg(width).arg(height)));

    J_COLOR_SPACE out = JCS_RGB;
    bool embeddable = false;
    switch (d.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        out = JCS_GRAYSCALE;
        embeddable = true;
        break;
    case JCS_YCbCr:
        embeddable = true;
        break;
    case JCS_RGB:
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        out = JCS_CMYK;
        break;
    default:
        return Result<Picture>::failure(
            cannotread(path, QStringLiteral("%1 colour components are not supported").arg(d.cinfo.num_components)));
    }
    // Arithmetic coding is valid JPEG but many PDF viewers cannot show it.
    embeddable = embeddable && !d.cinfo.arith_code;
    const QSize size{int(width), int(height)};
    if (embeddable && pdfimagestreams::jpegembeddable(bytes, size, out == JCS_GRAYSCALE ? 1 : 3)) {
        // A PDF takes these bytes as they are: the data is checked now, pixels are made only
        // for a page that needs them (a resized one, say).
        if (!checkentropydata(d, out) || d.error.damaged)
            return Result<Picture>::failure(cannotread(path, d.message()));
        const Picture::Kind kind = out == JCS_GRAYSCALE ? Picture::Kind::Grey : Picture::Kind::Rgb;
        const Picture picture =
            Picture::deferred(size, kind, xdpi, ydpi, [bytes, out] { return decodedpixels(bytes, out); });
        return Result<Picture>::success(picture.withJpegData(bytes));
    }

    QImage image(int(width), int(height), out == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        return Result<Picture>::failure(cannotread(path, QStringLiteral("out of memory")));
    std::vector<unsigned char> cmykRow(out == JCS_CMYK ? size_t(width) * 4 : 0);
    if (!readpixels(d, out, image.bits(), image.bytesPerLine(), cmykRow.empty() ? nullptr : cmykRow.data()))
        return Result<Picture>::failure(cannotread(path, d.message()));
    if (d.error.damaged)
        return Result<Picture>::failure(cannotread(path, d.message()));

    Picture picture = Picture::fromImage(image, xdpi / denominator, ydpi / denominator);
    if (embeddable && denominator == 1)
        picture = picture.withJpegData(bytes);
    return Result<Picture>::success(picture);
}

} // namespace

namespace {

Result<Picture> decodeoriented(const QString &path, int longSide)
{
    int orientation = 1;
    const Result<Picture> decoded = decodescaled(path, longSide, orientation);
    return decoded.ok() ? Result<Picture>::success(decoded.value().withOrientation(orientation)) : decoded;
}

} // namespace

Result<Picture> decodejpeg(const QString &path)
{
    return decodeoriented(path, 0);
}

Result<Picture> decodejpegreduced(const QString &path, int longSide)
{
    return decodeoriented(path, std::max(1, longSide));
}

Status writejpeg(const Picture &picture, const QString &path, const JpegSettings &settings)
{
    if (picture.isNull())
        return Status::failure(QStringLiteral("There is no picture to write to %1").arg(path));
    QImage image = picture.image();
    bool grey = picture.kind() != Picture::Kind::Rgb;
    if (picture.kind() == Picture::Kind::Mono)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    else if (grey && image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    else if (!grey && image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(QImage::Format_RGB888);
    if (image.isNull())
        return Status::failure(QStringLiteral("The picture for %1 cannot be prepared").arg(path));

    Encoder e;
    if (!compress(e, image, grey, settings, picture.xdpi(), picture.ydpi()))
        return Status::failure(
            QStringLiteral("%1 cannot be encoded: %2").arg(path, QString::fromUtf8(e.error.message)));

    return savewholefile(path, reinterpret_cast<const char *>(e.buffer), qint64(e.size));
}

} // namespace sorrelin
