#pragma once

// Checks of written PDFs through real tools (qpdf, pdfinfo, pdfimages, pdftotext) and qpdf:
// their outputs read into fields, so that a test compares values, not column spacing.

#include "toolrun.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QSizeF>
#include <QString>

#include <vector>

namespace sorrelin::checks {

// `qpdf --check` (with a password when given) finds no errors and no warnings.
bool qpdfCheck(const QString &path, const QString &password = QString());
// `qpdf --show-encryption`, both channels.
QString showEncryption(const QString &path, const QString &password = QString());
int pageCount(const QString &path, const QString &password = QString());
QString pdfText(const QString &path, const QString &password = QString());

// pdfinfo's "Key: value" lines, key -> value; with `perPage` also "Page N size" and "Page N rot"
// for every page. A value is taken from pdfinfo's value column as it is (a leading space is
// part of it), trailing white space cut.
QMap<QString, QString> pdfInfo(const QString &path, bool perPage = false, const QString &password = QString());
// The size in points of "Page N size" (`page` from 1), or of "Page size" for 0; empty when absent.
QSizeF pageSize(const QMap<QString, QString> &info, int page = 0);

// One row of `pdfimages -list`.
struct ImageRow
{
    int page = 0;
    int num = 0;
    QString type; // image, mask, smask, stencil
    int width = 0;
    int height = 0;
    QString color; // gray, rgb, cmyk, index, ...
    int comp = 0;
    int bpc = 0;
    QString enc;    // image (Flate or none), jpeg, ccitt, jbig2, ...
    QString interp; // yes, no
    int object = 0;
    int generation = 0;
    int xppi = 0;
    int yppi = 0;
    QString size;  // as printed: "388B", "12.5K"
    QString ratio; // as printed: "3.2%"
};
// The rows of `pdfimages -list`; empty when the tool fails.
std::vector<ImageRow> imageList(const QString &path, const QString &password = QString());

// The images of page 1 as pdfimages writes them: PNG for pixels, JPEG data unchanged.
QImage extractedImage(const QString &pdf, const QString &folder);
QByteArray extractedJpeg(const QString &pdf, const QString &folder);
// Page 1 drawn in grey by pdftoppm at `dpi` into `folder`, or a null image; what pdftoppm said
// on standard error (poppler's complaints about the data) in `messages`.
QImage renderedGreyPage(const QString &pdf, const QString &folder, int dpi, QByteArray *messages = nullptr);

struct ImageStream
{
    QString filter; // "/DCTDecode", "/FlateDecode", or empty
    int width = 0;
    int height = 0;
    QByteArray raw; // the stream as stored (decrypted)
};

// The image XObjects of the document, in object-number order.
std::vector<ImageStream> imageStreams(const QString &path, const QString &password = QString());

} // namespace sorrelin::checks
