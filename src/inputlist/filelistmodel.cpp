/*
 * Keeps the file list as a flat table of text rows and signals its changes to attached views.
 * Reads through cell, tag and data give empty values outside the table, and writes there do
 * nothing. setData goes through the same setCell and setTag as direct callers, so both routes send
 * the same signals. Sorting settles the new order on row numbers before it moves a row, so that
 * persistent indexes can be carried over.
 */
#include "filelistmodel.h"

#include "inputlist/leadingnumber.h"

#include <QDir>

#include <algorithm>
#include <numeric>
#include <vector>

namespace sorrelin {

QString ListRow::cell(int column) const
{
    switch (column) {
    case FileListModel::NameColumn:
        return name;
    case FileListModel::PagesColumn:
        return pageCount;
    case FileListModel::RangeColumn:
        return range;
    case FileListModel::FolderColumn:
        return folder;
    default:
        return QString();
    }
}

QString ListRow::filePath() const
{
    return QDir(folder).filePath(name);
}

FileListModel::FileListModel(QObject *parent) : QAbstractTableModel(parent) {}

int FileListModel::appendRow(const QString &name, const QString &pageCount, const QString &range, const QString &folder)
{
    const int index = count();
    beginInsertRows(QModelIndex(), index, index);
    m_rows.append(ListRow{name, pageCount, range, folder, QString()});
    endInsertRows();
    return index;
}

bool FileListModel::valid(int row, int column) const
{
    return row >= 0 && row < count() && column >= 0 && column < kColumnCount;
}

QString FileListModel::cell(int row, int column) const
{
    return valid(row, column) ? m_rows[row].cell(column) : QString();
}

void FileListModel::setCell(int row, int column, const QString &text)
{
    if (!valid(row, column))
        return;
    ListRow &r = m_rows[row];
    // The last branch can stand for the folder only because valid has limited column to 0 to 3.
    QString *target = column == NameColumn    ? &r.name
                      : column == PagesColumn ? &r.pageCount
                      : column == RangeColumn ? &r.range
                                              : &r.folder;
    *target = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

QString FileListModel::tag(int row) const
{
    return row >= 0 && row < count() ? m_rows[row].tag : QString();
}

void FileListModel::setTag(int row, const QString &tag)
{
    if (row < 0 || row >= count())
        return;
    m_rows[row].tag = tag;
    // The tag belongs to the row and to no single column, so the signal spans columns 0 to 3.
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1), {TagRole});
}

void FileListModel::removeAt(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

void FileListModel::clear()
{
    // A model reset makes views drop their state, so an already empty list does not cause one.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void FileListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // sorted[i] is the old row that goes to position i; m_rows stays untouched until the order is
    // settled.
    std::vector<int> sorted(size_t(m_rows.size()));
    std::iota(sorted.begin(), sorted.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    if (column == NameColumn) {
        // Each name is parsed once here, not at every comparison; keys is indexed by old row.
        std::vector<double> keys(sorted.size());
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = leadingnumber(m_rows[qsizetype(i)].name);
        // Descending order swaps the comparison instead of reversing the result, which would turn
        // equal rows around.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [&](int a, int b) { return ascending ? keys[a] < keys[b] : keys[a] > keys[b]; });
    } else {
        std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
            // Cells compare as text by character code, so a page count of "10" comes before "9".
            const int c = m_rows[a].cell(column).compare(m_rows[b].cell(column));
            return ascending ? c < 0 : c > 0;
        });
    }

    // Has to go out before any row moves, since views use this signal to note their persistent
    // indexes.
    emit layoutAboutToBeChanged({}, VerticalSortHint);
    // newRow is the inverse of sorted: for sorted {2, 0, 1} it becomes {1, 2, 0}, so old row 0
    // ends at position 1.
    std::vector<int> newRow(sorted.size());
    QVector<ListRow> rows;
    rows.reserve(m_rows.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        newRow[size_t(sorted[i])] = int(i);
        // Moving takes the texts out of the old row, so no comparison may follow.
        rows.append(std::move(m_rows[sorted[i]]));
    }
    m_rows = std::move(rows);
    // These indexes still carry old row numbers, which newRow translates; the column stays.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &at : before)
        after.append(index(newRow[size_t(at.row())], at.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, VerticalSortHint);
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int FileListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !valid(index.row(), index.column()))
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows[index.row()].cell(index.column());
    if (role == TagRole)
        return m_rows[index.row()].tag;
    return QVariant();
}

bool FileListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !valid(index.row(), index.column()))
        return false;
    if (role == TagRole) {
        setTag(index.row(), value.toString());
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    // Any of the four columns can be written here; only flags limits editing in a view to the
    // range.
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags FileListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the space outside the rows; the rows themselves get no drop
    // flag.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == RangeColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("Filenames");
    case PagesColumn:
        return QStringLiteral("No of Pages");
    case RangeColumn:
        return QStringLiteral("Page Range");
    case FolderColumn:
        return QStringLiteral("Absolute Filepath");
    default:
        return QVariant();
    }
}

} // namespace sorrelin
