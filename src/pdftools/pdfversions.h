#pragma once

#include <QString>

namespace sorrelin {

// The header version written for a run's PDF version code (a row of the PDF-version popup,
// see `pdfversioncode`): "1.0".."2.0"; empty for a code outside 0..17.
QString pdfheaderversion(int code);

} // namespace sorrelin
