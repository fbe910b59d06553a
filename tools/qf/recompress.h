#pragma once

#include "filtersettings.h"

#include <qpdf/QPDF.hh>

namespace sorrelin::qf {

struct RecompressCounts
{
    int images = 0;      // image XObjects placed on the pages
    int downsampled = 0;
    int recompressed = 0; // streams replaced
};

// Applies the filter to every image XObject of `pdf` that qf can decode (8-bit grey or RGB,
// DCT or Flate or unfiltered, no mask, no decode array). Others stay as they are.
RecompressCounts recompressimages(QPDF &pdf, const FilterSettings &filter);

} // namespace sorrelin::qf
