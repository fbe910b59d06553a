#pragma once

#include "inputlist/filelistmodel.h"

#include <QStringList>

namespace sorrelin::fixtures {

// One column of the file list, top to bottom.
inline QStringList column(const FileListModel &list, int col)
{
    QStringList cells;
    for (int row = 0; row < list.count(); ++row)
        cells << list.cell(row, col);
    return cells;
}

} // namespace sorrelin::fixtures
