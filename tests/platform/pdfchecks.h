#pragma once

// Checks of written PDF files with the usual command-line tools, and PDFs with chosen page boxes.

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace sorrelin::pdfchecks {

struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs `program` with `arguments` (no shell) and waits for it.
ToolRun run(const QString &program, const QStringList &arguments);

// `qpdf --check` passes without warnings.
bool qpdfcheck(const QString &path, const QString &password = QString());
QString showencryption(const QString &path, const QString &password = QString());

// pdfinfo's "Key: value" lines (pages -f 1 -l last when `perPage`).
QMap<QString, QString> pdfinfo(const QString &path, bool perPage = false);

struct ImageRow
{
    int page = 0;
    int width = 0;
    int height = 0;
    QString colour; // gray, rgb, ...
    int bitsPerComponent = 0;
    QString encoding; // ccitt, image (Flate), jpeg, ...
};
std::vector<ImageRow> imagelist(const QString &path);

// The images of page 1 as pdfimages writes them: PNG for pixels, JPEG data unchanged.
QImage extractedimage(const QString &pdf, const QString &folder);
QByteArray extractedjpeg(const QString &pdf, const QString &folder);

struct BoxedPage
{
    std::string mediaBox = "[0 0 200 100]"; // empty: none on the page
    std::string cropBox;                   // empty: none
    int rotate = 0;
    std::string content; // page content stream
};

// Writes a PDF of `pages`; `parentMediaBox` non-empty puts a MediaBox on the page tree.
bool writeboxedpdf(const QString &path, const std::vector<BoxedPage> &pages, const std::string &parentMediaBox = {});

// Whether the two images hold the same grey values (1-bit and 8-bit grey compared as grey).
bool samegrey(const QImage &a, const QImage &b);
bool samergb(const QImage &a, const QImage &b);

// A pixel clearly red, or exactly white.
bool isred(const QImage &image, int x, int y);
bool iswhite(const QImage &image, int x, int y);

} // namespace sorrelin::pdfchecks
