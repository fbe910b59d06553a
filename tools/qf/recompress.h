#pragma once

#include "filtersettings.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>
#include <string>
#include <vector>

namespace sorrelin::qf {

struct RecompressCounts
{
    int images = 0; // image XObjects placed on the pages
    int downsampled = 0;
    int recompressed = 0; // streams replaced
    int marked = 0;       // passed over: already brought to these settings
};

// The key an image's dictionary gets once qf has brought it to a filter's settings (replaced,
// or found not worth replacing), and its value for `filter`: such an image is passed over
// without being decoded, unless it is now shown small enough to be scaled down.
inline constexpr const char *settingsMarkKey = "/SrLn_QfSettings";
std::string settingsmark(const FilterSettings &filter);

// Applies the filter to every image XObject of `pdf` that qf can decode (8-bit grey or RGB,
// DCT or Flate or unfiltered, no mask, no decode array). Others stay as they are.
RecompressCounts recompressimages(QPDF &pdf, const FilterSettings &filter);

// The same for the images one page shows (as that page places them), for a document built
// page by page. Images in `visited` (brought with an earlier page) are left as they are;
// every image of the page joins it. The streams whose data was replaced, in memory, are
// added to `replaced`.
RecompressCounts recompresspage(QPDFPageObjectHelper page, const FilterSettings &filter, std::set<QPDFObjGen> &visited,
                                std::vector<QPDFObjectHandle> &replaced);

// Whether qf, run over a file that shows `page`, may change an image the page shows, as
// recompresspage finds them: decided from their dictionaries and placements, and for a JPEG
// that only a quality above the level's would make worth coding again, from the quality it
// was written at. False only when qf leaves every one of them as it is.
bool pagemaychange(QPDFPageObjectHelper page, const FilterSettings &filter);

} // namespace sorrelin::qf
