/*
 * Copies the list's rows into a shared read-only snapshot and looks up cells in it.
 */
#include "jobtable.h"

namespace sorrelin {

QString JobTable::cell(qint64 row, int column) const
{
    // Also covers a default-constructed table, whose null m_rows counts as 0 rows.
    if (row < 0 || row >= rowCount())
        return QString();
    const ListRow &r = m_rows->at(size_t(row));
    return column == TagColumn ? r.tag : r.cell(column);
}

JobTable populatelist(const FileListModel &list)
{
    JobTable table;
    table.m_rows = std::make_shared<const std::vector<ListRow>>(list.rows().cbegin(), list.rows().cend());
    return table;
}

} // namespace sorrelin
