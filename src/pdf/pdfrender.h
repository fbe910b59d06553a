#pragma once

#include "imaging/picture.h"
#include "pdf/pdfrenderchild.h"
#include "system/result.h"

#include <QSize>

#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <optional>

namespace sorrelin {

class PdfDocument;

// The page's size in points: its MediaBox (inherited from the page tree when the page has
// none), width and height truncated toward zero. Not poppler's size, which measures the crop
// box and rounds. A page without a usable MediaBox measures 612 x 792, the size readers
// assume then.
QSize pdfpagesize(const QPDFPageObjectHelper &page);

// The pixel size of a page shown at `dpi`: `shown` (its size in points, as shownsize gives it)
// times dpi / 72, truncated, then made smaller, keeping its shape, until it holds at most
// `maxPixels` pixels. At least 1 x 1; a resolution that is not a positive number counts 72.
QSize pdfpixelsize(QSize shown, double dpi, qint64 maxPixels = kMaxPixels);

// Renders pages of one document through poppler, through the media box, on white, in a
// process of its own under memory and time bounds (pdfrenderchild.h). One renderer per thread.
class PdfPageRenderer
{
public:
    // The pages go to `session` (a worker's, which its documents share one after another; it
    // must outlive this renderer), or without one to a session of this document's own.
    explicit PdfPageRenderer(std::shared_ptr<PdfDocument> document, PdfRenderSession *session = nullptr);
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    // Page `index` (from 0) as an Rgb picture at 72 x 72 dpi: one pixel per point of the media
    // box (sides swapped for a page turned by 90 or 270 degrees). Never throws.
    Result<Picture> render(int index);
    // The same page drawn to fill `pixels` (each axis scaled apart), at the resolution that
    // gives, rather than at 72 dpi and then scaled; the picture carries that resolution. For a
    // page at a resolution: pixels = pdfpixelsize(*shownsize(index), dpi, cap).
    Result<Picture> render(int index, QSize pixels, const PdfRenderBounds &bounds = {});

    // The page's size in points as render(index) draws it: pdfpagesize, sides swapped for a
    // page turned a quarter. Nothing for a page that cannot be read.
    std::optional<QSize> shownsize(int index) const;

private:
    PdfRenderOutcome renderalone(const QPDFPageObjectHelper &page, PdfRenderJob job, const PdfRenderBounds &bounds);

    std::shared_ptr<PdfDocument> m_document;
    std::unique_ptr<PdfRenderSession> m_ownSession;
    PdfRenderSession *m_session; // the renderer the document's pages share
    // Whether poppler opens the file itself, for pages whose crop box is their media box;
    // unknown until tried. It does not when the file needs the password qpdf had.
    std::optional<bool> m_popplerOpens;
};

} // namespace sorrelin
