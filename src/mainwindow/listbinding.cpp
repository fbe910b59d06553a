// The window's side of the file list: its context menu, taking a row out, the selection that
// shows a row, and sorting by a header.
#include "mainwindow/mainwindow.h"

#include "inputlist/pageranges.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/guarded.h"
#include "preview/previewpane.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPersistentModelIndex>
#include <QScopedValueRollback>

#include <array>
#include <memory>

namespace sorrelin {

void mainwindow::wirelist()
{
    connect(Listbox1, &FileListView::filesDropped, this, [this](const QList<QUrl> &urls) {
        guarded(m_services.dialogs, "Adding the dropped files", [&] { Listbox1_DropObject(urls); });
    });
    connect(Listbox1, &FileListView::contextMenuWanted, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu(Listbox1_ConstructContextualMenu());
        // exec() blocks until the menu closes and returns null when it was dismissed without a
        // choice. The unique_ptr then deletes the menu, which would otherwise stay a child of the
        // window and pile up with each right click.
        if (QAction *chosen = menu->exec(at)) {
            const QString text = chosen->text();
            guarded(m_services.dialogs, "Remove", [&] { Listbox1_ContextualMenuItemSelected(text); });
        }
    });
    connect(Listbox1, &FileListView::cellEdited, this,
            [this](const QModelIndex &at) { Listbox1_CellFocusLost(at.row(), at.column()); });
    // Setting a model gives a view a new selection model, so this connection lasts only if the
    // list's model is set before wirelist runs and is not replaced later.
    connect(Listbox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded(m_services.dialogs, "Showing the row", [&] { Listbox1_SelectionChanged(); }); });
    connect(Listbox1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column < 0 || column >= FileListModel::kColumnCount)
            return;
        // The first click on a column sorts it ascending and a second click descending. After a
        // click on another header, coming back uses the stored descending order again, because
        // only the column sorted last is turned round.
        Qt::SortOrder order = m_sortOrders[size_t(column)];
        if (column == m_sortColumn)
            order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        Listbox1_SortByColumn(column, order);
    });

    // The selected and the shown row follow their rows to a new order, as the selection does.
    auto held = std::make_shared<std::array<QPersistentModelIndex, 2>>();
    connect(&m_list, &QAbstractItemModel::layoutAboutToBeChanged, this, [this, held] {
        auto at = [this](qint64 row) {
            // A row number of -1 or past the end is held as an invalid index, and layoutChanged
            // then leaves that field as it was. If nowrow is 2 and its row moves to 5, nowrow
            // becomes 5.
            return QPersistentModelIndex(row >= 0 && row < m_list.count() ? m_list.index(int(row), 0) : QModelIndex());
        };
        *held = {at(nowrow), at(theid)};
    });
    connect(&m_list, &QAbstractItemModel::layoutChanged, this, [this, held] {
        if ((*held)[0].isValid())
            nowrow = (*held)[0].row();
        if ((*held)[1].isValid())
            theid = (*held)[1].row();
        *held = {};
    });
}

QMenu *mainwindow::Listbox1_ConstructContextualMenu()
{
    auto *menu = new QMenu(this);
    QAction *remove = menu->addAction(QStringLiteral("Remove"));
    remove->setEnabled(Listbox1->selectionModel()->hasSelection());
    return menu;
}

void mainwindow::Listbox1_ContextualMenuItemSelected(const QString &itemText)
{
    if (itemText.compare(QStringLiteral("Remove"), Qt::CaseInsensitive) != 0)
        return;
    const QModelIndexList selected = Listbox1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // One call takes out one row, the first of the selection, even if more rows are selected.
    removerow(selected.constFirst().row());
}

// While m_removing is set, Listbox1_SelectionChanged returns at once, so nowrow and theid keep
// their old numbers until rowremoved corrects them. The selection must therefore be cleared inside
// the scope.
void mainwindow::removerow(qint64 row)
{
    {
        // The view may move the selection to a neighbour as the row goes; the user chose
        // none, so none is shown.
        const QScopedValueRollback<bool> removing(m_removing, true);
        m_list.removeAt(int(row));
        Listbox1->clearSelection();
    }
    rowremoved(row);
    setnoofphotos();
}

void mainwindow::resetviewpageno()
{
    viewpageno->clear();
    viewpageno->addItem(QStringLiteral("1"));
    // The popup adopts its first entry; no page has been chosen.
    viewpageno->setCurrentIndex(-1);
}

void mainwindow::rowremoved(qint64 row)
{
    // Decided before the two fields change. With nowrow 5 and theid 2, removing row 2 makes nowrow
    // 4 and theid -1 and clears the preview; removing row 1 instead only lowers them to 4 and 1.
    const bool shownGone = theid == row || nowrow == row;
    if (nowrow == row)
        nowrow = -1;
    else if (nowrow > row)
        --nowrow;
    if (theid == row)
        theid = -1;
    else if (theid > row)
        --theid;
    if (shownGone) {
        didclick = false;
        thename.clear();
        previewpic->clear();
        resetviewpageno();
        if (previewreset)
            previewreset();
    }
}

void mainwindow::Listbox1_CellFocusLost(int row, int column)
{
    if (column == FileListModel::RangeColumn)
        checkrange(m_list, row);
}

void mainwindow::Listbox1_SelectionChanged()
{
    if (m_removing)
        return;
    // An empty selection changes nothing, so the row shown last stays in the preview and in
    // nowrow.
    const QModelIndexList selected = Listbox1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.constFirst().row();
    nowrow = row;
    goshow(row, 0);
}

void mainwindow::goshow(qint64 row, int)
{
    if (row < 0 || row >= m_list.count())
        return;
    // Recorded before the hook runs, so the hook already finds the new row in theid.
    theid = row;
    if (previewhook)
        previewhook(row);
}

void mainwindow::Listbox1_SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= FileListModel::kColumnCount)
        return;
    // Stored here and not in the header's click handler, so a sort asked for by other callers also
    // counts when the next click decides whether to turn the order round.
    m_sortColumn = column;
    m_sortOrders[size_t(column)] = order;
    Listbox1->horizontalHeader()->setSortIndicatorShown(true);
    Listbox1->horizontalHeader()->setSortIndicator(column, order);
    // The selection follows its row without a selection change, so no row is shown anew.
    m_list.sort(column, order);
}

} // namespace sorrelin
