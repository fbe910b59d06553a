/*
 * Checks the test made before a run may start, as a table of list sizes and Save In texts with the
 * problem and message expected for each.
 */
#include "inputlist/filelistmodel.h"
#include "options/optionset.h"
#include "runs/startcheck.h"

#include <gtest/gtest.h>

using namespace sorrelin;

TEST(StartCheck, RefusesAnEmptyListFirstThenABlankSaveIn)
{
    const struct
    {
        // With 0 rows the answer is the same whether Save In is blank or filled, which proves that
        // the list is checked first.
        int rows;
        const char *savein;
        StartCheck::Problem problem;
        const char *message;
    } cases[] = {
        {0, "", StartCheck::NothingToProcess, "There is Nothing to Process"},
        {0, "/out/", StartCheck::NothingToProcess, "There is Nothing to Process"},
        {1, "", StartCheck::SaveInMissing, "Please Enter the Save In Folder Details before proceeding"},
        {1, " \t\n ", StartCheck::SaveInMissing, "Please Enter the Save In Folder Details before proceeding"},
        {1, "/out/", StartCheck::Ready, ""},
        {2, "[Source Folder]", StartCheck::Ready, ""},
    };
    for (const auto &c : cases) {
        FileListModel list;
        // Rows are appended directly, with no file behind them; only their number varies between
        // the cases.
        for (int i = 0; i < c.rows; ++i)
            list.appendRow(QStringLiteral("a.pdf"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("/in/"));
        OptionSet options;
        options.savein = QString::fromUtf8(c.savein);
        const StartCheck check = checkstart(list, options);
        EXPECT_EQ(check.problem, c.problem) << c.rows << " rows, Save In \"" << c.savein << "\"";
        EXPECT_EQ(check.message, QString::fromUtf8(c.message));
        // ready() has to agree with `problem` in each case.
        EXPECT_EQ(check.ready(), c.problem == StartCheck::Ready);
    }
}
