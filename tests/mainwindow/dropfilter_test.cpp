#include "windowfixture.h"

#include "mainwindow/filelistview.h"
#include "support/fixtures.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextEdit>
#include <QUrl>

using namespace sorrelin;
using sorrelin::fixtures::WindowTest;
namespace fx = sorrelin::fixtures;

namespace {

// Drags `urls` over the list and drops them; whether the drag was taken.
bool dragAndDrop(FileListView *view, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    const QPoint at(20, 20);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

} // namespace

TEST_F(WindowTest, ListTakesOnlyWhatTheDropFilterLetsThrough)
{
    makewindow();
    ASSERT_TRUE(fx::writeTiff(path("scan.tiff"), 2));
    ASSERT_TRUE(fx::writePdf(path("doc.pdf"), {.pages = 3}));
    QSignalSpy dropped(window->Listbox1, &FileListView::filesDropped);

    // Nothing droppable: the drag is refused and the handler never runs.
    EXPECT_FALSE(
        dragAndDrop(window->Listbox1, {QUrl("https://example.org/a.pdf"), QUrl::fromLocalFile(path("notes.txt"))}));
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(window->statustext->toPlainText(), "");

    // A web address ahead of the files no longer ends the walk: it never reaches the list.
    EXPECT_TRUE(
        dragAndDrop(window->Listbox1, {QUrl("https://example.org/a.pdf"), QUrl::fromLocalFile(path("notes.txt")),
                                       QUrl::fromLocalFile(path("scan.tiff")), QUrl("file://fileserver/b.pdf"),
                                       QUrl::fromLocalFile(path("doc.pdf"))}));
    ASSERT_EQ(dropped.count(), 1);
    EXPECT_EQ(dropped.at(0).at(0).value<QList<QUrl>>(),
              (QList<QUrl>{QUrl::fromLocalFile(path("scan.tiff")), QUrl::fromLocalFile(path("doc.pdf"))}));
    EXPECT_EQ(window->list().count(), 2);
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 2");
}
