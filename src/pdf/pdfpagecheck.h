#pragma once

#include "system/result.h"

#include <qpdf/QPDFPageObjectHelper.hh>

namespace sorrelin {

class PdfDocument;

// Page `index` (from 0) of `document` when it can be measured, copied and drawn; otherwise
// why not: "The document has no page N"; "Page N cannot be read" for an entry of the page
// tree that is no page dictionary (an integer, null, an object the file lacks); "The page's
// media box is too large" for a media box (its own or inherited) with a side past INT_MAX
// points or not finite, or with a number beyond 64 bits, which qpdf cannot hold: it reads
// the object that holds such a number as null.
Result<QPDFPageObjectHelper> usablepdfpage(const PdfDocument &document, int index);

} // namespace sorrelin
