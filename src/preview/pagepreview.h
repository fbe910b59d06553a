#pragma once

#include "preview/pagedecode.h"
#include "preview/previewselection.h"
#include "preview/previewwindow.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QMenu;

namespace sorrelin {

class FileListModel;
class PreviewPane;

// What the preview works with: the window's state, list and controls, and the window's own
// ways of telling the user and of removing a row.
struct PreviewBindings
{
    PreviewSelection *selection = nullptr;
    FileListModel *list = nullptr;
    PreviewPane *pane = nullptr;
    QComboBox *popup = nullptr;
    // Parent of the full-page view; its resizes re-render the pane, and hiding it closes the view.
    QWidget *window = nullptr;
    std::function<void(const QString &)> showmessage;
    // Removes a list row so that the list's selection change does not show another row.
    std::function<void(qint64 row)> removerow;
    // Whether the list has a selected row.
    std::function<bool()> rowselected;
};

// The page preview: the pane of the selected row, its page popup, the re-renders after a page
// choice, a splitter move or a resize, and the full-page view. Files are decoded on a thread
// pool, never on the window's thread; the picture appears when it is ready, and a newer
// request supersedes (and cancels) an older one of the same kind.
class PagePreview : public QObject
{
    Q_OBJECT
public:
    static constexpr int kResizeSettleMs = 200;

    PagePreview(PreviewBindings bindings, QObject *parent = nullptr);
    ~PagePreview() override;

    // Shows the first page of list row `row`, refills the page popup and records the row.
    void goshow(qint64 row);
    // The popup's page of `thename` again, for the pane; PDF pages at most at `dpi`.
    void renderpreview(double dpi);
    // Puts a picture into the pane.
    void getresizedpic(const QImage &picture);
    // The popup's page of the file at `path`, into an open full-page view.
    void updatebigview(const QString &path);
    // The "Full Page View" command.
    void fullpageview();
    // Drops what is pending for the pane (the list was cleared or the shown row went).
    void reset();

    QMenu *previewpic_ConstructContextualMenu(QWidget *parent);
    void previewpic_ContextualMenuItemSelected(const QString &itemText);
    void viewpageno_SelectionChanged();
    // The splitter was let go after a drag.
    void WindowSplitter1_SplitterMoved();
    // The window's size settled after a resize.
    void Event_Resized();

    previewwindow *fullview() const { return m_view; }
    bool panePending() const { return m_pane.pending; }
    bool bigviewPending() const { return m_big.pending; }

signals:
    // A pane request ended, with or without a picture.
    void paneSettled();
    // A full-page request ended.
    void bigviewSettled();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Lane
    {
        quint64 ticket = 0;
        bool pending = false;
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    using Done = std::function<void(const PageDecode &)>;

    void start(Lane &lane, const PageRequest &request, Done done, void (PagePreview::*settled)());
    void cancel(Lane &lane);
    void renderbig(const QString &path, bool opens, std::function<void(const PageDecode &)> then);
    // The "Full Page View" command's render is still running: the view opens when it ends.
    bool viewopening() const { return m_big.pending && m_bigopens; }
    previewwindow *openview();
    void firstshown(const PageDecode &decoded, const QString &path);

    PreviewBindings m_b;
    QThreadPool m_pool;
    Lane m_pane;
    Lane m_big;
    bool m_bigopens = false; // the full-page render in flight is the command's, which opens the view
    QPointer<previewwindow> m_view;
    QTimer m_resizeSettle;
};

} // namespace sorrelin
