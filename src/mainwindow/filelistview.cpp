/*
 * Turns drag, context-menu and edit events on the file table into signals and takes no action on
 * the list's rows itself. One URL filter serves the enter, move and drop handlers, so a hovering
 * drag is accepted by the same test that picks the URLs a drop reports. Edited text passes through
 * the delegate, which hands it to the model and then announces the cell.
 */
#include "mainwindow/filelistview.h"

#include "inputlist/filetypes.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyledItemDelegate>

namespace sorrelin {

namespace {

// Tells the view when an edited text has been written back.
class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(FileListView *view) : QStyledItemDelegate(view), m_view(view) {}
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The base class writes first, so a slot on cellEdited can read the new text from the
        // model.
        QStyledItemDelegate::setModelData(editor, model, index);
        emit m_view->cellEdited(index);
    }

private:
    FileListView *m_view;
};

// The dragged items that get through the list's drop filter.
QList<QUrl> droppable(const QMimeData *data)
{
    QList<QUrl> urls;
    if (!data->hasUrls())
        return urls;
    for (const QUrl &url : data->urls())
        if (dropaccepts(url))
            urls << url;
    return urls;
}

} // namespace

FileListView::FileListView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new CellDelegate(this));
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
}

void FileListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppable(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppable(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dropEvent(QDropEvent *event)
{
    // Refused URLs are left out of a mixed drop: of three with one refused, filesDropped carries
    // two.
    const QList<QUrl> urls = droppable(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit filesDropped(urls);
}

void FileListView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuWanted(event->globalPos());
    event->accept();
}

} // namespace sorrelin
