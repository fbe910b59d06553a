#pragma once

#include "engine/runoptions.h"
#include "imaging/picture.h"
#include "pdf/pdfoutputdocument.h"
#include "system/result.h"

#include <memory>

namespace sorrelin {

class PageLoader;
class PdfDocument;

// Loads page `page` (from 1) of an image input for a run. A tiled TIFF counts as one page,
// its first image, for its size and its content alike.
Result<Picture> loadimagepage(PageLoader &loader, const QString &inputPath, qint64 page, const QString &rowTag,
                              const RunOptions &options);

// Appends an image input's page to `document`, sized by the run's resize mode.
Status appendimagepage(PdfOutputDocument &document, const Picture &picture, const RunOptions &options);

// Appends page `page` (from 1) of a PDF input to `document`: as it stands without resizing,
// else redrawn at the size the run's resize mode gives.
Status appendpdfinputpage(PdfOutputDocument &document, const std::shared_ptr<PdfDocument> &input, qint64 page,
                          const RunOptions &options);

// The same for the merge worker, with its own percentage arithmetic (planmergedpdfpagesize).
Status appendmergedpdfinputpage(PdfOutputDocument &document, const std::shared_ptr<PdfDocument> &input, qint64 page,
                                const RunOptions &options);

} // namespace sorrelin
