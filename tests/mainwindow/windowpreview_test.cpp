// The preview as the window shows it: selecting rows, choosing pages, the messages that
// remove rows, re-renders after a resize or splitter drag, and the full-page view.
#include "windowfixture.h"

#include "imaging/jpegcodec.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/windowsplitter.h"
#include "preview/pagepreview.h"
#include "preview/previewpane.h"
#include "preview/previewwindow.h"
#include "support/fixtures.h"
#include "support/previewfixtures.h"
#include "system/pause.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using namespace sorrelin;
namespace fx = sorrelin::fixtures;

namespace {

// Both texts are compared whole with the recorded messages, so one changed letter or capital in
// the window's wording fails the tests that use them.
const QString kFileMissing = QStringLiteral("This File cannot be found. It might have been moved or deleted");
const QString kFileDamaged = QStringLiteral("This file is damaged or not supported");

class PreviewTest : public fx::WindowTest
{
protected:
    // The window is shown for real because the tests measure the pane in pixels, resize the window
    // and drag its splitter. A fatal failure in SetUp makes GoogleTest skip the test body, so
    // nothing is measured in a window that never appeared.
    void SetUp() override
    {
        WindowTest::SetUp();
        makewindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    PagePreview &preview() { return window->preview(); }

    // Lists a file without looking at it: the page count is whatever text the test passes, and the
    // range is built from it, so "12" gives "1-12". That lets tests list missing files or claim a
    // wrong count. Returns the index of the new row.
    int addrow(const QString &name, const QString &pages, const QString &tag = QStringLiteral("tiled~no"))
    {
        const int row = window->list().appendRow(name, pages, QStringLiteral("1-") + pages, dir.path() + u'/');
        window->list().setTag(row, tag);
        return row;
    }

    // Selects `row` and waits for its picture (or its failure) to settle.
    void show(int row)
    {
        // The spy has to exist before the selection, or a signal sent during selectRow would be
        // lost. A missing file is dealt with inside selectRow and leaves nothing pending, so
        // waiting regardless would run into the timeout. The ASSERT leaves just this helper; the
        // calling test carries on with the failure recorded.
        QSignalSpy settled(&preview(), &PagePreview::paneSettled);
        window->Listbox1->selectRow(row);
        if (preview().panePending()) {
            ASSERT_TRUE(settled.wait(10000));
        }
    }

    QStringList popupitems() const
    {
        QStringList items;
        for (int i = 0; i < window->viewpageno->count(); ++i)
            items << window->viewpageno->itemText(i);
        return items;
    }

    // The grey in the middle of the pane's picture.
    int panegrey() const
    {
        // Needs a picture in the pane, since a null image has no valid pixel to read. The tests
        // compare this grey with the fixture's shade for a page to tell which page was drawn.
        const QImage &picture = window->previewpic->picture();
        return qGray(picture.pixel(picture.width() / 2, picture.height() / 2));
    }
};

// Holds the first full-page render on the pool at its start until released, so a choice made
// meanwhile meets it still running. The state outlives a render still in the hook.
class HeldFullPageRender
{
public:
    HeldFullPageRender()
    {
        // The lambda keeps its own shared pointer to the state, not `this`. The step name is
        // tested first, so other steps are not counted, and fetch_add returns 0 for just one
        // caller: later full-page renders pass straight through. The wait ends after ten seconds
        // even if nobody releases it.
        sethandoverhook([held = m_held](std::string_view step) {
            if (step == "full page render" && held->calls.fetch_add(1) == 0)
                held->gate.tryAcquire(1, 10000);
        });
    }
    ~HeldFullPageRender()
    {
        // Releasing here as well frees the render when a failed ASSERT leaves the scope before the
        // test's own release().
        release();
        sethandoverhook(nullptr);
    }
    void release()
    {
        // The exchange lets release() run twice, once from the test and once from the destructor,
        // while the gate gets a single permit.
        if (!m_held->released.exchange(true))
            m_held->gate.release();
    }
    // True from the moment the render is counted, which is just before it blocks. A release in
    // that gap is not lost, because the semaphore keeps the permit until it is asked for.
    bool reached() const { return m_held->calls.load() > 0; }

private:
    struct Held
    {
        QSemaphore gate;
        std::atomic<int> calls{0};
        std::atomic<bool> released{false};
    };
    std::shared_ptr<Held> m_held = std::make_shared<Held>();
};

} // namespace

TEST_F(PreviewTest, PdfRowFillsThePopupAndTurnsItsPages)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("twelve.pdf"), {12}));
    addrow("twelve.pdf", "12");
    show(0);

    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QString::number(n);
    EXPECT_EQ(popupitems(), expected);
    EXPECT_EQ(window->viewpageno->currentText(), "1");
    EXPECT_TRUE(window->viewpageno->isEnabled());
    // The window holds the canonical path, which differs from the plain one where the temporary
    // folder is reached through a symbolic link.
    EXPECT_EQ(window->thename, QFileInfo(path("twelve.pdf")).canonicalFilePath());
    EXPECT_EQ(window->theid, 0);
    EXPECT_TRUE(window->didclick);

    // Page 1, fitted: it fills the pane's height and keeps the page's proportions.
    ASSERT_TRUE(window->previewpic->hasPicture());
    const QSize pane = window->previewpic->pixelSize();
    const QSize picture = window->previewpic->picture().size();
    EXPECT_TRUE(picture.width() <= pane.width() && picture.height() <= pane.height());
    EXPECT_TRUE(picture.height() == pane.height() || picture.width() == pane.width());
    // The tolerance absorbs rounding to whole pixels: a picture 400 high should be 309.09 wide,
    // and 309 / 400 gives 0.7725 against 0.7727.
    EXPECT_NEAR(double(picture.width()) / picture.height(), 612.0 / 792.0, 0.01);
    EXPECT_NEAR(panegrey(), fx::pageshade(1), 2);

    QSignalSpy settled(&preview(), &PagePreview::paneSettled);
    // Popup indexes count from 0 and pages from 1, so index 2 is the item "3" and the pane must
    // end on the shade of page 3.
    window->viewpageno->setCurrentIndex(2);
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_NEAR(panegrey(), fx::pageshade(3), 2);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PreviewTest, ANewerChoiceSupersedesTheOneStillRendering)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("one.pdf"), {1}));
    ASSERT_TRUE(fx::writeShadedPdf(path("two.pdf"), {2}));
    addrow("one.pdf", "1");
    addrow("two.pdf", "2");
    QSignalSpy settled(&preview(), &PagePreview::paneSettled);
    // The three choices follow one another without a return to the event loop: row 0, row 1, then
    // page 2 of row 1. The first two ask for a page 1, so the shade of page 2 at the end can come
    // from the third request alone.
    window->Listbox1->selectRow(0);
    window->Listbox1->selectRow(1);
    window->viewpageno->setCurrentIndex(1);
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_FALSE(preview().panePending());
    EXPECT_EQ(settled.count(), 1); // only the last request reached the pane
    EXPECT_NEAR(panegrey(), fx::pageshade(2), 2);
}

TEST_F(PreviewTest, TiledTiffOffersOnePageOnly)
{
    fx::GreyTiff tiff;
    tiff.width = 96;
    tiff.height = 64;
    tiff.tileSize = 32;
    tiff.pages = 2;
    // The writer counts pages from 0: the first image is grey 40 and the second 160, far enough
    // apart for the pane's grey to name the image shown.
    tiff.pixel = [](int, int, int page) { return page == 0 ? 40 : 160; };
    ASSERT_TRUE(fx::writeGreyTiff(path("tiles.TIFF"), tiff));
    addrow("tiles.TIFF", "2", "tiled~yes");
    show(0);
    // The row claims two pages, yet its tiled~yes tag cuts the popup down to the single item "1"
    // and disables it.
    EXPECT_EQ(popupitems(), QStringList({"1"}));
    EXPECT_FALSE(window->viewpageno->isEnabled());
    // A tiled file is first shown from its second image.
    ASSERT_TRUE(window->previewpic->hasPicture());
    EXPECT_EQ(window->previewpic->picture().size(), QSize(96, 64));
    EXPECT_NEAR(panegrey(), 160, 1);

    // One with a single image shows that one.
    tiff.pages = 1;
    ASSERT_TRUE(fx::writeGreyTiff(path("single.tif"), tiff));
    addrow("single.tif", "1", "tiled~yes");
    show(1);
    ASSERT_TRUE(window->previewpic->hasPicture());
    EXPECT_NEAR(panegrey(), 40, 1);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PreviewTest, MissingFileSaysSoAndItsRowGoes)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("here.pdf"), {2}));
    addrow("here.pdf", "2");
    addrow("gone.pdf", "3");
    addrow("after.pdf", "1");
    show(0);
    ASSERT_TRUE(window->previewpic->hasPicture());

    int shows = 0;
    // The window's own hook is copied and called from the wrapper, so the selection is handled as
    // usual while its calls are counted.
    const auto original = window->previewhook;
    window->previewhook = [&](qint64 row) {
        ++shows;
        original(row);
    };
    // No wait follows: the message, the removal of the row and the reset of the indexes must all
    // be done by the time selectRow returns.
    window->Listbox1->selectRow(1);
    EXPECT_EQ(shows, 1); // the removal's selection change shows no other row
    EXPECT_EQ(dialogs.messages, QStringList({kFileMissing}));
    EXPECT_EQ(window->list().count(), 2);
    EXPECT_EQ(window->list().cell(1, 0), "after.pdf");
    EXPECT_FALSE(window->viewpageno->isEnabled());
    // Neither index is left on the row that went, nor moved onto its neighbour.
    EXPECT_EQ(window->nowrow, -1);
    EXPECT_EQ(window->theid, -1);
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 2");
    EXPECT_TRUE(window->didclick);
}

TEST_F(PreviewTest, JunkTiffGoesWithAMessageJunkJpegStaysQuietly)
{
    ASSERT_TRUE(fx::writeBytes(path("junk.tif"), "this is not a TIFF file at all"));
    ASSERT_TRUE(fx::writeBytes(path("junk.jpg"), "this is not a JPEG file at all"));
    addrow("junk.tif", "1");
    addrow("junk.jpg", "1");

    show(0);
    EXPECT_EQ(dialogs.messages, QStringList({kFileDamaged}));
    EXPECT_EQ(window->list().count(), 1);
    EXPECT_EQ(window->list().cell(0, 0), "junk.jpg");
    EXPECT_EQ(window->theid, -1);
    EXPECT_FALSE(window->previewpic->hasPicture());

    // The junk TIFF has left the list, so row 0 is now the junk JPEG. This selection adds no
    // message, keeps its row and sets theid to 0.
    show(0);
    EXPECT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(window->list().count(), 1);
    EXPECT_EQ(window->theid, 0);
    EXPECT_FALSE(window->previewpic->hasPicture());
    EXPECT_EQ(popupitems(), QStringList({"1"}));
}

TEST_F(PreviewTest, JpegIsShownFromAReducedDecode)
{
    QImage photo(4000, 3000, QImage::Format_RGB888);
    photo.fill(QColor(200, 60, 30));
    ASSERT_TRUE(writejpeg(Picture::fromImage(photo), path("photo.JPEG"), {}).ok());
    addrow("photo.JPEG", "1");
    show(0);
    ASSERT_TRUE(window->previewpic->hasPicture());
    // No larger than twice the pane's width: the pane shrinks it itself.
    const QSize held = window->previewpic->picture().size();
    // With a pane 600 pixels wide, the longer side of the held image must lie between 600 and
    // 1200. A full decode, 4000 wide, would break the upper bound, and one reduced below the
    // pane's width would have to be enlarged.
    EXPECT_LE(std::max(held.width(), held.height()), 2 * window->previewpic->pixelSize().width());
    EXPECT_GE(std::max(held.width(), held.height()), window->previewpic->pixelSize().width());
    const QRect drawn = window->previewpic->pictureRect();
    EXPECT_LE(drawn.width(), window->previewpic->width());
}

TEST_F(PreviewTest, PagesOutsideTheFileRenderNothing)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("two.pdf"), {2}));
    addrow("two.pdf", "0"); // a row that claims no pages: an empty popup
    show(0);
    EXPECT_TRUE(popupitems().isEmpty());
    EXPECT_TRUE(window->viewpageno->isEnabled());
    ASSERT_TRUE(window->previewpic->hasPicture());
    // Taken by value, so it keeps the old pixels whatever the pane is given later, and the
    // comparison below is by content.
    const QImage before = window->previewpic->picture();

    QSignalSpy settled(&preview(), &PagePreview::paneSettled);
    preview().renderpreview(72);
    // A request that draws nothing still has to report that it settled; otherwise whoever waits
    // for the signal would wait in vain.
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_EQ(window->previewpic->picture(), before);

    // The full-page view of page 0 opens empty rather than failing.
    QSignalSpy big(&preview(), &PagePreview::bigviewSettled);
    preview().previewpic_ContextualMenuItemSelected("Full Page View");
    ASSERT_TRUE(big.wait(10000));
    ASSERT_NE(preview().fullview(), nullptr);
    EXPECT_FALSE(preview().fullview()->hasPicture());

    // A PDF without pages: no message, the row stays, the pane is empty.
    ASSERT_TRUE(fx::writeShadedPdf(path("empty.pdf"), {0}));
    addrow("empty.pdf", "0");
    show(1);
    EXPECT_EQ(window->list().count(), 2);
    EXPECT_FALSE(window->previewpic->hasPicture());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(PreviewTest, ResizeAndSplitterRenderOnceWhenTheyEnd)
{
    // A tall page: its picture grows with the pane's height.
    ASSERT_TRUE(fx::writeShadedPdf(path("page.pdf"), {3, 200, 1000}));
    // At 200 by 1000 the page is five times as tall as wide, so the pane's height limits the
    // picture, and a taller window must give a taller picture.
    addrow("page.pdf", "3");
    show(0);
    const QSize before = window->previewpic->picture().size();

    QSignalSpy settled(&preview(), &PagePreview::paneSettled);
    window->resize(window->width() + 40, window->height() + 100);
    window->resize(window->width() + 40, window->height() + 100);
    window->resize(window->width() + 40, window->height() + 100);
    ASSERT_TRUE(settled.wait(10000));
    // Waits past the settle delay, with 100 ms to spare, so that a second render set off by one of
    // the three resizes would have arrived before the count is checked.
    QTest::qWait(PagePreview::kResizeSettleMs + 100);
    EXPECT_EQ(settled.count(), 1);
    EXPECT_GT(window->previewpic->picture().height(), before.height());

    // A drag renders nothing while it moves and once when it is let go.
    settled.clear();
    WindowSplitter *bar = window->WindowSplitter1;
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(7, 50));
    for (int dx : {-10, -20, -30}) {
        // Built by hand to look like a move within a drag: no button changes, the left one is
        // held. sendEvent delivers it to the bar before returning.
        QMouseEvent move(QEvent::MouseMove, QPointF(7 + dx, 50), bar->mapToGlobal(QPointF(7 + dx, 50)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &move);
    }
    // Gives a render queued by the moves the chance to start before the check that none is
    // pending.
    QCoreApplication::processEvents();
    EXPECT_FALSE(preview().panePending());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(7, 50));
    // Pending right after the release: letting go starts the render at once, without the delay
    // that follows a resize.
    EXPECT_TRUE(preview().panePending());
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_EQ(settled.count(), 1);
}

TEST_F(PreviewTest, FullPageViewOpensFollowsAndZooms)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("first.pdf"), {2}));
    ASSERT_TRUE(fx::writeShadedPdf(path("second.pdf"), {5, 300, 400}));
    addrow("first.pdf", "2");
    addrow("second.pdf", "5");

    // Nothing selected: the item is there, disabled.
    std::unique_ptr<QMenu> menu(preview().previewpic_ConstructContextualMenu(window.get()));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Full Page View");
    EXPECT_FALSE(menu->actions().front()->isEnabled());

    show(0);
    menu.reset(preview().previewpic_ConstructContextualMenu(window.get()));
    EXPECT_TRUE(menu->actions().front()->isEnabled());
    QSignalSpy big(&preview(), &PagePreview::bigviewSettled);
    // Lower case on purpose: the item is recognised whatever its capitals, as the other tests pass
    // "Full Page View".
    preview().previewpic_ContextualMenuItemSelected("full page view");
    ASSERT_TRUE(big.wait(10000));
    previewwindow *view = preview().fullview();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), "Full Page View");
    EXPECT_TRUE(window->ispreviewopen);
    // PDF sizes are in points, 72 to the inch, so 288 dpi gives four pixels a point: 612 by 792
    // becomes 2448 by 3168.
    EXPECT_EQ(view->picture().size(), QSize(612 * 4, 792 * 4)); // 288 dpi

    const double fitted = view->zoom();
    view->pubup->click();
    EXPECT_GT(view->zoom(), fitted);
    view->pubdown->click();
    // Two steps down after one step up must end below the fitted zoom, so the fit is no lower
    // limit.
    view->pubdown->click();
    EXPECT_LT(view->zoom(), fitted);

    // It follows a new row, and a new page of it.
    show(1);
    // The view's render may have settled while show() was still waiting for the pane. Waiting for
    // another signal then would time out.
    if (preview().bigviewPending()) {
        ASSERT_TRUE(big.wait(10000));
    }
    EXPECT_EQ(view->picture().size(), QSize(300 * 4, 400 * 4));
    EXPECT_EQ(qGray(view->picture().pixel(10, 10)), fx::pageshade(1));
    window->viewpageno->setCurrentIndex(3);
    ASSERT_TRUE(big.wait(10000));
    EXPECT_NEAR(qGray(view->picture().pixel(10, 10)), fx::pageshade(4), 1);

    // Closing it ends the following; the main window's closing closes it.
    view->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->ispreviewopen);
    EXPECT_EQ(preview().fullview(), nullptr);
    show(0);
    EXPECT_FALSE(preview().bigviewPending());

    preview().fullpageview();
    ASSERT_TRUE(big.wait(10000));
    ASSERT_NE(preview().fullview(), nullptr);
    // A QPointer turns null when its object is deleted, so the check below accepts a view that was
    // destroyed as well as one merely hidden.
    QPointer<previewwindow> again = preview().fullview();
    window->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(again.isNull() || !again->isVisible());
    EXPECT_FALSE(window->ispreviewopen);
}

TEST_F(PreviewTest, AFullPageViewStillOpeningEndsOnTheLatestChoice)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("first.pdf"), {3}));
    ASSERT_TRUE(fx::writeShadedPdf(path("second.pdf"), {2, 300, 400}));
    addrow("first.pdf", "3");
    addrow("second.pdf", "2");
    struct Case
    {
        const char *name;
        std::function<void()> choose; // while the first render is held
        QSize size;                   // at 288 dpi
        int grey;
    };
    const std::vector<Case> cases{
        {"another row", [&] { show(1); }, {300 * 4, 400 * 4}, fx::pageshade(1)},
        {"another page", [&] { window->viewpageno->setCurrentIndex(2); }, {612 * 4, 792 * 4}, fx::pageshade(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves row 1 selected, so this is a real change back to row 0 and its
        // first page.
        show(0);
        QSignalSpy big(&preview(), &PagePreview::bigviewSettled);
        {
            HeldFullPageRender held;
            preview().previewpic_ContextualMenuItemSelected("Full Page View");
            ASSERT_TRUE(QTest::qWaitFor([&] { return held.reached(); }, 10000));
            // In the row case show(1) waits for the pane, so the pane's render has to finish while
            // the full-page render is still held.
            c.choose();
            held.release();
            // Both conditions matter: a signal must have come and no render may be left. The
            // overtaken render settles nothing, hence the count of one below.
            ASSERT_TRUE(QTest::qWaitFor([&] { return big.count() > 0 && !preview().bigviewPending(); }, 10000));
        }
        previewwindow *view = preview().fullview();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(window->ispreviewopen);
        EXPECT_EQ(view->picture().size(), c.size);
        EXPECT_NEAR(qGray(view->picture().pixel(10, 10)), c.grey, 1);
        EXPECT_EQ(big.count(), 1) << "the render of the earlier choice reached no view";
        view->close();
        QCoreApplication::processEvents();
    }
}

TEST_F(PreviewTest, FullPageViewOfAFileThatCannotBeHadOpensNothing)
{
    ASSERT_TRUE(fx::writeShadedPdf(path("doc.pdf"), {1}));
    addrow("doc.pdf", "1");
    show(0);
    // Removed after the row was shown, so the row is still selected and the pane still has its
    // picture when the view is asked for.
    ASSERT_TRUE(QFile::remove(path("doc.pdf")));
    QSignalSpy big(&preview(), &PagePreview::bigviewSettled);
    preview().previewpic_ContextualMenuItemSelected("Full Page View");
    ASSERT_TRUE(big.wait(10000));
    EXPECT_EQ(preview().fullview(), nullptr);
    EXPECT_FALSE(window->ispreviewopen);

    // A page choice meanwhile re-renders nothing and reports nothing.
    QSignalSpy settled(&preview(), &PagePreview::paneSettled);
    // Called directly because the popup has one item, so no change of index could trigger it.
    // Unlike selecting the row of a missing file, this leaves the row, the picture and the
    // messages alone.
    preview().viewpageno_SelectionChanged();
    ASSERT_TRUE(settled.wait(10000));
    EXPECT_TRUE(window->previewpic->hasPicture());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
