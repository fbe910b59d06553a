#pragma once

#include "engine/runoptions.h"
#include "pdf/pdfoutputdocument.h"

namespace sorrelin {

namespace qf {
struct FilterSettings;
}

// The settings qf reads from the filter description of a compression level 1..9 (any other:
// 2), built from the level's table entry without the description.
qf::FilterSettings levelsettings(int level);

// Brings the images of the page added last to `document` to the run's compression level,
// with qf's own code, as qf would over the written file. qf then finds them at the level and
// leaves the file as it is, so the next page can be appended to it. A page whose images
// cannot be reworked keeps them as they are, for qf to take up after the write.
void bringpagetolevel(PdfOutputDocument &document, const RunOptions &options);

// Whether qf, run at the run's level over the file `document` wrote last, may change it: one
// of `pages` (the pages that write put in the file, or all of them) shows an image qf may
// still rework. Pages already in the file were finished with it: qf left them as it finds
// them now. True when the pages cannot be examined.
enum class PagesToExamine { LastWritten, All };
bool qfmaychange(const PdfOutputDocument &document, const RunOptions &options, PagesToExamine pages);

} // namespace sorrelin
