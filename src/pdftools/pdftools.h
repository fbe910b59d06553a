#pragma once

#include "system/result.h"

#include <QString>
#include <QStringList>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <stdexcept>

// The steps on whole PDF files (recompression through qf, the version patch, page resizing) and
// the metadata stamp of JPEG page files. The namespace keeps the name the program's design gives
// this module; it holds no encryption, which is the PDF writer's (pdf/pdfoutputdocument.h).
namespace sorrelin::qpdfencryptor {

// A compression level: 1..9 as they stand, any other 2.
int compressionlevel(int level);

// What the filter description of a compression level tells qf.
struct LevelFilter
{
    double quality;                           // "Compression Quality", about -1 (smallest) to 1 (best)
    bool jpeg;                                // "ImageCompression": ImageJPEGCompress, else ImageUncompressed
    int resolution;                           // "ImageResolution" of both the colour and the mono scale settings
    int name;                                 // "Name": 10 - level
    static constexpr bool interpolate = true; // "ImageScaleInterpolate" at every level
};

// The filter of a compression level 1..9 (any other: 2).
const LevelFilter &levelfilter(int level);

// The filter description qf applies for a compression level 1..9 (any other: 2): one line
// holding an XML property list, without the line end.
QString filterdescription(int level);

// Recompresses src into dst through qf (src may equal dst: in place). owner/user: the passwords the
// result must carry when src is encrypted (the run's own). Failure leaves dst as it was.
// Succeeds only when the result is strictly smaller than qf's input; `notSmaller`, when given,
// tells that failure (qf did its work, there was nothing to gain) from the others.
Status compresspdf(const QString &src, const QString &dst, int level, const QString &ownerPassword,
                   const QString &userPassword, bool *notSmaller = nullptr);

// Writes the header version of `code` (see pdfheaderversion) into the file's "%PDF-x.y" header
// through perl, in place; the file keeps its length. Failure leaves the file as it was.
Status perlpdfversion(const QString &path, int code);
// Whether perlpdfversion would change the file: false only when its first line already holds
// that version (or no header the patch would rewrite) and the patch could rewrite it in place.
bool versionpatchchanges(const QString &path, int code);

// How long qf and perl may take over a file of `bytes` bytes: a while to start, and more for
// every megabyte they read.
int qftimelimitms(qint64 bytes);
int perltimelimitms(qint64 bytes);

struct PageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A new page of its own document; it does not depend on the source page's document.
struct ResizedPage
{
    std::shared_ptr<QPDF> document;
    QPDFPageObjectHelper page;
};

// Redraws `page` on a new page of width x height points (0: the page's own size on that side,
// truncated to whole points), each direction scaled on its own. Throws PageError.
ResizedPage resizepdfpage(const QPDFPageObjectHelper &page, int width, int height);

// Writes `destination`: every page of `source`, in order, redrawn by resizepdfpage with the
// same width and height. The destination is written whole or not at all, and never replaces
// the source.
Status resizepdf(const QString &source, const QString &destination, int width, int height);

struct ExifValues
{
    QString dotsPerInch, author, title, subject, software;
};

// "Sorrelin  v" followed by `version`.
QString exifsoftware(const QString &version);

// Normalises typographic quotes and the grave accent to straight quotes and the apostrophe.
QString santitext(const QString &text);

// The arguments of the exiftool fallback for the JPEG at `path`, in order.
QStringList exiftoolarguments(const QString &path, const ExifValues &values);

// Stamps resolution, author, title, subject and software into the JPEG at `path` through exempi,
// falling back to <resources>/exiftool/exiftool when exempi fails.
Status updateexif(const QString &path, const ExifValues &values);

} // namespace sorrelin::qpdfencryptor
