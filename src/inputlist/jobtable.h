#pragma once

#include "filelistmodel.h"

#include <memory>
#include <vector>

namespace sorrelin {

// The rows a run works from: a copy of the file list taken when the run starts. Copies of a
// JobTable share one immutable snapshot, so every worker keeps the rows it reads alive for
// as long as it runs, whatever the window does with its own copy.
class JobTable
{
public:
    // Column 4 holds the row tag's text; columns 0 to 3 are the list's cells.
    enum Column { NameColumn = 0, PagesColumn = 1, RangeColumn = 2, FolderColumn = 3, TagColumn = 4 };

    JobTable() = default;

    // Index of the last row: the number of rows minus 1 (-1 when empty).
    qint64 lastRowIndex() const { return qint64(rowCount()) - 1; }
    qsizetype rowCount() const { return m_rows ? qsizetype(m_rows->size()) : 0; }
    bool isEmpty() const { return rowCount() == 0; }

    const ListRow &row(qint64 index) const { return m_rows->at(size_t(index)); }
    // The text of one cell; empty outside the table.
    QString cell(qint64 row, int column) const;

    friend JobTable populatelist(const FileListModel &list);

private:
    std::shared_ptr<const std::vector<ListRow>> m_rows;
};

// Copies the list, row by row in its current order, cells as shown and the tag as text.
JobTable populatelist(const FileListModel &list);

} // namespace sorrelin
