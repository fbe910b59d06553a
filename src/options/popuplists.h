#pragma once

#include <QAnyStringView>
#include <QString>
#include <QStringList>

namespace sorrelin {

// The rows of the seven option popups, row 0 first. A stored popup option is a row index into
// these lists, so their order is part of the preferences and of the settings profile format.
const QStringList &fileformatRows();          // "PDF", "JPG", "PNG"
const QStringList &picturequalityRows();      // "100" down to "5" in steps of 5 (20 rows)
const QStringList &pagesizeRows();            // "As Is", "Letter", ... "A3" (8 rows)
const QStringList &resizebyRows();            // "None", "Page Size", "Percentage"
const QStringList &resizetoRows();            // "100" down to "5", then "110" up to "500" (60 rows)
const QStringList &pdfcompressionlevelRows(); // "1" to "9"
const QStringList &pdfversionnumberRows();    // "PDF 1.0" ... "PDF 2.0", "PDF/X-4", the PDF/A rows (18 rows)

// The rows of the popup option named by `key` (exact option key); empty for any other key.
const QStringList &popupRows(QAnyStringView key);

// The text of `row` in `rows`; empty for -1 or any index outside the list.
QString popupRowText(const QStringList &rows, int row);

// The run's PDF version code: the row of the PDF-version popup whose text equals `text`
// ignoring case; 4 ("PDF 1.4") for any other text, the empty one included.
int pdfversioncode(const QString &text);

} // namespace sorrelin
