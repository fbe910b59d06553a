/*
 * Exercises the two stages of a page range: checkrange rewrites typed text into a normal form that
 * fits the page count, and threadgetpages expands a range text into page numbers. The large table
 * chains the two, while other tests give the expansion raw texts and push it to its length bound.
 * The number reader rangenumber and the variant that rewrites a row of the file list are tested on
 * their own.
 */
#include "inputlist/pageranges.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace sorrelin;

namespace {

QList<qint64> pages(std::initializer_list<qint64> values)
{
    return QList<qint64>(values);
}

// Includes both ends and counts down when from is above to. The stop test follows the append, so
// equal ends give one page.
QList<qint64> span(qint64 from, qint64 to)
{
    QList<qint64> out;
    for (qint64 p = from;; p += from <= to ? 1 : -1) {
        out << p;
        if (p == to)
            break;
    }
    return out;
}

// The field expanded holds the pages of normal, not of text.
struct NormalCase
{
    const char *text;
    qint64 pageCount;
    const char *normal;
    QList<qint64> expanded;
};

} // namespace

TEST(PageRanges, NormalFormAndItsPages)
{
    // Numbers are held between 1 and the page count. Text that is no number reads as 1 at the
    // start of a part and as the page count at its end. If the first and last numbers are then
    // equal, the last is dropped: 12-20 of 10 becomes 10-10 and so 10, and 5-3-5 becomes 5-3. With
    // no pages, numbers fall to 0 but the defaults stay, so "-" gives 1-0.
    const NormalCase cases[] = {
        {"5-", 10, "5-10", span(5, 10)},
        {"-4", 10, "1-4", span(1, 4)},
        {"3-3", 10, "3", pages({3})},
        {"9-2", 10, "9-2", span(9, 2)},
        {"10-1", 10, "10-1", span(10, 1)},
        {"1-3-5", 10, "1-3-5", span(1, 5)},
        {"5-3-7", 10, "5-3-7", span(5, 7)},
        {"5-3-5", 10, "5-3", span(5, 3)},
        {"1-3-3", 10, "1-3-3", span(1, 3)},
        {"1-10-1", 10, "1-10", span(1, 10)},
        {"0", 10, "1", pages({1})},
        {"0-0", 10, "1", pages({1})},
        {"20", 10, "10", pages({10})},
        {"12-20", 10, "10", pages({10})},
        {"abc", 10, "1", pages({1})},
        {"x-y", 10, "1-10", span(1, 10)},
        {"-", 10, "1-10", span(1, 10)},
        {"5-x", 10, "5-10", span(5, 10)},
        {"a,b", 10, "1,1", pages({1, 1})},
        {"3,-", 10, "3,1-10", pages({3}) + span(1, 10)},
        {"1-4,2-3", 10, "1-4,2-3", span(1, 4) + span(2, 3)},
        {" 2 - 5 , 7 ", 10, "2-5,7", span(2, 5) + pages({7})},
        {"4-", 4, "4", pages({4})},
        {"7", 1, "1", pages({1})},
        {"1-0", 0, "0", pages({0})},
        {"5", 0, "0", pages({0})},
        {"abc", 0, "1", pages({1})},
        {"-", 0, "1-0", pages({1, 0})},
        // Beyond the documented table: fractions, huge numbers, empty parts.
        {"2.7-4.2", 10, "2-4", span(2, 4)},
        {"+3", 10, "3", pages({3})},
        {"99999999999999999999999", 10, "10", pages({10})},
        {"", 10, "1", pages({1})},
        {"2,,4", 10, "2,1,4", pages({2, 1, 4})},
    };
    for (const NormalCase &c : cases) {
        const QString normal = checkrange(QString::fromUtf8(c.text), c.pageCount);
        EXPECT_EQ(normal, QString::fromUtf8(c.normal)) << '"' << c.text << "\" of " << c.pageCount;
        EXPECT_EQ(threadgetpages(normal).pages, c.expanded) << c.normal;
    }
}

TEST(PageRanges, NormalFormIsStableForDocumentsWithPages)
{
    for (const char *text : {"5-", "1-3-5", "5-3-5", "3,-", "x-y", "9-2", " 2 - 5 , 7 ", "12-20"}) {
        const QString once = checkrange(QString::fromUtf8(text), 10);
        EXPECT_EQ(checkrange(once, 10), once) << text;
    }
    // With no pages a second pass turns every part into 0.
    EXPECT_EQ(checkrange(checkrange("-", 0), 0), QStringLiteral("0"));
}

TEST(PageRanges, ExpansionOfTextsTheNormalFormNeverWrites)
{
    // Without a page count, an unreadable number falls back on what came before. Alone it repeats
    // the last page, 5 after 2-5; at the start of a span it takes the previous span's start, so
    // 2-4,x-6 runs from 2 to 6. With nothing to fall back on it is 0. Equal ends give no page at
    // all.
    const struct
    {
        const char *text;
        QList<qint64> expected;
    } cases[] = {
        {"1-0", pages({1, 0})},
        {"3-3", pages({})},
        {"5-3-5", pages({})},
        {"5-", span(5, 0)},
        {"-3", span(0, 3)},
        {"x", pages({0})},
        {"2-5,x", span(2, 5) + pages({5})},
        {"7,x", pages({7, 7})},
        {"2-4,x-6", span(2, 4) + span(2, 6)},
        {"1-3,x-2", span(1, 3) + span(1, 2)},
        {"4,2-x", pages({4}) + span(2, 0)},
        {"", pages({0})},
    };
    for (const auto &c : cases) {
        const PageList list = threadgetpages(QString::fromUtf8(c.text));
        EXPECT_EQ(list.pages, c.expected) << c.text;
        EXPECT_FALSE(list.truncated) << c.text;
    }
}

TEST(PageRanges, HugeSpansStopAtTheBound)
{
    // The second text starts beyond qint64, so it is capped and counts down. In the third, the
    // leading 3 counts towards the bound too, which holds for the whole list and not for each
    // part.
    for (const char *text : {"1-99999999999", "99999999999999999999-1", "3,1-9223372036854775807"}) {
        const PageList list = threadgetpages(QString::fromUtf8(text));
        EXPECT_TRUE(list.truncated) << text;
        EXPECT_EQ(list.pages.size(), PageList::kMaxPageListLength) << text;
    }
    // A list that is exactly full is not truncated: the flag means that pages were left out.
    const PageList atLimit = threadgetpages(QStringLiteral("1-%1").arg(PageList::kMaxPageListLength));
    EXPECT_FALSE(atLimit.truncated);
    EXPECT_EQ(atLimit.pages.size(), PageList::kMaxPageListLength);
    EXPECT_EQ(atLimit.pages.back(), PageList::kMaxPageListLength);
}

TEST(PageRanges, RangeNumberAcceptsDigitsWithSignAndFraction)
{
    EXPECT_EQ(rangenumber(u"42"), 42);
    EXPECT_EQ(rangenumber(u"+42"), 42);
    EXPECT_EQ(rangenumber(u"2.7"), 2);
    EXPECT_EQ(rangenumber(u".5"), 0);
    EXPECT_EQ(rangenumber(u"007"), 7);
    EXPECT_EQ(rangenumber(u"99999999999999999999"), std::numeric_limits<qint64>::max());
    // An empty result keeps "no number" apart from 0, which ".5" gives. The last text is an
    // Arabic-Indic three: only ASCII digits count.
    for (const char16_t *bad : {u"", u" ", u"abc", u"1e3", u"+", u".", u"1 2", u"0x10", u"٣"})
        EXPECT_FALSE(rangenumber(bad).has_value()) << QString::fromUtf16(bad).toStdString();
}

TEST(PageRanges, CheckrangeRewritesTheListCell)
{
    FileListModel list;
    list.appendRow("a.pdf", "10", " 12-20 ", "/in");
    list.appendRow("b.pdf", "0", "1-0", "/in");
    // The page count comes from the row's own cell, 10 here and 0 in the next row.
    checkrange(list, 0);
    checkrange(list, 1);
    checkrange(list, 5); // no such row: nothing happens
    EXPECT_EQ(list.cell(0, FileListModel::RangeColumn), "10");
    EXPECT_EQ(list.cell(1, FileListModel::RangeColumn), "0");
}
