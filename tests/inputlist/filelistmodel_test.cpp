/*
 * Tests sorting in FileListModel: the order itself, what happens to indexes and selections held by
 * views, and columns that do not exist. While a test runs, QAbstractItemModelTester watches the
 * model's signals and reports breaches as Qt warnings. A message handler collects these in a
 * global list, and TearDown fails the test if it is not empty.
 */
#include "inputlist/filelistmodel.h"
#include "support/listcolumn.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace sorrelin;

using sorrelin::fixtures::column;

namespace {

// The model's own check of its signals; its complaints arrive as warnings in one category.
QStringList g_modelTestFailures;

// Messages of other categories are dropped while this handler is installed. The category may be
// null and is tested before it is compared.
void collectModelTestFailures(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && context.category && QByteArrayView(context.category) == "qt.modeltest")
        g_modelTestFailures << message;
}

class SortTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_modelTestFailures.clear();
        // The handler goes in before the tester is made, because the tester already checks the
        // model in its constructor.
        m_previousHandler = qInstallMessageHandler(collectModelTestFailures);
        tester =
            std::make_unique<QAbstractItemModelTester>(&list, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    void TearDown() override
    {
        // The tester goes first, while its warnings are still being collected; then the previous
        // handler returns, so that later tests print normally.
        tester.reset();
        qInstallMessageHandler(m_previousHandler);
        EXPECT_TRUE(g_modelTestFailures.isEmpty()) << g_modelTestFailures.join(u'\n').toStdString();
    }

    // Rows named `names`; each one's range cell is its name's last letter before the suffix,
    // its tag its place in the list.
    void fill(const QStringList &names)
    {
        for (const QString &name : names) {
            // The page count is the length of the name, which gives "10b.pdf" 7 and both "2x.pdf"
            // and "9a.tif" 6. Ties in that column are therefore known in advance. The tag is
            // unique within the list, so a tag left behind by its row is noticed.
            const int at =
                list.appendRow(name, QString::number(name.size()), name.section(u'.', 0, 0).right(1), "/in/");
            list.setTag(at, QString::number(at));
        }
    }

    FileListModel list;
    std::unique_ptr<QAbstractItemModelTester> tester;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace

TEST_F(SortTest, OrdersByColumnAndKeepsTiesInListOrder)
{
    struct Case
    {
        const char *what;
        int column;
        Qt::SortOrder order;
        QStringList names; // the name column afterwards
    };
    // Names without a leading number sort below all numbers and tie with each other, so "b.pdf"
    // stays before "a.pdf" in both directions. Sorting down is thus not the reverse of sorting up:
    // the comparison is turned round but ties keep the list order. Numbers compare by value, which
    // puts 10 after 9.
    const Case cases[] = {
        {"names by their number",
         FileListModel::NameColumn,
         Qt::AscendingOrder,
         {"b.pdf", "a.pdf", "2x.pdf", "9a.tif", "10b.pdf"}},
        {"names by their number, down",
         FileListModel::NameColumn,
         Qt::DescendingOrder,
         {"10b.pdf", "9a.tif", "2x.pdf", "b.pdf", "a.pdf"}},
        {"ranges, ties in list order",
         FileListModel::RangeColumn,
         Qt::AscendingOrder,
         {"9a.tif", "a.pdf", "10b.pdf", "b.pdf", "2x.pdf"}},
        {"ranges down, ties still in list order",
         FileListModel::RangeColumn,
         Qt::DescendingOrder,
         {"2x.pdf", "10b.pdf", "b.pdf", "9a.tif", "a.pdf"}},
        {"page counts down",
         FileListModel::PagesColumn,
         Qt::DescendingOrder,
         {"10b.pdf", "2x.pdf", "9a.tif", "b.pdf", "a.pdf"}},
    };
    for (const Case &c : cases) {
        list.clear();
        fill({"10b.pdf", "b.pdf", "2x.pdf", "9a.tif", "a.pdf"});
        const QVector<ListRow> before = list.rows();
        list.sort(c.column, c.order);
        EXPECT_EQ(column(list, FileListModel::NameColumn), c.names) << c.what;
        // Whole rows move: every cell and the tag stay with their name.
        for (const ListRow &row : list.rows())
            EXPECT_TRUE(before.contains(row)) << c.what << ": " << row.name.toStdString();
    }
}

TEST_F(SortTest, PersistentIndexesAndSelectionFollowTheirRows)
{
    fill({"3c.pdf", "1a.pdf", "2b.pdf"});
    QItemSelectionModel selection(&list);
    selection.select(list.index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current cell without touching the selection, so the two can be followed
    // separately.
    selection.setCurrentIndex(list.index(0, FileListModel::RangeColumn), QItemSelectionModel::NoUpdate);
    const QPersistentModelIndex b(list.index(2, FileListModel::PagesColumn));
    QSignalSpy about(&list, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(&list, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);

    list.sort(FileListModel::NameColumn, Qt::AscendingOrder);

    EXPECT_EQ(column(list, FileListModel::NameColumn), QStringList({"1a.pdf", "2b.pdf", "3c.pdf"}));
    // A sort has to be announced as one layout change. A model reset would invalidate persistent
    // indexes and clear the selection, and removing and inserting rows would lose them too.
    EXPECT_EQ(about.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    ASSERT_TRUE(b.isValid());
    // "2b.pdf" moves from row 2 to row 1, and the selected "3c.pdf" from row 0 to row 2; the
    // columns stay the same.
    EXPECT_EQ(b.row(), 1);
    EXPECT_EQ(b.column(), int(FileListModel::PagesColumn));
    const QModelIndexList selected = selection.selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.constFirst().row(), 2);
    EXPECT_EQ(selection.currentIndex(), list.index(2, FileListModel::RangeColumn));
}

TEST_F(SortTest, ColumnOutsideTheTableChangesNothing)
{
    fill({"b.pdf", "a.pdf"});
    QSignalSpy about(&list, &QAbstractItemModel::layoutAboutToBeChanged);
    // These are the nearest values outside either end of the valid columns. The sort must return
    // before it announces a change, hence the signal count of zero.
    for (int c : {-1, FileListModel::kColumnCount})
        list.sort(c, Qt::AscendingOrder);
    EXPECT_EQ(about.count(), 0);
    EXPECT_EQ(column(list, FileListModel::NameColumn), QStringList({"b.pdf", "a.pdf"}));

    FileListModel empty;
    empty.sort(FileListModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(empty.count(), 0);
}
