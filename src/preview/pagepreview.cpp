/*
 * Drives the preview pane, the page popup and the full-page view for the selected row. Renders run
 * on a thread pool through two lanes, m_pane and m_big; starting one drops the lane's earlier one,
 * so a late result never replaces a newer one. goshow() takes up a row, records it in the shared
 * PreviewSelection and fills the popup; later renders read the file from thename and the page from
 * the popup's text. didclick is false while goshow() works, which keeps popup changes from
 * starting renders of their own.
 */
#include "preview/pagepreview.h"

#include "imaging/tiffreader.h"
#include "inputlist/filelistmodel.h"
#include "preview/previewpane.h"
#include "preview/previewwindow.h"
#include "system/guard.h"
#include "system/pause.h"

#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMenu>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <algorithm>

namespace sorrelin {

namespace {

const QString kFileMissing = QStringLiteral("This File cannot be found. It might have been moved or deleted");
const QString kFileDamaged = QStringLiteral("This file is damaged or not supported");
const QString kFullPageView = QStringLiteral("Full Page View");

constexpr double kFirstShowingDpi = 72;
constexpr double kPopupDpi = 72;
constexpr double kSplitterDpi = 72;
constexpr double kResizeDpi = 144;
constexpr double kFullPageDpi = 288;

} // namespace

PagePreview::PagePreview(PreviewBindings bindings, QObject *parent) : QObject(parent), m_b(std::move(bindings))
{
    Q_ASSERT(m_b.selection && m_b.list && m_b.pane && m_b.popup && m_b.window);
    // One pane render and one full-page render may run side by side. No exception leaves a
    // handler of the preview (guardedcall): what failed is only logged, as the preview reports
    // nothing of its own.
    m_pool.setMaxThreadCount(2);
    // Each resize of the window restarts the timer, so dragging an edge gives one render, after
    // kResizeSettleMs without a further resize.
    m_resizeSettle.setSingleShot(true);
    m_resizeSettle.setInterval(kResizeSettleMs);
    connect(&m_resizeSettle, &QTimer::timeout, this,
            [this] { guardedcall("Re-rendering the preview", [&] { Event_Resized(); }); });
    m_b.window->installEventFilter(this);
    connect(m_b.popup, &QComboBox::currentIndexChanged, this,
            [this] { guardedcall("Showing the chosen page", [&] { viewpageno_SelectionChanged(); }); });
    connect(m_b.pane, &PreviewPane::contextMenuWanted, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu(previewpic_ConstructContextualMenu(m_b.pane));
        if (QAction *chosen = menu->exec(at)) {
            const QString text = chosen->text();
            guardedcall("Full Page View", [&] { previewpic_ContextualMenuItemSelected(text); });
        }
    });
}

PagePreview::~PagePreview()
{
    // Both flags are raised before the wait, so that renders which check them can end early
    // instead of holding up the destruction.
    cancel(m_pane);
    cancel(m_big);
    m_pool.waitForDone();
}

// The flag only asks the worker to stop; the new ticket is what keeps its result off the screen,
// even when the worker has finished and its signal still waits in the event queue.
void PagePreview::cancel(Lane &lane)
{
    if (lane.cancel)
        lane.cancel->store(true);
    lane.cancel.reset();
    lane.pending = false;
    ++lane.ticket;
}

void PagePreview::start(Lane &lane, const PageRequest &request, Done done, void (PagePreview::*settled)())
{
    cancel(lane);
    // If this render gets ticket 5 and another start() moves the lane to 6, the first result finds
    // 5 != 6 and is dropped without `done` or `settled`. `lane` is captured by reference, so it
    // must live as long as this object.
    const quint64 ticket = lane.ticket;
    auto stop = std::make_shared<std::atomic<bool>>(false);
    lane.cancel = stop;
    lane.pending = true;
    auto *watcher = new QFutureWatcher<PageDecode>(this);
    connect(watcher, &QFutureWatcher<PageDecode>::finished, this, [this, watcher, &lane, ticket, done, settled] {
        watcher->deleteLater();
        if (ticket != lane.ticket)
            return; // superseded
        // The lane is freed before `done` runs, because `done` may show a message box or start
        // another render.
        lane.pending = false;
        lane.cancel.reset();
        const PageDecode decoded = watcher->result();
        guardedcall("Showing the page", [&] { done(decoded); });
        emit(this->*settled)();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [request, stop] {
        if (request.road == PreviewRoad::FullPage)
            handover("full page render");
        if (stop->load())
            return PageDecode();
        return decodepage(request, stop.get());
    }));
}

void PagePreview::reset()
{
    cancel(m_pane);
}

// ---------------------------------------------------------------------------------------
// The selected row

void PagePreview::goshow(qint64 row)
{
    PreviewSelection &s = *m_b.selection;
    if (m_b.list->count() <= 0) {
        s.didclick = true;
        return;
    }
    if (row < 0 || row >= m_b.list->count())
        return;
    // Clearing and refilling the popup emits currentIndexChanged, which
    // viewpageno_SelectionChanged() ignores while this is false. Each return below sets it back to
    // true, or the popup would stop responding.
    s.didclick = false;
    s.theid = row;
    const ListRow entry = m_b.list->row(int(row));
    // A full-page view still opening opens on this row instead: the older render is dropped
    // now, before the message box below can let it land.
    const bool reopen = viewopening();
    if (reopen)
        cancel(m_big);

    const QFileInfo file(entry.filePath());
    if (!file.exists()) {
        m_b.popup->setEnabled(false);
        m_b.showmessage(kFileMissing);
        // The box ran an event loop: the row is taken only when it still is the one shown.
        if (s.theid == row && row < m_b.list->count() && m_b.list->row(int(row)) == entry)
            m_b.removerow(row);
        s.didclick = true;
        return;
    }
    // The canonical path is empty when the file vanished after the exists() test, hence the
    // fallback; an empty thename would mean that no file is shown.
    const QString canonical = file.canonicalFilePath();
    s.thename = canonical.isEmpty() ? file.absoluteFilePath() : canonical;

    const bool tiled = entry.tag == kTagTiled;
    // A tiled file counts as one page whatever its entry says. The clamp keeps a wild page count
    // from flooding the popup with items.
    const qint64 pages = tiled ? 1 : std::clamp<qint64>(leadingint(entry.pageCount), 0, TiffReader::kMaxImages);
    QStringList items;
    items.reserve(pages);
    for (qint64 n = 1; n <= pages; ++n)
        items << QString::number(n);
    m_b.popup->clear();
    m_b.popup->addItems(items);
    if (pages > 0)
        m_b.popup->setCurrentIndex(0);
    m_b.popup->setEnabled(pages != 1);
    m_b.popup->update();

    m_b.pane->clear();
    PageRequest request;
    request.road = PreviewRoad::FirstShowing;
    request.path = s.thename;
    request.format = previewformat(entry.name);
    request.tiled = tiled;
    request.pane = m_b.pane->pixelSize();
    request.pdfdpi = kFirstShowingDpi;
    // Goes along with the render so that firstshown() can tell whether theid still means the same
    // row when the result arrives.
    const QString path = entry.filePath();
    start(
        m_pane, request, [this, path](const PageDecode &decoded) { firstshown(decoded, path); },
        &PagePreview::paneSettled);
    // This has to wait until the popup holds the new row's pages, as renderbig() reads the page
    // number from it.
    if (reopen)
        fullpageview();
    s.didclick = true;
}

void PagePreview::firstshown(const PageDecode &decoded, const QString &path)
{
    PreviewSelection &s = *m_b.selection;
    switch (decoded.outcome) {
    case PageDecode::Outcome::Picture:
        getresizedpic(decoded.image);
        if (s.ispreviewopen)
            updatebigview(s.thename);
        return;
    case PageDecode::Outcome::NoPicture:
        if (s.theid >= 0 && s.theid < m_b.list->count() && m_b.list->row(int(s.theid)).filePath() == path) {
            // Removed before the message is shown: while a box is open the list can change, and
            // the index could come to mean another row.
            m_b.removerow(s.theid);
            m_b.showmessage(kFileDamaged);
        }
        return;
    case PageDecode::Outcome::Failed:
        // Quietly: the row stays and the pane stays empty.
        return;
    }
}

void PagePreview::getresizedpic(const QImage &picture)
{
    m_b.pane->setPicture(picture);
}

// ---------------------------------------------------------------------------------------
// Re-renders

void PagePreview::renderpreview(double dpi)
{
    const QString &path = m_b.selection->thename;
    // JPEG and PNG pictures are left to the pane, which shrinks what it holds. Returning before
    // start() also leaves a first showing of such a file running.
    const PreviewFormat format = previewformat(path);
    if (format != PreviewFormat::Tiff && format != PreviewFormat::Pdf)
        return;
    PageRequest request;
    request.road = PreviewRoad::Rerender;
    request.path = path;
    request.format = format;
    request.page = leadingint(m_b.popup->currentText());
    request.pane = m_b.pane->pixelSize();
    request.pdfdpi = dpi;
    start(
        m_pane, request,
        [this](const PageDecode &decoded) {
            if (decoded.outcome == PageDecode::Outcome::Picture)
                getresizedpic(decoded.image);
        },
        &PagePreview::paneSettled);
}

void PagePreview::viewpageno_SelectionChanged()
{
    const PreviewSelection &s = *m_b.selection;
    if (!s.didclick || s.thename.isEmpty())
        return;
    renderpreview(kPopupDpi);
    if (s.ispreviewopen)
        updatebigview(s.thename);
    else if (viewopening())
        fullpageview(); // the view opens on the page chosen last
}

void PagePreview::WindowSplitter1_SplitterMoved()
{
    // The picture is tested first because renderpreview() can drop whatever the pane lane is
    // doing, a first showing included.
    if (m_b.selection->nowrow >= 0 && m_b.pane->hasPicture())
        renderpreview(kSplitterDpi);
}

void PagePreview::Event_Resized()
{
    m_b.window->update();
    if (m_b.selection->nowrow >= 0 && m_b.pane->hasPicture())
        renderpreview(kResizeDpi);
    m_b.window->update();
}

bool PagePreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_b.window) {
        if (event->type() == QEvent::Resize)
            m_resizeSettle.start(); // once the resize has ended
        else if (event->type() == QEvent::Hide && !event->spontaneous() && m_view)
            m_view->close(); // the full-page view goes with the window (not when it is minimised)
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// The full-page view

void PagePreview::renderbig(const QString &path, bool opens, std::function<void(const PageDecode &)> then)
{
    m_bigopens = opens;
    PageRequest request;
    request.road = PreviewRoad::FullPage;
    request.path = path;
    request.format = previewformat(path);
    request.page = leadingint(m_b.popup->currentText());
    request.pdfdpi = kFullPageDpi;
    start(m_big, request, std::move(then), &PagePreview::bigviewSettled);
}

void PagePreview::updatebigview(const QString &path)
{
    if (path.isEmpty())
        return;
    renderbig(path, false, [this](const PageDecode &decoded) {
        // A view closed meanwhile is not opened again.
        if (decoded.outcome == PageDecode::Outcome::Picture && m_b.selection->ispreviewopen && m_view)
            m_view->setPicture(decoded.image);
    });
}

// The view appears only once the page is decoded. If another row or page is chosen before that,
// goshow() or the popup's handler calls this again, and the newer render replaces the older one.
// Without a file an empty view opens at once.
void PagePreview::fullpageview()
{
    const QString path = m_b.selection->thename;
    if (path.isEmpty()) {
        openview();
        return;
    }
    renderbig(path, true, [this](const PageDecode &decoded) {
        // A file that cannot be had opens nothing; one with no picture opens the view as it is.
        if (decoded.outcome == PageDecode::Outcome::Failed)
            return;
        previewwindow *view = openview();
        if (decoded.outcome == PageDecode::Outcome::Picture)
            view->setPicture(decoded.image);
    });
}

// Later calls show the same window again while m_view is set. ispreviewopen decides whether new
// rows and pages refresh it, so it is set here and cleared by closed().
previewwindow *PagePreview::openview()
{
    if (!m_view) {
        m_view = new previewwindow(m_b.window);
        connect(m_view, &previewwindow::closed, this, [this] { m_b.selection->ispreviewopen = false; });
    }
    m_b.selection->ispreviewopen = true;
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
    return m_view;
}

// The caller owns the menu although it has a parent: the constructor's handler holds it in a
// unique_ptr, and deleting a child takes it off its parent. Without a rowselected callback the
// item is disabled.
QMenu *PagePreview::previewpic_ConstructContextualMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *item = menu->addAction(kFullPageView);
    item->setEnabled(m_b.rowselected && m_b.rowselected());
    return menu;
}

void PagePreview::previewpic_ContextualMenuItemSelected(const QString &itemText)
{
    // The item is known only by its text, so a further menu item needs its own comparison here.
    if (itemText.compare(kFullPageView, Qt::CaseInsensitive) == 0)
        fullpageview();
}

} // namespace sorrelin
