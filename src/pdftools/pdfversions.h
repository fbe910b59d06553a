#pragma once

#include <QString>

namespace sorrelin {

// The run's PDF version code: the position (0..17) of the PDF-version popup row whose text
// equals `popupRowText` ignoring case; 4 ("PDF 1.4") for any other text, the empty one included.
int pdfversioncode(const QString &popupRowText);

// The header version written for a code: "1.0".."2.0"; empty for a code outside 0..17.
QString pdfheaderversion(int code);

} // namespace sorrelin
