#pragma once

#include <QList>
#include <QTableView>
#include <QUrl>

namespace sorrelin {

// The file list's view: takes dropped files and reports them, and reports where a context
// menu was asked for; the window decides what to do with both.
class FileListView : public QTableView
{
    Q_OBJECT
public:
    explicit FileListView(QWidget *parent = nullptr);

signals:
    // An edit of a cell ended and its text was written into the model.
    void cellEdited(const QModelIndex &index);
    void filesDropped(const QList<QUrl> &urls);
    void contextMenuWanted(const QPoint &globalPos);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace sorrelin
