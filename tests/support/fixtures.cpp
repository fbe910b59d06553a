/*
 * Writes the TIFF and PDF files that tests read, both sound and deliberately broken. writeTiff()
 * makes sample bytes and leaves the encoding to imagefixtures; makeTiffDirectoryLoop() can then
 * patch such a file in place. writePdf(), writeBoxedPdf() and writeJpegImagePdf() build their
 * objects in qpdf, which takes care of the file structure, whereas writeRawPdf() puts the bytes
 * together itself so that objects can be missing or malformed. Failure is reported as false, and
 * the standard exceptions qpdf throws are caught on the way.
 */
#include "fixtures.h"

#include "imagefixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <tiffio.h>

#include <cstdio>
#include <vector>

namespace sorrelin::fixtures {

namespace {

void writeQpdf(QPDF &pdf, const QString &path)
{
    const QByteArray name = QFile::encodeName(path); // the writer keeps the pointer
    QPDFWriter writer(pdf, name.constData());
    writer.write();
}

// Little-endian whatever the machine: bytes 08 00 00 00 give 8. A read past either end gives 0,
// which the directory walk takes as the end of the chain.
quint32 readU32(const QByteArray &data, qint64 at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 readU16(const QByteArray &data, qint64 at)
{
    if (at < 0 || at + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

} // namespace

bool writeTiff(const QString &path, int pages, const TiffPage &page)
{
    std::vector<imagefixtures::TiffImage> images;
    for (int n = 0; n < pages; ++n) {
        imagefixtures::TiffImage image{.width = page.width,
                                       .height = page.height,
                                       .bitsPerSample = page.bitsPerSample,
                                       .samplesPerPixel = page.samplesPerPixel,
                                       .photometric =
                                           page.samplesPerPixel == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK,
                                       .tileSize = page.tiled ? 16 : 0,
                                       .xResolution = page.xResolution,
                                       .yResolution = page.yResolution,
                                       .resolutionUnit = page.resolutionUnit};
        const int rowBytes = imagefixtures::rowBytes(image);
        // Tiled pages keep this even fill. The product is taken in qsizetype so that a large page
        // does not overflow int.
        image.samples = QByteArray(qsizetype(rowBytes) * page.height, char(0x80));
        // Sets byte x of row y on page n to (7x + 13y + 29n) mod 256, so pages differ: the first
        // byte is 0 on page 0 and 29 on page 1.
        if (!page.tiled) {
            auto *p = reinterpret_cast<unsigned char *>(image.samples.data());
            for (int y = 0; y < page.height; ++y)
                for (int x = 0; x < rowBytes; ++x)
                    *p++ = static_cast<unsigned char>((x * 7 + y * 13 + n * 29) & 0xff);
        }
        images.push_back(std::move(image));
    }
    return imagefixtures::writeTiffImages(path, images);
}

// Makes the last directory's link lead back to the first, so a reader that just follows the links
// never reaches an end. A file of one page gets a directory that points to itself.
bool makeTiffDirectoryLoop(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    if (data.size() < 8 || data.left(2) != "II")
        return false; // little-endian classic TIFF only, which libtiff writes here
    const quint32 first = readU32(data, 4);
    quint32 current = first;
    qint64 nextField = 0;
    // The count ends the walk on a file whose directories already form a loop.
    for (int guard = 0; guard < 10000 && current != 0; ++guard) {
        const quint16 entries = readU16(data, current);
        // A directory is a 2-byte entry count, 12 bytes for each entry and the 4-byte offset of
        // the next directory. At offset 8 with 10 entries the link is at 8 + 2 + 120 = 130.
        nextField = qint64(current) + 2 + 12 * qint64(entries);
        current = readU32(data, nextField);
    }
    if (nextField == 0)
        return false;
    if (!file.seek(nextField))
        return false;
    const char bytes[4] = {char(first & 0xff), char(first >> 8 & 0xff), char(first >> 16 & 0xff),
                           char(first >> 24 & 0xff)};
    return file.write(bytes, 4) == 4;
}

// filter is a PDF name with its slash, such as /DCTDecode. It only labels the stream: the data is
// JPEG whatever the name says, so a reader can be sent to another decoder. bitsPerComponent is
// likewise written as given, though the picture has 8 bits.
bool writeJpegImagePdf(const QString &path, const char *filter, int bitsPerComponent)
{
    QImage picture(800, 600, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = uchar((x * 7 + y * 3 + (x * y) % 13) & 0xff);
    // Read as JBIG2 segments, the JFIF header decides what the decoder does: with a density of
    // 1 x 1 dots per inch it allocates without end (with some others it gives up at once).
    picture.setDotsPerMeterX(39);
    picture.setDotsPerMeterY(39);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG", 85))
        return false;
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, jpeg.toStdString());
        QPDFObjectHandle dict = image.getDict();
        dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
        dict.replaceKey("/Filter", QPDFObjectHandle::newName(filter));
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(picture.width()));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(picture.height()));
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(bitsPerComponent));
        QPDFObjectHandle page = pdf.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /XObject << >> >> >>"));
        // getKey() returns a handle on the page's own dictionary, not a copy, so the entry lands
        // in the page.
        page.getKey("/Resources").getKey("/XObject").replaceKey("/Im0", image);
        // PDF draws an image in a unit square; cm stretches it to 612 x 792, the whole MediaBox.
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "q 612 0 0 792 0 0 cm /Im0 Do Q"));
        QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
        writeQpdf(pdf, path);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool writePdf(const QString &path, const PdfOptions &options)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper pages(pdf);
        QPDFObjectHandle font =
            pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
        QPDFObjectHandle state = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /ExtGState /CA 0.5 >>"));
        for (int n = 1; n <= options.pages; ++n) {
            // The text starts 100 units below the top edge: at a height of 792, y is 692.
            const std::string content = "BT /F1 24 Tf 72 " + QUtil::double_to_string(options.height - 100, 0) +
                                        " Td (Page " + std::to_string(n) + ") Tj ET";
            QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf, content);
            QPDFObjectHandle page = pdf.makeIndirectObject(
                QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 " + QUtil::double_to_string(options.width) +
                                        " " + QUtil::double_to_string(options.height) + "] >>"));
            QPDFObjectHandle fonts = QPDFObjectHandle::newDictionary();
            fonts.replaceKey("/F1", font);
            QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/Font", fonts);
            if (options.annotated) {
                QPDFObjectHandle states = QPDFObjectHandle::newDictionary();
                states.replaceKey("/G1", state);
                resources.replaceKey("/ExtGState", states);
                const std::string number = std::to_string(n);
                QPDFObjectHandle note = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                    "<< /Type /Annot /Subtype /Text /Rect [72 72 92 92] /Contents (Note on page " + number +
                    ") /T (A. Author) /M (D:20240101120000Z) >>"));
                QPDFObjectHandle link = pdf.makeIndirectObject(QPDFObjectHandle::parse(
                    "<< /Type /Annot /Subtype /Link /Rect [72 100 200 120] /Border [0 0 0] /A << /S /URI /URI "
                    "(https://example.org/page" +
                    number + ") >> >>"));
                QPDFObjectHandle annots = QPDFObjectHandle::newArray();
                annots.appendItem(note);
                annots.appendItem(link);
                page.replaceKey("/Annots", annots);
            }
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", stream);
            pages.addPage(page, false);
        }
        if (!options.title.isEmpty()) {
            QPDFObjectHandle info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(options.title.toStdString()));
            pdf.getTrailer().replaceKey("/Info", info);
        }
        // QPDFWriter keeps the file name and password pointers: keep their buffers alive.
        const QByteArray fileName = QFile::encodeName(path);
        const std::string user = options.userPassword.toStdString();
        // The owner password falls back to the user's. With an owner password alone the user
        // password is empty, so the file is encrypted yet opens without asking.
        const std::string owner =
            (options.ownerPassword.isEmpty() ? options.userPassword : options.ownerPassword).toStdString();
        QPDFWriter writer(pdf, fileName.constData());
        if (!user.empty() || !owner.empty()) {
            // AES-256 encryption that permits every action and full printing and covers the
            // metadata as well. It must be set before write().
            writer.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, true, true, true, true, true,
                                             qpdf_r3p_full, true);
        }
        writer.write();
        return true;
    } catch (const std::exception &e) {
        qWarning("writePdf: %s", e.what());
        return false;
    }
}

// Boxes are given as PDF text such as "[0 0 200 100]"; an empty one leaves the key out. Thus a
// page can be made to take its MediaBox from the page tree, or to have none at all.
bool writeBoxedPdf(const QString &path, const std::vector<BoxedPage> &pages, const std::string &parentMediaBox)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper helper(pdf);
        for (const BoxedPage &spec : pages) {
            auto page = QPDFObjectHandle::parse("<< /Type /Page /Resources << >> >>");
            if (!spec.mediaBox.empty())
                page.replaceKey("/MediaBox", QPDFObjectHandle::parse(spec.mediaBox));
            if (!spec.cropBox.empty())
                page.replaceKey("/CropBox", QPDFObjectHandle::parse(spec.cropBox));
            if (spec.rotate)
                page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(spec.rotate));
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, spec.content));
            helper.addPage(QPDFPageObjectHelper(pdf.makeIndirectObject(page)), false);
        }
        // Goes on the root of the page tree, where pages without a MediaBox inherit it. It is set
        // after the pages because adding them can make qpdf push inherited keys down the tree.
        if (!parentMediaBox.empty())
            pdf.getRoot().getKey("/Pages").replaceKey("/MediaBox", QPDFObjectHandle::parse(parentMediaBox));
        writeQpdf(pdf, path);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// objects[i] becomes object i + 1, and object 1 must be the catalog, as the trailer names it
// /Root. The text goes in unchecked. An empty one keeps its number but is marked free, so
// references to it lead to nothing.
bool writeRawPdf(const QString &path, const std::vector<std::string> &objects)
{
    std::string out = "%PDF-1.4\n";
    // Entry 0 heads the free list, hence the count of size + 1. Entries must be 20 bytes long,
    // which the blank before the line break makes up.
    std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].empty()) {
            xref += "0000000000 00000 f \n";
            continue;
        }
        char entry[24];
        // The offset is taken before the object is added: the first one starts at 9, right after
        // the header.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", out.size());
        xref += entry;
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Must be noted before the table is added, as startxref has to point at the word xref.
    const size_t start = out.size();
    out += xref + "trailer\n<< /Root 1 0 R /Size " + std::to_string(objects.size() + 1) + " >>\nstartxref\n" +
           std::to_string(start) + "\n%%EOF\n";
    return writeBytes(path, QByteArray::fromStdString(out));
}

// kid becomes object 5, the second of two pages; objects 3 and 4 are a sound first page and its
// content. An empty kid leaves the second page reference pointing at a free object.
bool writeDamagedKidPdf(const QString &path, const std::string &kid)
{
    return writeRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> "
                              "/Contents 4 0 R >>",
                              "<< /Length 14 >>\nstream\n0 0 m 9 9 l S\nendstream", kid});
}

} // namespace sorrelin::fixtures
