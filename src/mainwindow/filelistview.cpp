#include "mainwindow/filelistview.h"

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
        QStyledItemDelegate::setModelData(editor, model, index);
        emit m_view->cellEdited(index);
    }

private:
    FileListView *m_view;
};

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
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileListView::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    emit filesDropped(urls);
}

void FileListView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuWanted(event->globalPos());
    event->accept();
}

} // namespace sorrelin
