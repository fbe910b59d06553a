/*
 * Holds the fixed row texts of the popups and translates between a row index and its text. Each
 * list is built on the first call of its function and then shared by reference. popupRows picks a
 * list by option key; popupRowText goes from index to text, and pdfversioncode from text to index.
 * Input that matches nothing gives an empty result or a default code rather than an error.
 */
#include "options/popuplists.h"

namespace sorrelin {

namespace {

// Both ends are included when the step lands on them: 100 to 5 by -5 gives (100 - 5) / 5 + 1 = 20
// rows. The step must not be 0, which would loop without end from 100 to 5.
QStringList stepped(int from, int to, int step)
{
    QStringList rows;
    for (int value = from; step > 0 ? value <= to : value >= to; value += step)
        rows << QString::number(value);
    return rows;
}

} // namespace

const QStringList &fileformatRows()
{
    static const QStringList rows{QStringLiteral("PDF"), QStringLiteral("JPG"), QStringLiteral("PNG")};
    return rows;
}

const QStringList &picturequalityRows()
{
    static const QStringList rows = stepped(100, 5, -5);
    return rows;
}

const QStringList &pagesizeRows()
{
    static const QStringList rows{QStringLiteral("As Is"), QStringLiteral("Letter"), QStringLiteral("Legal"),
                                  QStringLiteral("B5"),    QStringLiteral("B4"),     QStringLiteral("A5"),
                                  QStringLiteral("A4"),    QStringLiteral("A3")};
    return rows;
}

const QStringList &resizebyRows()
{
    static const QStringList rows{QStringLiteral("None"), QStringLiteral("Page Size"), QStringLiteral("Percentage")};
    return rows;
}

// Row 20 is "110", and a later row r reads 110 + (r - 20) * 10, up to row 59 for "500".
const QStringList &resizetoRows()
{
    // Not sorted: "110" follows "5".
    static const QStringList rows = stepped(100, 5, -5) + stepped(110, 500, 10);
    return rows;
}

const QStringList &pdfcompressionlevelRows()
{
    static const QStringList rows = stepped(1, 9, 1);
    return rows;
}

const QStringList &pdfversionnumberRows()
{
    static const QStringList rows{QStringLiteral("PDF 1.0"),  QStringLiteral("PDF 1.1"),  QStringLiteral("PDF 1.2"),
                                  QStringLiteral("PDF 1.3"),  QStringLiteral("PDF 1.4"),  QStringLiteral("PDF 1.5"),
                                  QStringLiteral("PDF 1.6"),  QStringLiteral("PDF 1.7"),  QStringLiteral("PDF 2.0"),
                                  QStringLiteral("PDF/X-4"),  QStringLiteral("PDF/A 1a"), QStringLiteral("PDF/A 1b"),
                                  QStringLiteral("PDF/A 2a"), QStringLiteral("PDF/A 2b"), QStringLiteral("PDF/A 2u"),
                                  QStringLiteral("PDF/A 3a"), QStringLiteral("PDF/A 3b"), QStringLiteral("PDF/A 3u")};
    return rows;
}

const QStringList &popupRows(QAnyStringView key)
{
    static const struct
    {
        const char16_t *key;
        // Functions are stored rather than lists, so a lookup builds just the list it returns.
        const QStringList &(*rows)();
    } popups[] = {
        {u"fileformat", fileformatRows},
        {u"picturequality", picturequalityRows},
        {u"pagesize", pagesizeRows},
        {u"resizeby", resizebyRows},
        {u"resizeto", resizetoRows},
        {u"pdfcompressionlevel", pdfcompressionlevelRows},
        {u"pdfversionnumber", pdfversionnumberRows},
    };
    for (const auto &popup : popups) {
        if (QAnyStringView::equal(key, popup.key))
            return popup.rows();
    }
    static const QStringList none;
    return none;
}

QString popupRowText(const QStringList &rows, int row)
{
    return row >= 0 && row < rows.size() ? rows.at(row) : QString();
}

// "pdf 1.7" gives 7 and "PDF/X-4" gives 9. The code is a row position, so inserting a row shifts
// the codes after it.
int pdfversioncode(const QString &text)
{
    const QStringList &rows = pdfversionnumberRows();
    for (int row = 0; row < rows.size(); ++row) {
        if (text.compare(rows.at(row), Qt::CaseInsensitive) == 0)
            return row;
    }
    return 4; // "PDF 1.4"
}

} // namespace sorrelin
