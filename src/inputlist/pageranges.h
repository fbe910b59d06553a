#pragma once

#include "filelistmodel.h"

#include <QList>
#include <QString>

#include <optional>

namespace sorrelin {

class JobTable;

// The value of one piece of a range text: plain decimal digits, optionally with a leading
// "+" and a fraction ("2.7" counts as 2). Values beyond 64 bits saturate at the largest
// one. Anything else (empty, blanks, letters, exponents) is not a number.
std::optional<qint64> rangenumber(QStringView piece);

// The normal form of `range` against a document of `pageCount` pages: every number
// clamped to 1..pageCount, open ends filled in, blanks removed.
QString checkrange(const QString &range, qint64 pageCount);

// Rewrites the range cell of list row `row` in normal form against its page count.
void checkrange(FileListModel &list, int row);

// The pages a range text selects, in its order (repeats and descending spans kept, nothing
// compared with the page count). A text that never passed checkrange can name a span of
// billions of pages: the list stops at kMaxPageListLength entries and says so.
struct PageList
{
    static constexpr qsizetype kMaxPageListLength = 1'000'000;

    QList<qint64> pages;
    bool truncated = false; // the text selects more pages than the bound
};

PageList threadgetpages(const QString &range);
// The pages of job-table row `row` (its column 2).
PageList threadgetpages(const JobTable &table, qint64 row);

} // namespace sorrelin
