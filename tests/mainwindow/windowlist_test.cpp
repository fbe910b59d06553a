/*
 * Checks the main window's file list from the outside: a test queues dialog answers, calls a
 * toolbar or list action directly, then reads back rows, status text, counter label and preview
 * row numbers. Loading comes first, then removing, range editing and sorting, and last the save
 * folder, its bookmark file, the page popup and the folders dialogs open in. An empty answer queue
 * counts as a cancelled dialog. `nowrow` and `theid` are list row numbers that have to follow
 * their files when rows move.
 */
#include "windowfixture.h"

#include "mainwindow/bookmark.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/progresswheel.h"
#include "support/files.h"
#include "support/fixtures.h"
#include "support/listcolumn.h"
#include "support/notregular.h"
#include "system/pause.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace sorrelin;
using sorrelin::fixtures::WindowTest;
namespace fx = sorrelin::fixtures;

using sorrelin::fixtures::column;

// Fills the folder `in` with four files that become rows, a password-locked PDF, a text file and a
// PDF one level down, then makes the window. The counts expected by the tests follow from this
// set.
class LoaderTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // Must come first: makewindow dereferences the preferences made there.
        WindowTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("in/sub"));
        ASSERT_TRUE(fx::writeTiff(in("five.tif"), 5));
        // Upper-case suffixes here and below check that the suffix test ignores case.
        ASSERT_TRUE(fx::writeTiff(in("tiled.TIFF"), 3, {.width = 32, .height = 32, .tiled = true}));
        ASSERT_TRUE(fx::writePdf(in("two.PDF"), {.pages = 2}));
        ASSERT_TRUE(fx::writePdf(in("locked.pdf"), {.pages = 1, .userPassword = "u", .ownerPassword = "o"}));
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(in("photo.JPG"), "JPEG"));
        ASSERT_TRUE(fx::writeBytes(in("notes.txt"), "text"));
        // Has an accepted suffix, so a walk into subfolders would give itself away by this name.
        ASSERT_TRUE(fx::writeBytes(in("sub/inner.pdf"), "not reached"));
        makewindow();
    }
    QString in(const QString &name) const { return dir.filePath("in/" + name); }
};

TEST_F(LoaderTest, LoadFilesAddsAcceptedFilesAndSaysSo)
{
    window->statustext->setPlainText("earlier line\n");
    window->thename = "/somewhere/shown.pdf";
    window->didclick = true;
    // Of five files three are taken. The locked PDF is refused with a message, the text file is
    // passed over without one.
    dialogs.filesAnswers = {
        QStringList{in("five.tif"), in("notes.txt"), in("locked.pdf"), in("tiled.TIFF"), in("photo.JPG")}};
    window->NSToolbarLoadFiles_Action();

    ASSERT_EQ(dialogs.filesRequests.size(), 1u);
    const FilesRequest &request = dialogs.filesRequests.front();
    EXPECT_EQ(request.title, "Add Your TIFF, PDF, PNG and JPG to List");
    EXPECT_EQ(request.startFolder, QDir::homePath()); // the tests' home has no Documents folder
    EXPECT_EQ(request.fileTypes, QStringList({"pdf", "tiff", "tif", "png", "jpeg", "jpg", "jpe", "jfif"}));

    EXPECT_EQ(column(window->list(), 0), QStringList({"five.tif", "tiled.TIFF", "photo.JPG"}));
    // five.tif counts 5 pages and gets the range 1-5; a count of 1 gives a plain 1. The tiled TIFF
    // was written with a 3 yet is listed with a count of 1.
    EXPECT_EQ(column(window->list(), 1), QStringList({"5", "1", "1"}));
    EXPECT_EQ(column(window->list(), 2), QStringList({"1-5", "1", "1"}));
    EXPECT_EQ(window->list().tag(1), "tiled~yes");
    EXPECT_EQ(window->list().cell(0, 3), dir.filePath("in") + "/");
    EXPECT_EQ(window->statustext->toPlainText(),
              "3 Images added to the list\nlocked.pdf is a Password Locked PDF Document\nearlier line\n");
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 3");
    EXPECT_TRUE(window->ProgressWheel1->isHidden());
    EXPECT_FALSE(window->didclick);
    EXPECT_TRUE(window->thename.isEmpty());

    // The next dialog starts in the folder of the last accepted file.
    dialogs.filesAnswers = {QStringList{in("two.PDF")}};
    window->NSToolbarLoadFiles_Action();
    EXPECT_EQ(dialogs.filesRequests.back().startFolder, dir.filePath("in"));
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("1 Image added to the list\n"));
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 4");
}

TEST_F(LoaderTest, CancelledDialogsChangeNothingButThePreviewReset)
{
    addrows({"kept.pdf"});
    window->viewpageno->addItems({"2", "3"});
    window->didclick = true;
    window->NSToolbarLoadFiles_Action(); // no answer queued: cancel
    window->NSToolbarLoadFolders_Action();
    EXPECT_EQ(window->list().count(), 1);
    EXPECT_TRUE(window->statustext->toPlainText().isEmpty());
    EXPECT_EQ(window->viewpageno->count(), 1);
    EXPECT_FALSE(window->didclick);
    EXPECT_TRUE(window->ProgressWheel1->isHidden());
    EXPECT_TRUE(window->theopenfolder.isEmpty());
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 1");
}

TEST_F(LoaderTest, LoadFoldersTakesTheFolderItsOwnFilesOnly)
{
    // The folder holds seven entries: four become rows, the locked PDF gets a message, and neither
    // the text file nor the PDF in the subfolder becomes a row.
    dialogs.folderAnswers = {dir.filePath("in")};
    window->NSToolbarLoadFolders_Action();
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests.front().prompt,
              "Select the Folder which you want to import the TIFF & PDF Documents and JPG & PNG Images from ...");
    QStringList names = column(window->list(), 0);
    names.sort();
    EXPECT_EQ(names, QStringList({"five.tif", "photo.JPG", "tiled.TIFF", "two.PDF"}));
    EXPECT_TRUE(window->statustext->toPlainText().startsWith(
        "4 Images added to the list\nlocked.pdf is a Password Locked PDF Document\n"));
    EXPECT_EQ(window->theopenfolder, dir.filePath("in"));
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 4");
}

TEST_F(LoaderTest, LoadFoldersNamesAFileWhoseNameIsNotUtf8)
{
    // Works on raw bytes, since byte E9 followed by a dot is not valid UTF-8 and a QString could
    // not carry the name unchanged. Renaming five.tif leaves three of the four loadable files.
    const QByteArray folder = QFile::encodeName(dir.filePath("in"));
    ASSERT_EQ(::rename((folder + "/five.tif").constData(), (folder + "/caf\xe9.tif").constData()), 0);
    dialogs.folderAnswers = {dir.filePath("in")};
    window->NSToolbarLoadFolders_Action();
    QStringList names = column(window->list(), 0);
    names.sort();
    EXPECT_EQ(names, QStringList({"photo.JPG", "tiled.TIFF", "two.PDF"}));
    EXPECT_TRUE(window->statustext->toPlainText().startsWith(
        "3 Images added to the list\n"
        "caf\uFFFD.tif cannot be added: its name is not valid UTF-8; rename the file and add it again\n"))
        << window->statustext->toPlainText().toStdString();
    ::unlink((folder + "/caf\xe9.tif").constData()); // the temporary folder cannot name it
}

TEST_F(LoaderTest, LoadFoldersNamesAFifoAndGoesOnWithoutWaitingForIt)
{
    // The suffix is an accepted one, so the name alone would let it through. Opening a FIFO for
    // reading normally blocks until something opens it for writing, and that would hold up the
    // whole load.
    ASSERT_TRUE(fx::makenotregular(in("a.pdf"), fx::NotRegular::Fifo));
    const fx::FifoGuard guard(in("a.pdf"));
    dialogs.folderAnswers = {dir.filePath("in")};
    window->NSToolbarLoadFolders_Action();
    EXPECT_FALSE(guard.waited()) << "the load waited for a writer";
    QStringList names = column(window->list(), 0);
    names.sort();
    EXPECT_EQ(names, QStringList({"five.tif", "photo.JPG", "tiled.TIFF", "two.PDF"}));
    EXPECT_TRUE(window->statustext->toPlainText().startsWith(
        "4 Images added to the list\nlocked.pdf is a Password Locked PDF Document\n"
        "a.pdf cannot be added: it is not a regular file\n"))
        << window->statustext->toPlainText().toStdString();
}

// Counts the paint events a widget gets and remembers a label's text at the last one.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *watched) : m_watched(watched) { watched->installEventFilter(this); }
    int paints = 0;
    QString lastText;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter runs before the widget handles the event, so the text kept is the one about
        // to be drawn. For a widget that is no label, lastText stays empty.
        if (watched == m_watched && event->type() == QEvent::Paint) {
            ++paints;
            if (auto *label = qobject_cast<QLabel *>(m_watched))
                lastText = label->text();
        }
        // False lets the event go on to the widget; true would swallow the paint.
        return false;
    }

private:
    QWidget *m_watched;
};

TEST_F(WindowTest, LongFolderPassShowsItsProgressWhileItWorks)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("many"));
    // Gives p01.jpg to p45.jpg, padded to two digits. Their content is a single x, yet all 45 are
    // expected as rows, so a JPG must be accepted without being decodable.
    for (int i = 1; i <= 45; ++i)
        ASSERT_TRUE(fx::writeBytes(dir.filePath(QStringLiteral("many/p%1.jpg").arg(i, 2, 10, QChar('0'))), "x"));
    makewindow();
    window->show();
    // Gets the window's first paints out of the way, so that what the watches count below comes
    // from the load.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QCoreApplication::processEvents();

    PaintWatch wheel(window->ProgressWheel1);
    PaintWatch count(window->noofphotos);
    // A table draws its rows on the viewport, so paint events have to be watched there and not on
    // the view.
    PaintWatch list(window->Listbox1->viewport());
    // What the user sees at each pause, the event loop being held by the loader meanwhile.
    struct Seen
    {
        double seconds;
        bool wheel;
        int listPaints;
        std::string count;
    };
    std::vector<Seen> seen;
    setpausehook([&](double seconds) {
        seen.push_back({seconds, wheel.paints > 0, list.paints, count.lastText.toStdString()});
    });
    dialogs.folderAnswers = {dir.filePath("many")};
    window->loadfolders();
    // The hook holds references to this test's locals, so it goes before they do.
    setpausehook({});
    // After the dialog, at item 20 (redraw), after the row of item 30, at item 40 (redraw).
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].wheel);
    EXPECT_GT(seen[1].listPaints, seen[0].listPaints);
    EXPECT_EQ(seen[2].seconds, 0.08);
    // The text was noted at a paint, so this shows that 30 was really drawn and not just assigned
    // to the label.
    EXPECT_EQ(seen[2].count, "No of Documents : 30");
    EXPECT_GT(seen[3].listPaints, seen[2].listPaints);
    EXPECT_EQ(window->list().count(), 45);
}

TEST_F(LoaderTest, DroppedFilesBecomeRows)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(in("two.PDF")), QUrl::fromLocalFile(in("notes.txt")),
                  QUrl::fromLocalFile(in("locked.pdf")), QUrl::fromLocalFile(in("photo.JPG")),
                  QUrl::fromLocalFile(dir.filePath("in/sub"))});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QWidget *viewport = window->Listbox1->viewport();
    const QPointF at(20, 20);
    // Drag events for a table arrive at its viewport. sendEvent delivers at once, so the results
    // can be checked without running the event loop.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);

    EXPECT_EQ(column(window->list(), 0), QStringList({"two.PDF", "photo.JPG"}));
    EXPECT_EQ(column(window->list(), 2), QStringList({"1-2", "1"}));
    EXPECT_EQ(window->statustext->toPlainText(),
              "2 Images added to the list\nlocked.pdf is a Password Locked PDF Document\n");
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 2");

    // A drop of nothing usable still says so; a non-file item ends the walk.
    window->Listbox1_DropObject({QUrl("https://example.org/a.pdf"), QUrl::fromLocalFile(in("photo.JPG"))});
    EXPECT_EQ(window->list().count(), 2);
    EXPECT_TRUE(window->statustext->toPlainText().startsWith("0 Image added to the list\n"));
}

TEST_F(WindowTest, RemoveTakesTheSelectedRowAndFixesCountAndPreview)
{
    makewindow();
    QList<qint64> shown;
    window->previewhook = [&](qint64 row) { shown << row; };
    int resets = 0;
    window->previewreset = [&] { ++resets; };
    addrows({"a.pdf", "b.pdf", "c.pdf"});
    window->setnoofphotos();

    // The caller owns the menu. Nothing is selected yet, so Remove is disabled; the menu has to be
    // built again to show a later selection.
    std::unique_ptr<QMenu> menu(window->Listbox1_ConstructContextualMenu());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Remove");
    EXPECT_FALSE(menu->actions().front()->isEnabled());

    window->Listbox1->selectRow(1);
    EXPECT_EQ(window->nowrow, 1);
    EXPECT_EQ(window->theid, 1);
    EXPECT_EQ(shown, QList<qint64>({1}));
    menu.reset(window->Listbox1_ConstructContextualMenu());
    EXPECT_TRUE(menu->actions().front()->isEnabled());

    window->Listbox1_ContextualMenuItemSelected("Remove");
    EXPECT_EQ(column(window->list(), 0), QStringList({"a.pdf", "c.pdf"}));
    EXPECT_EQ(window->noofphotos->text(), "No of Documents : 2");
    EXPECT_EQ(window->nowrow, -1);
    EXPECT_EQ(window->theid, -1);
    EXPECT_EQ(resets, 1);

    // Removing a row above the shown one moves the preview's row with it.
    window->Listbox1->selectRow(1);
    ASSERT_EQ(window->theid, 1);
    // Selecting a row also makes it the previewed one, so the split between shown and selected row
    // has to be made by hand afterwards.
    window->Listbox1->selectRow(0);
    window->theid = 1; // shown row c.pdf, selected row a.pdf
    window->nowrow = 1;
    // Row 0 goes because it is the selected one, although nowrow says 1. c.pdf moves from row 1 to
    // 0 and both numbers follow. The lower-case word checks that the command ignores case.
    window->Listbox1_ContextualMenuItemSelected("remove");
    EXPECT_EQ(column(window->list(), 0), QStringList({"c.pdf"}));
    EXPECT_EQ(window->theid, 0);
    EXPECT_EQ(window->nowrow, 0);
}

TEST_F(WindowTest, EditedRangeIsNormalisedWhenTheEditEnds)
{
    makewindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // The editor is looked up below as the application's focus widget, which needs an active
    // window.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Selecting the edited row shows it in the preview, which drops a row whose file is gone.
    ASSERT_TRUE(fx::writePdf(path("three.pdf"), fx::PdfOptions{3}));
    window->list().appendRow("five.tif", "5", "1-5", dir.path() + "/");
    window->list().appendRow("three.pdf", "3", "1-3", dir.path() + "/");

    const QModelIndex cell = window->list().index(1, FileListModel::RangeColumn);
    EXPECT_TRUE(window->list().flags(cell) & Qt::ItemIsEditable);
    EXPECT_FALSE(window->list().flags(window->list().index(1, 0)) & Qt::ItemIsEditable);
    window->Listbox1->setCurrentIndex(cell);
    window->Listbox1->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Spaces go and the upper end is cut to the page count: 2 - 9 in a three-page file becomes
    // 2-3.
    editor->setText(" 2 - 9 ");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits on a queued call
    EXPECT_EQ(window->list().cell(1, FileListModel::RangeColumn), "2-3");
    EXPECT_EQ(window->list().cell(0, FileListModel::RangeColumn), "1-5");
}

TEST_F(WindowTest, HeaderClickSortsFileNamesByTheirNumber)
{
    makewindow();
    addrows({"10 scans.pdf", "b.pdf", "2 pages.pdf", "9 sheets.tif", "a.pdf"});
    QHeaderView *header = window->Listbox1->horizontalHeader();
    // Names without a leading number come before the numbered ones and keep the order they were
    // in, b before a. The numbers compare by value, so 10 follows 9 instead of preceding 2.
    header->sectionClicked(0);
    EXPECT_EQ(column(window->list(), 0),
              QStringList({"b.pdf", "a.pdf", "2 pages.pdf", "9 sheets.tif", "10 scans.pdf"}));
    // A second click on the same header turns the order round. b still stands before a, so rows
    // that compare equal are not reversed.
    header->sectionClicked(0);
    EXPECT_EQ(column(window->list(), 0),
              QStringList({"10 scans.pdf", "9 sheets.tif", "2 pages.pdf", "b.pdf", "a.pdf"}));
    EXPECT_EQ(window->list().tag(0), "tiled~no");

    // Each header keeps its own direction: another header starts ascending, and coming
    // back to the names sorts them the way their header was left, descending.
    window->list().setCell(0, FileListModel::RangeColumn, "3");
    window->list().setCell(1, FileListModel::RangeColumn, "1-2");
    window->list().setCell(2, FileListModel::RangeColumn, "2");
    header->sectionClicked(2);
    EXPECT_EQ(column(window->list(), 2), QStringList({"1", "1", "1-2", "2", "3"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    header->sectionClicked(0);
    EXPECT_EQ(column(window->list(), 0),
              QStringList({"10 scans.pdf", "9 sheets.tif", "2 pages.pdf", "b.pdf", "a.pdf"}));
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    header->sectionClicked(0);
    EXPECT_EQ(column(window->list(), 0),
              QStringList({"b.pdf", "a.pdf", "2 pages.pdf", "9 sheets.tif", "10 scans.pdf"}));
    // Appending rows afterwards keeps them at the end.
    addrows({"1 late.pdf"});
    EXPECT_EQ(window->list().cell(5, 0), "1 late.pdf");
}

TEST_F(WindowTest, SortKeepsTheSelectedAndShownRowsOnTheirFiles)
{
    makewindow();
    QList<qint64> shown;
    window->previewhook = [&](qint64 row) { shown << row; };
    addrows({"3 c.pdf", "1 a.pdf", "2 b.pdf"});
    window->Listbox1->selectRow(2);
    ASSERT_EQ(shown, QList<qint64>({2}));
    window->theid = 0; // shown row "3 c.pdf", selected row "2 b.pdf"
    QItemSelectionModel *selection = window->Listbox1->selectionModel();
    // Tells a selection carried along with its row from one cleared and made again, which would
    // end on the same row.
    QSignalSpy selectionChanges(selection, &QItemSelectionModel::selectionChanged);

    // 2 b.pdf moves from row 2 to 1 and 3 c.pdf from 0 to 2, so nowrow and theid must become 1 and
    // 2.
    window->Listbox1_SortByColumn(FileListModel::NameColumn, Qt::AscendingOrder);
    EXPECT_EQ(column(window->list(), 0), QStringList({"1 a.pdf", "2 b.pdf", "3 c.pdf"}));
    ASSERT_EQ(selection->selectedRows().size(), 1);
    EXPECT_EQ(selection->selectedRows().constFirst().row(), 1);
    EXPECT_EQ(window->nowrow, 1);
    EXPECT_EQ(window->theid, 2);
    // The rows moved; the user chose nothing new, so nothing is shown anew.
    EXPECT_EQ(shown, QList<qint64>({2}));
    EXPECT_EQ(selectionChanges.count(), 0);

    // A row number that names no row stays as it is.
    window->nowrow = -1;
    window->theid = 7;
    window->Listbox1_SortByColumn(FileListModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(column(window->list(), 0), QStringList({"3 c.pdf", "2 b.pdf", "1 a.pdf"}));
    EXPECT_EQ(selection->selectedRows().constFirst().row(), 1);
    EXPECT_EQ(window->nowrow, -1);
    EXPECT_EQ(window->theid, 7);
}

TEST_F(WindowTest, SaveInChoiceWritesTheBookmarkFile)
{
    makewindow();
    ASSERT_TRUE(QDir(dir.path()).mkpath("out one"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("out2"));
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString bookmark = dataHome + "/" + bundleId + "/scopedfolder.sf";
    // The data folder lies outside the test's temporary folder, so a file from an earlier run
    // could break the check after the cancel.
    QFile::remove(bookmark);

    // Cancelled: nothing changes.
    window->selectfolderbtn1->click();
    ASSERT_EQ(dialogs.folderRequests.size(), 1u);
    EXPECT_EQ(dialogs.folderRequests.back().startFolder, QDir::homePath());
    EXPECT_TRUE(window->savein->text().isEmpty());
    EXPECT_FALSE(QFile::exists(bookmark));

    const QString first = QDir(dir.filePath("out one")).canonicalPath();
    dialogs.folderAnswers = {first};
    window->selectfolderbtn1->click();
    EXPECT_EQ(window->savein->text(), first + "/");
    EXPECT_EQ(fx::fileBytes(bookmark), QFile::encodeName(first));

    // Three characters shorter than the first: written over the old bytes without truncation, out
    // one would turn into out2one.
    const QString second = QDir(dir.filePath("out2")).canonicalPath();
    dialogs.folderAnswers = {second};
    window->selectfolderbtn1->click();
    EXPECT_EQ(dialogs.folderRequests.back().startFolder, first);
    EXPECT_EQ(window->savein->text(), second + "/");
    EXPECT_EQ(fx::fileBytes(bookmark), QFile::encodeName(second)); // no bytes of the longer first path left
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST(Bookmark, IdentifierNeverLeavesTheDataFolder)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An id becomes one folder name below the data folder. Ids with a slash and the bare double
    // dot would lead elsewhere, so they map to Not Found; a/b shows that a slash alone is enough.
    const struct
    {
        const char *id;
        const char *folder;
    } cases[] = {
        {"org.sorrelin.Sorrelin", "org.sorrelin.Sorrelin"},
        {"Not Found", "Not Found"},
        {"../../etc", "Not Found"},
        {"a/b", "Not Found"},
        {"..", "Not Found"},
        {"", "Not Found"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bookmarkfolder(QString::fromUtf8(c.id)), dataHome + "/" + c.folder) << c.id;
}

TEST(Bookmark, WriteFailureIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(fx::writeBytes(dir.filePath("file"), "x"));
    // A regular file stands where a folder is needed, so the write fails whatever rights the test
    // runs with. Taking away permissions would not stop root.
    const Status refused = writebookmark(dir.filePath("file/sub"), "/tmp");
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().isEmpty());
    EXPECT_TRUE(writebookmark(dir.filePath("new/deeper"), "/tmp/out").ok());
    EXPECT_EQ(fx::fileBytes(dir.filePath("new/deeper/scopedfolder.sf")), "/tmp/out");
}

TEST_F(WindowTest, PagePopupSelectsNoEntryAfterAReset)
{
    makewindow();
    // Load Files and Load Folders find no queued answer and count as cancelled, so the popup has
    // to be reset on that path too.
    const std::pair<const char *, std::function<void()>> resets[] = {
        {"Clear List", [&] { window->NSToolbarClearList_Action(); }},
        {"Load Files", [&] { window->NSToolbarLoadFiles_Action(); }},
        {"Load Folders", [&] { window->NSToolbarLoadFolders_Action(); }},
        {"Remove",
         [&] {
             addrows({"a.pdf"});
             window->Listbox1->selectRow(0);
             window->Listbox1_ContextualMenuItemSelected("Remove");
         }},
    };
    for (const auto &[what, reset] : resets) {
        window->viewpageno->clear();
        window->viewpageno->addItems({"1", "2", "3"});
        window->viewpageno->setCurrentIndex(2);
        reset();
        EXPECT_EQ(window->viewpageno->count(), 1) << what;
        EXPECT_EQ(window->viewpageno->itemText(0), "1") << what;
        // A combo box selects the first entry put into it when empty, so -1 holds only if the
        // reset clears the choice after adding.
        EXPECT_EQ(window->viewpageno->currentIndex(), -1) << what;
    }
}

TEST_F(WindowTest, DialogsStartInAnExistingFolder)
{
    makewindow();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    auto starts = [&] {
        // Cleared so that index 0 is this round's request. Load Folders and the save-folder button
        // both ask for a folder, which makes them entries 0 and 1.
        dialogs.filesRequests.clear();
        dialogs.folderRequests.clear();
        dialogs.openRequests.clear();
        dialogs.saveRequests.clear();
        window->NSToolbarLoadFiles_Action();
        window->NSToolbarLoadFolders_Action();
        window->selectfolderbtn1->click();
        window->NSToolbarLoadSettings_Action();
        window->NSToolbarSaveSettings_Action();
        return QStringList{dialogs.filesRequests.at(0).startFolder, dialogs.folderRequests.at(0).startFolder,
                           dialogs.folderRequests.at(1).startFolder, dialogs.openRequests.at(0).startFolder,
                           dialogs.saveRequests.at(0).startFolder};
    };
    // The order of the rounds matters: the folder is missing first and made while the window is
    // open, so the start folder must be worked out at each request.
    ASSERT_FALSE(QFileInfo::exists(documents));
    EXPECT_EQ(starts(), QStringList(5, QDir::homePath()));

    ASSERT_TRUE(QDir().mkpath(documents));
    EXPECT_EQ(starts(), QStringList(5, documents));

    // A remembered folder that has gone since is not asked for either.
    window->theopenfolder = dir.filePath("gone");
    window->thesavefolder = dir.filePath("gone");
    EXPECT_EQ(starts(), QStringList(5, documents));
    // Other tests here expect dialogs to start in the home folder, which holds only while there is
    // no Documents folder.
    ASSERT_TRUE(QDir(documents).removeRecursively());
}
