/*
 * Checks that populatelist turns the live file list into a table that stands on its own. The tests
 * build a small list, take a table from it, then change or drop one side and read the other;
 * threadgetpages shows that a page range is taken from the table too.
 */
#include "inputlist/jobtable.h"
#include "inputlist/pageranges.h"

#include <gtest/gtest.h>

using namespace sorrelin;

namespace {

// The two rows differ in each cell and in their tags, so a swapped row or column shows up. A tag
// is set by row index, right after the append that creates that row.
void fill(FileListModel &list)
{
    list.appendRow("a.tif", "3", "1-3", "/in/a");
    list.setTag(0, "tiled~no");
    list.appendRow("b.tif", "1", "1", "/in/b");
    list.setTag(1, "tiled~yes");
}

} // namespace

TEST(JobTable, CopiesCellsAndTagInListOrder)
{
    FileListModel list;
    fill(list);
    const JobTable table = populatelist(list);
    EXPECT_EQ(table.lastRowIndex(), 1);
    EXPECT_EQ(table.cell(0, JobTable::NameColumn), "a.tif");
    EXPECT_EQ(table.cell(0, JobTable::PagesColumn), "3");
    EXPECT_EQ(table.cell(0, JobTable::RangeColumn), "1-3");
    EXPECT_EQ(table.cell(0, JobTable::FolderColumn), "/in/a");
    EXPECT_EQ(table.cell(0, JobTable::TagColumn), "tiled~no");
    EXPECT_EQ(table.cell(1, JobTable::TagColumn), "tiled~yes");
    // Rows beyond either end read as an empty text.
    EXPECT_EQ(table.cell(2, JobTable::NameColumn), QString());
    EXPECT_EQ(table.cell(-1, JobTable::NameColumn), QString());
}

TEST(JobTable, EmptyAndSingleRowLists)
{
    FileListModel list;
    // The last index is the row count less one, so no rows give -1.
    EXPECT_EQ(populatelist(list).lastRowIndex(), -1);
    EXPECT_EQ(JobTable().lastRowIndex(), -1);
    list.appendRow("a.png", "1", "1", "/in");
    EXPECT_EQ(populatelist(list).lastRowIndex(), 0);
}

TEST(JobTable, ListChangesDuringARunDoNotReachItsSnapshot)
{
    FileListModel list;
    fill(list);
    const JobTable table = populatelist(list);

    // An edit, a removal and an append that takes over the freed index 1: a table still tied to
    // the list would show c.pdf there.
    list.setCell(0, FileListModel::RangeColumn, "2");
    list.removeAt(1);
    list.appendRow("c.pdf", "9", "1-9", "/in/c");

    EXPECT_EQ(table.lastRowIndex(), 1);
    EXPECT_EQ(threadgetpages(table, 0).pages, (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(table.cell(1, JobTable::NameColumn), "b.tif");

    const JobTable next = populatelist(list);
    EXPECT_EQ(threadgetpages(next, 0).pages, (QList<qint64>{2}));
    EXPECT_EQ(next.cell(1, JobTable::NameColumn), "c.pdf");
}

TEST(JobTable, WorkerCopyOutlivesTheWindowsReset)
{
    FileListModel list;
    fill(list);
    JobTable windowCopy = populatelist(list);
    const JobTable workerCopy = windowCopy; // what a still-running worker holds
    windowCopy = JobTable();                // the run's end empties the window's table

    EXPECT_TRUE(windowCopy.isEmpty());
    EXPECT_EQ(workerCopy.lastRowIndex(), 1);
    EXPECT_EQ(workerCopy.cell(1, JobTable::FolderColumn), "/in/b");
}
