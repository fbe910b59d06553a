#pragma once

// Small input files made by the tests themselves.

#include "files.h"

#include <QByteArray>
#include <QString>

#include <tiffio.h>

#include <string>
#include <vector>

namespace sorrelin::fixtures {

struct TiffPage
{
    int width = 16;
    int height = 8;
    int bitsPerSample = 8; // 1 or 8
    int samplesPerPixel = 1;
    bool tiled = false;
    float xResolution = 300;
    float yResolution = 300;
    int resolutionUnit = 2; // 1 none, 2 inch, 3 centimetre
};

// Writes a TIFF with `pages` copies of `page`; false on failure.
bool writeTiff(const QString &path, int pages, const TiffPage &page = TiffPage());

// Points the last directory of a TIFF back at its first, making the chain a loop.
bool makeTiffDirectoryLoop(const QString &path);

struct PdfOptions
{
    int pages = 1;
    double width = 612;
    double height = 792;
    QString userPassword; // non-empty: an open password is needed
    QString ownerPassword;
    QString title;
    // Each page also gets a note and a link annotation (strings, an action), and all pages
    // share one graphics state besides the font.
    bool annotated = false;
};

// Writes a PDF whose pages each show "Page N"; false on failure.
bool writePdf(const QString &path, const PdfOptions &options = PdfOptions());

// Writes a one-page Letter PDF whose page is one 800 x 600 grey image: the JPEG data of a
// photo-like picture, under `filter` with `bitsPerComponent`. "/DCTDecode" and 8 say the truth;
// "/JBIG2Decode" and 1 make the trap that takes an unbounded renderer's memory.
bool writeJpegImagePdf(const QString &path, const char *filter = "/DCTDecode", int bitsPerComponent = 8);

struct BoxedPage
{
    std::string mediaBox = "[0 0 200 100]"; // empty: none on the page
    std::string cropBox;                    // empty: none
    int rotate = 0;
    std::string content; // page content stream
};

// Writes a PDF of `pages`; `parentMediaBox` non-empty puts a MediaBox on the page tree.
bool writeBoxedPdf(const QString &path, const std::vector<BoxedPage> &pages, const std::string &parentMediaBox = {});

// Writes a PDF of hand-written objects, numbered from 1 (object 1 the catalog), with a sound
// cross-reference table: for what qpdf would not write, such as numbers it cannot hold. An
// empty text leaves its number without an object.
bool writeRawPdf(const QString &path, const std::vector<std::string> &objects);

// A PDF whose page tree lists two kids: a plain 200 x 100 page, then object 5, written as
// `kid` ("42", "null"; empty: no such object).
bool writeDamagedKidPdf(const QString &path, const std::string &kid);

} // namespace sorrelin::fixtures
