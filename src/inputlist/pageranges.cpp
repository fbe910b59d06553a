/*
 * Turns range texts such as "3-5,8" into a normal form and into lists of page numbers. Both jobs
 * split at commas, then at hyphens, and read the pieces with rangenumber. checkrange fits the
 * numbers to a page count, while threadgetpages expands the text as it stands, so its pages lie
 * within the document only if the text went through checkrange first.
 */
#include "pageranges.h"

#include "jobtable.h"

#include <limits>

namespace sorrelin {

std::optional<qint64> rangenumber(QStringView piece)
{
    qsizetype i = 0;
    if (i < piece.size() && piece[i] == u'+')
        ++i;
    const qsizetype digitsStart = i;
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i) {
        const int digit = piece[i].unicode() - u'0';
        // Tested before multiplying, because signed overflow is undefined. The quotient is the
        // largest value that still has room for this digit; once value is kMax it stays there.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
    }
    const bool hasWhole = i > digitsStart;
    bool hasFraction = false;
    if (i < piece.size() && piece[i] == u'.') {
        ++i;
        // Fraction digits are checked but not used: ".5" gives 0, and "2." is accepted as 2.
        for (; i < piece.size() && piece[i] >= u'0' && piece[i] <= u'9'; ++i)
            hasFraction = true;
    }
    if (i != piece.size() || (!hasWhole && !hasFraction))
        return std::nullopt;
    return value;
}

QString checkrange(const QString &range, qint64 pageCount)
{
    QString result;
    const QStringList parts = range.split(u',');
    for (qsizetype p = 0; p < parts.size(); ++p) {
        if (p > 0)
            result += u',';
        const QStringList pieces = parts[p].split(u'-');
        qint64 first = 0;
        for (qsizetype k = 0; k < pieces.size(); ++k) {
            qint64 value;
            if (const auto number = rangenumber(pieces[k].trimmed())) {
                // Raising to 1 comes first, so a document of no pages gives 0 throughout.
                value = *number < 1 ? 1 : *number;
                if (value > pageCount)
                    value = pageCount;
            } else {
                // Fills open ends: with 10 pages, "-4" becomes "1-4" and "7-" becomes "7-10". An
                // empty part becomes "1".
                value = k == 0 ? 1 : pageCount;
            }
            if (k == 0) {
                first = value;
                result += QString::number(value);
            } else if (value != first) {
                // A piece equal to the first is left out: with 10 pages, "12-20" clamps to 10 and
                // 10 and is written as "10", which threadgetpages reads as one page.
                result += u'-' + QString::number(value);
            }
        }
    }
    return result;
}

void checkrange(FileListModel &list, int row)
{
    if (row < 0 || row >= list.count())
        return;
    // An unreadable page cell counts as 0 pages, so the readable numbers of the range become 0.
    const qint64 pages = rangenumber(list.cell(row, FileListModel::PagesColumn).trimmed()).value_or(0);
    list.setCell(row, FileListModel::RangeColumn, checkrange(list.cell(row, FileListModel::RangeColumn), pages));
}

PageList threadgetpages(const QString &range)
{
    PageList out;
    auto append = [&out](qint64 page) {
        // Exactly kMaxPageListLength pages still count as complete; the flag is set by the first
        // page beyond them.
        if (out.pages.size() >= PageList::kMaxPageListLength) {
            out.truncated = true;
            return false;
        }
        out.pages.append(page);
        return true;
    };

    // start, end and last carry over from part to part.
    qint64 start = 0, end = 0, last = 0;
    for (const QString &part : range.split(u',')) {
        const QStringList pieces = part.split(u'-');
        if (pieces.size() >= 2) {
            for (qsizetype k = 0; k < pieces.size(); ++k) {
                if (const auto number = rangenumber(pieces[k].trimmed())) {
                    (k == 0 ? start : end) = *number;
                    last = *number;
                }
            }
            if (start != end) {
                const qint64 step = start < end ? 1 : -1;
                // Both ends are included, so "5-3" gives 5, 4, 3. The exit test sits between
                // append and step, so page never moves past end, even at the largest 64-bit value.
                for (qint64 page = start;; page += step) {
                    if (!append(page))
                        return out;
                    if (page == end)
                        break;
                }
            }
        } else {
            if (const auto number = rangenumber(part.trimmed()))
                last = *number;
            if (!append(last))
                return out;
        }
    }
    return out;
}

PageList threadgetpages(const JobTable &table, qint64 row)
{
    return threadgetpages(table.cell(row, JobTable::RangeColumn));
}

} // namespace sorrelin
