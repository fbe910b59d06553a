#pragma once

#include "imaging/picture.h"
#include "system/result.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace sorrelin {

class TiffDecoder;

// The decoder a path asks for, by its ending (letter case ignored): ".jpg", ".jpeg", ".jfif",
// ".png", ".tif", ".tiff" and ".pdf"; anything else is Other.
enum class PageFileKind { Jpeg, Png, Tiff, Pdf, Other };
PageFileKind pagefilekind(const QString &path);

// What getpicdimension measures of one page.
struct PictureMeasurement
{
    bool measured = false; // false when nothing was opened (a PDF, or an ending outside the table)
    qint64 orgWidth = 0;   // pixels
    qint64 orgHeight = 0;
    double xdpi = 0; // as the file says per axis; 0 where it says nothing
    double ydpi = 0;
    double widthPoints = 0; // physical size: pixels x 72 / resolution (72 dpi where none is given)
    double heightPoints = 0;
    qint64 width = 0; // the pixel size scaled by the percentage, each side truncated
    qint64 height = 0;
};

// Turns one page of an input file into a picture. One loader a worker: it keeps its own
// decoder objects (a multi-page TIFF stays open from one page to the next, reopened when the
// file changes) and shares nothing with other loaders.
class PageLoader
{
public:
    PageLoader();
    ~PageLoader();
    PageLoader(const PageLoader &) = delete;
    PageLoader &operator=(const PageLoader &) = delete;

    // Page `page` (from 1) by the file's ending. A JPEG or PNG file always gives its one image,
    // whatever page is asked for; its content decides which of the two decoders reads it, so
    // a PNG named ".jpg" still loads. PDF pages have their own road and are refused here, as
    // is every ending outside the table.
    Result<Picture> loadpicpage(const QString &path, qint64 page);

    // Measures the page from the file's header, without decoding pixels: pixel size,
    // resolution, physical size, and the size scaled by `percent`. A row tagged "tiled~yes"
    // counts as one page, its first image. PDF paths and unknown endings open nothing and
    // give an empty measurement (measured false).
    Status getpicdimension(const QString &path, qint64 page, const QString &rowTag, double percent,
                           PictureMeasurement &out);

private:
    // The open decoder of `path`, owned by this loader.
    Result<TiffDecoder *> tiff(const QString &path);

    std::unique_ptr<TiffDecoder> m_tiff;
    qint64 m_tiffSize = -1;
    QDateTime m_tiffModified;
};

} // namespace sorrelin
