#include "imaging/pdfimagestreams.h"

#include "imaging/paralleldeflate.h"
#include "imaging/pdfpassthrough.h"
#include "imaging/pngpredict.h"

#include <libdeflate.h>
#include <tiffio.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace sorrelin::pdfimagestreams {

namespace {

void writeall(Pipeline &out, const QByteArray &data)
{
    out.write(reinterpret_cast<unsigned char const *>(data.constData()), size_t(data.size()));
    out.finish();
}

int be16(const QByteArray &data, qsizetype at)
{
    return (quint8(data[at]) << 8) | quint8(data[at + 1]);
}

// Whether colour 0 of a 1-bit image is the darker one (Picture keeps it so; other images may not).
bool blackiszero(const QImage &mono)
{
    if (mono.colorCount() < 2)
        return true;
    return qGray(mono.color(0)) <= qGray(mono.color(1));
}

// The rows of a 1-bit image packed without padding, with 0 bits black when `zeroBlack`.
QByteArray packedmono(const QImage &mono, bool zeroBlack)
{
    const qsizetype rowBytes = (mono.width() + 7) / 8;
    const bool invert = blackiszero(mono) != zeroBlack;
    QByteArray packed(rowBytes * mono.height(), Qt::Uninitialized);
    for (int y = 0; y < mono.height(); ++y) {
        const uchar *line = mono.constScanLine(y);
        char *to = packed.data() + rowBytes * y;
        for (qsizetype i = 0; i < rowBytes; ++i)
            to[i] = char(invert ? ~line[i] : line[i]);
    }
    return packed;
}

// libdeflate's level 3 packs scans about as tightly as zlib's default level (noisy scans and
// photos a few per cent smaller, clean pages a few per cent larger) in an eighth of the time;
// its higher levels gain under 1 % for twice the time or more. The pixels of a page are in
// memory whole anyway.
constexpr int flateLevel = 3;

// The zlib-wrapped deflate data (what /FlateDecode reads) of `size` bytes at `data`; a large
// page in chunks on several cores, by igzip (see paralleldeflate.h).
QByteArray flated(const void *data, size_t size)
{
    return paralleldeflate::zlibcompress(data, size, flateLevel);
}

QByteArray flated(const QByteArray &data)
{
    return flated(data.constData(), size_t(data.size()));
}

// A TIFF in memory, for libtiff's codecs.
struct MemoryTiff
{
    QByteArray data;
    qint64 pos = 0;
};

tmsize_t memread(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *file = static_cast<MemoryTiff *>(handle);
    const qint64 available = qMax<qint64>(0, file->data.size() - file->pos);
    const qint64 count = qMin<qint64>(size, available);
    if (count > 0)
        std::memcpy(buffer, file->data.constData() + file->pos, size_t(count));
    file->pos += count;
    return tmsize_t(count);
}

tmsize_t memwrite(thandle_t handle, void *buffer, tmsize_t size)
{
    auto *file = static_cast<MemoryTiff *>(handle);
    if (size < 0 || file->pos + size > (qint64(1) << 31))
        return -1;
    const qint64 end = file->pos + size;
    if (end > file->data.size()) {
        const qsizetype old = file->data.size();
        file->data.resize(qsizetype(end));
        if (file->pos > old)
            std::memset(file->data.data() + old, 0, size_t(file->pos - old));
    }
    std::memcpy(file->data.data() + file->pos, buffer, size_t(size));
    file->pos = end;
    return size;
}

toff_t memseek(thandle_t handle, toff_t offset, int whence)
{
    auto *file = static_cast<MemoryTiff *>(handle);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = file->pos;
    else if (whence == SEEK_END)
        base = file->data.size();
    const qint64 to = base + qint64(offset);
    if (to < 0)
        return toff_t(-1);
    file->pos = to;
    return toff_t(to);
}

int memclose(thandle_t)
{
    return 0;
}

toff_t memsize(thandle_t handle)
{
    return toff_t(static_cast<MemoryTiff *>(handle)->data.size());
}

int memmap(thandle_t, void **, toff_t *)
{
    return 0;
}

void memunmap(thandle_t, void *, toff_t) {}

// libtiff's messages are of no use here: a failed encoding falls back to Flate.
int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

TIFF *openmemory(MemoryTiff &file, const char *mode)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF *tiff = TIFFClientOpenExt("memory", mode, &file, memread, memwrite, memseek, memclose, memsize, memmap,
                                   memunmap, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

} // namespace

bool jpegembeddable(const QByteArray &jpeg, QSize size, int components)
{
    const qsizetype n = jpeg.size();
    if (n < 4 || quint8(jpeg[0]) != 0xFF || quint8(jpeg[1]) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (quint8(jpeg[i]) != 0xFF)
            return false;
        const quint8 marker = quint8(jpeg[i + 1]);
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // image data before any frame header
            return false;
        const int length = be16(jpeg, i + 2);
        if (length < 2 || i + 2 + length > n)
            return false;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (length < 8)
                return false;
            const int precision = quint8(jpeg[i + 4]);
            const int height = be16(jpeg, i + 5);
            const int width = be16(jpeg, i + 7);
            const int count = quint8(jpeg[i + 9]);
            return precision == 8 && width == size.width() && height == size.height() && count == components;
        }
        // Lossless, hierarchical and arithmetic-coded frames: not every reader decodes them.
        if ((marker >= 0xC3 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return false;
        i += 2 + length;
    }
    return false;
}

QByteArray ccittg4(const QImage &mono)
{
    if (mono.isNull() || mono.depth() != 1)
        return QByteArray();
    const QByteArray packed = packedmono(mono, false); // fax: 0 bits are white
    MemoryTiff file;
    TIFF *out = openmemory(file, "w");
    if (!out)
        return QByteArray();
    bool ok = TIFFSetField(out, TIFFTAG_IMAGEWIDTH, quint32(mono.width())) &&
              TIFFSetField(out, TIFFTAG_IMAGELENGTH, quint32(mono.height())) &&
              TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, quint16(1)) &&
              TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, quint16(1)) &&
              TIFFSetField(out, TIFFTAG_COMPRESSION, quint16(COMPRESSION_CCITTFAX4)) &&
              TIFFSetField(out, TIFFTAG_PHOTOMETRIC, quint16(PHOTOMETRIC_MINISWHITE)) &&
              TIFFSetField(out, TIFFTAG_FILLORDER, quint16(FILLORDER_MSB2LSB)) &&
              TIFFSetField(out, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, quint32(mono.height()));
    ok = ok && TIFFWriteEncodedStrip(out, 0, const_cast<char *>(packed.constData()), packed.size()) >= 0;
    ok = ok && TIFFFlush(out);
    TIFFClose(out);
    if (!ok)
        return QByteArray();

    file.pos = 0;
    TIFF *in = openmemory(file, "rm");
    if (!in)
        return QByteArray();
    QByteArray strip;
    if (TIFFNumberOfStrips(in) == 1) {
        const tmsize_t size = TIFFRawStripSize(in, 0);
        if (size > 0) {
            strip.resize(qsizetype(size));
            if (TIFFReadRawStrip(in, 0, strip.data(), size) != size)
                strip.clear();
        }
    }
    TIFFClose(in);
    return strip;
}

ImageEncoding encodeimage(const Picture &picture, Pipeline &out)
{
    if (picture.isNull())
        throw std::runtime_error("The page has no picture");
    ImageEncoding encoding;
    if (encodepassthrough(picture, out, encoding))
        return encoding; // before the pixels are asked for: they may be decoded only then
    const QImage &image = picture.image();

    if (picture.kind() == Picture::Kind::Mono) {
        QImage mono = image.depth() == 1 ? image : image.convertToFormat(QImage::Format_Mono);
        encoding.colourSpace = "/DeviceGray";
        encoding.bitsPerComponent = 1;
        const QByteArray raw = packedmono(mono, true);
        // Always libtiff's coding of the pixels, never a file's own G4 strip: readers part ways on
        // codes libtiff decodes but never writes (a horizontal pair of empty runs, say), and for a
        // strip libtiff wrote the two are the same bytes.
        const QByteArray g4 = ccittg4(mono);
        // G4 is far smaller for scanned text; dithered pictures can do better with Flate.
        QByteArray flate;
        if (g4.isEmpty() || g4.size() > raw.size() / 4)
            flate = flated(raw);
        if (!g4.isEmpty() && (flate.isEmpty() || g4.size() <= flate.size())) {
            encoding.filter = "/CCITTFaxDecode";
            auto parms = QPDFObjectHandle::newDictionary();
            parms.replaceKey("/K", QPDFObjectHandle::newInteger(-1));
            parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(mono.width()));
            parms.replaceKey("/Rows", QPDFObjectHandle::newInteger(mono.height()));
            encoding.decodeParms = parms;
            writeall(out, g4);
        } else {
            encoding.filter = "/FlateDecode";
            writeall(out, flate);
        }
        return encoding;
    }

    const bool grey = picture.kind() == Picture::Kind::Grey;
    const int components = grey ? 1 : 3;
    encoding.colourSpace = grey ? "/DeviceGray" : "/DeviceRGB";
    encoding.bitsPerComponent = 8;
    if (!picture.jpegData().isEmpty() && jpegembeddable(picture.jpegData(), picture.size(), components)) {
        encoding.filter = "/DCTDecode";
        writeall(out, picture.jpegData());
        return encoding;
    }

    const QImage::Format format = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const QImage pixels = image.format() == format ? image : image.convertToFormat(format);
    if (pixels.isNull())
        throw std::runtime_error("The picture cannot be converted");
    encoding.filter = "/FlateDecode";
    const size_t rowBytes = size_t(pixels.width()) * size_t(components);
    if (picture.predicted()) {
        // The rows of a PNG file filtered as PNG does: a fraction of their Flate size alone.
        encoding.decodeParms = pngpredictorparms(components, pixels.width());
        writeall(out, flated(pngpredicted(pixels.constBits(), size_t(pixels.bytesPerLine()), pixels.width(),
                                          pixels.height(), components)));
        return encoding;
    }
    if (size_t(pixels.bytesPerLine()) == rowBytes) {
        writeall(out, flated(pixels.constBits(), rowBytes * size_t(pixels.height())));
        return encoding;
    }
    // QImage pads its rows to 4 bytes; the PDF's rows have no padding.
    QByteArray packed(qsizetype(rowBytes * size_t(pixels.height())), Qt::Uninitialized);
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(packed.data() + rowBytes * size_t(y), pixels.constScanLine(y), rowBytes);
    writeall(out, flated(packed));
    return encoding;
}

} // namespace sorrelin::pdfimagestreams
