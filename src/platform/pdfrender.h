#pragma once

#include "platform/picture.h"
#include "platform/result.h"

#include <QSize>

#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>

namespace Poppler {
class Document;
}

namespace sorrelin {

class PdfDocument;

// The page's size in points: its MediaBox (inherited from the page tree when the page has
// none), width and height truncated toward zero. Not poppler's size, which measures the crop
// box and rounds. A page without a usable MediaBox measures 612 x 792, the size readers
// assume then.
QSize pdfpagesize(const QPDFPageObjectHelper &page);

// Renders pages of one document through poppler at 72 dpi, through the media box, on white.
// One renderer per worker: poppler documents are not shared between threads.
class PdfPageRenderer
{
public:
    explicit PdfPageRenderer(std::shared_ptr<PdfDocument> document);
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    // Page `index` (from 0) as an Rgb picture at 72 x 72 dpi: one pixel per point of the media
    // box (sides swapped for a page turned by 90 or 270 degrees). Never throws.
    Result<Picture> render(int index);

private:
    Result<Picture> renderdirect(int index, QSize size);
    Result<Picture> renderalone(const QPDFPageObjectHelper &page, QSize size);

    std::shared_ptr<PdfDocument> m_document;
    // The whole file opened by poppler, for pages whose crop box is their media box; null
    // until needed, or when poppler cannot open the file without the password qpdf had.
    std::unique_ptr<Poppler::Document> m_poppler;
    bool m_popplerTried = false;
};

} // namespace sorrelin
