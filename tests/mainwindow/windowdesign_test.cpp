/*
 * Checks how the window looks and how it answers to resizing, dragging, tabs and keys, with
 * positions taken mainly in the coordinates of its content area, 1050 by 630 by design. Two
 * helpers serve the geometry tests: one maps a control's rectangle out of its nested parents, the
 * other resizes the content area without showing the window. Tests that need focus, painting or
 * real visibility show the window and wait for it first; the others read texts, sizes and hidden
 * flags from a window that is never shown.
 */
#include "windowfixture.h"

#include "mainwindow/anchors.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/progresswheel.h"
#include "mainwindow/windowsplitter.h"
#include "widgets/tabbar/tabbar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QSvgRenderer>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <tuple>
#include <utility>

using namespace sorrelin;
using sorrelin::fixtures::WindowTest;

namespace {

// A control's rectangle in the content area's coordinates.
QRect inContent(const mainwindow &w, const QWidget *control)
{
    // Controls sit in groups, panels and pages, so geometry() would be relative to the nearest
    // parent. mapTo needs the content area to be an ancestor of the control.
    return QRect(control->mapTo(w.content(), QPoint(0, 0)), control->size());
}

// Resizes the content area as the window's layout does, with the resize event a shown
// window gets.
void resizecontent(mainwindow &w, const QSize &size)
{
    // Read before the resize, because the event has to carry both sizes.
    const QSize old = w.content()->size();
    w.content()->resize(size);
    // Qt holds back the resize event of a widget that is not visible until it is shown, so the
    // event is sent by hand for the layout code to run.
    QResizeEvent event(size, old);
    QCoreApplication::sendEvent(w.content(), &event);
}

} // namespace

TEST_F(WindowTest, TitleAndInitialStrip)
{
    makewindow();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Sorrelin v4.4.5 "));
    EXPECT_EQ(window->noofphotos->text(), QStringLiteral("No of Documents : 0"));
    EXPECT_EQ(window->ProgressBar1->maximum(), 100);
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_EQ(window->ProgressBar2->value(), 0);
    // isHidden tells whether the control itself was hidden; isVisible would be false for any
    // control here, as the window is not shown.
    EXPECT_TRUE(window->ProgressWheel1->isHidden());
    EXPECT_TRUE(window->statustext->toPlainText().isEmpty());
    EXPECT_TRUE(window->statustext->isReadOnly());
    EXPECT_TRUE(window->savein->isReadOnly());
    EXPECT_TRUE(window->onestepcheck->isHidden());
    EXPECT_FALSE(window->onestepcheck->isEnabled());
    EXPECT_TRUE(window->Label21->isHidden());
    EXPECT_FALSE(window->Timer1->isActive());
    EXPECT_TRUE(window->Label1->text().endsWith(QStringLiteral(" Sorrelin Software")));
    EXPECT_TRUE(window->Label1->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(window->nowrow, -1);
    EXPECT_EQ(window->theid, 0);
    EXPECT_FALSE(window->run().state().isrunning());
}

TEST_F(WindowTest, APressOnTheFooterOpensTheMakersPageOrSaysWhyNot)
{
    // The page address and the opener are put in place before the window is made. The opener reads
    // the flag by reference, so changing it later makes the second press on the same window fail.
    makerpage = QStringLiteral("https://example.org/sorrelin");
    QList<QUrl> asked;
    bool opens = true;
    openurl = [&](const QUrl &url) {
        asked << url;
        return opens;
    };
    makewindow();
    QTest::mouseClick(window->Label1, Qt::LeftButton);
    EXPECT_EQ(asked, QList<QUrl>({QUrl(makerpage)}));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    opens = false; // no browser on this desktop
    QTest::mouseClick(window->Label1, Qt::LeftButton);
    // The opener is still asked; its false answer is what brings the message, which names the
    // address and the reason.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(dialogs.messages,
              QStringList({"The web page https://example.org/sorrelin could not be opened: no web browser could be "
                           "started on this desktop"}));
}

TEST_F(WindowTest, InitialValuesOfBothPages)
{
    makewindow();
    mainwindow &w = *window;
    const struct
    {
        QComboBox *popup;
        int rows;
        QString selected;
    } popups[] = {
        {w.fileformat, 3, "PDF"},
        {w.picturequality, 20, "100"},
        {w.pagesize, 8, "As Is"},
        {w.resizeby, 3, "None"},
        {w.resizeto, 60, "100"},
        {w.pdfcompressionlevel, 9, "1"},
        {w.pdfversionnumber, 18, "PDF 1.4"},
        {w.viewpageno, 1, "1"},
    };
    for (const auto &p : popups) {
        EXPECT_EQ(p.popup->count(), p.rows) << p.popup->objectName().toStdString();
        EXPECT_EQ(p.popup->currentText(), p.selected) << p.popup->objectName().toStdString();
    }
    // The percentages do not rise throughout: index 19 is "5", index 20 is "110" and index 59 is
    // "500". An index therefore cannot be worked out from the size of the number.
    EXPECT_EQ(w.resizeto->itemText(19), "5");
    EXPECT_EQ(w.resizeto->itemText(20), "110");
    EXPECT_EQ(w.resizeto->itemText(59), "500");
    EXPECT_EQ(w.pdfversionnumber->itemText(9), "PDF/X-4");

    const struct
    {
        QLineEdit *field;
        QString text;
    } fields[] = {
        {w.singlepdfname, "Combined.PDF"},
        {w.savein, ""},
        {w.pdfauthor, ""},
        {w.pdfsubject, ""},
        {w.pdftitle, ""},
        {w.DotsPerInch, "150"},
        {w.pdfpassword, ""},
        {w.pdffullpassword, ""},
    };
    for (const auto &f : fields)
        EXPECT_EQ(f.field->text(), f.text) << f.field->objectName().toStdString();
    for (QCheckBox *box :
         {w.mergealltosinglepdf, w.onestepcheck, w.allowcopy, w.allowprint, w.hidepassword, w.hidepassword1})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_EQ(w.pdfpassword->echoMode(), QLineEdit::Normal);

    const struct
    {
        QWidget *control;
        QString text;
    } captions[] = {
        {w.GroupBox1, "Processing Status"},
        {w.GroupBox4, "Saving Settings"},
        {w.GroupBox3, "Preferences"},
        {w.GroupBox5, "PDF Security"},
        {w.selectfolderbtn1, "Choose Folder"},
        {w.mergealltosinglepdf, "Merge All Files to Single PDF"},
        {w.Label2, "Page Number"},
        {w.Label14, "Combined Filename"},
        {w.Label16, "Save In"},
        {w.Label17, "File Format"},
        {w.Label11, "Resize To (%)"},
        {w.Label12, "Resize By"},
        {w.Label13, "Page Size"},
        {w.Label8, "Title"},
        {w.Label10, "JPEG Picture Quality (%)"},
        {w.Label7, "Subject"},
        {w.Label6, "Author Name"},
        {w.Label28, "PDF Compression Level"},
        {w.Label15, "Dots Per Inch"},
        {w.allowcopy, "Allow Copy"},
        {w.allowprint, "Allow Printing"},
        {w.Label18, "Viewing Password"},
        {w.Label19, "Master Password"},
        {w.hidepassword, "Hide"},
        {w.hidepassword1, "Hide"},
        {w.Label26, "PDF Version Number"},
    };
    for (const auto &c : captions) {
        QString text;
        // Three kinds of control keep their caption in three different places; check boxes and
        // push buttons share QAbstractButton. A control of another kind leaves the text empty and
        // fails the comparison.
        if (auto *g = qobject_cast<QGroupBox *>(c.control))
            text = g->title();
        else if (auto *l = qobject_cast<QLabel *>(c.control))
            text = l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(c.control))
            text = b->text();
        EXPECT_EQ(text, c.text) << c.control->objectName().toStdString();
    }

    const QAbstractItemModel *model = w.Listbox1->model();
    const QStringList headers{"Filenames", "No of Pages", "Page Range", "Absolute Filepath"};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), headers[column]);
    EXPECT_EQ(w.Listbox1->columnWidth(0), 300);
    EXPECT_EQ(w.Listbox1->columnWidth(1), 150);
    EXPECT_EQ(w.Listbox1->columnWidth(2), 250);
    EXPECT_TRUE(w.Listbox1->isColumnHidden(3));
    EXPECT_EQ(w.Listbox1->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(WindowTest, ToolbarHasTheSevenItemsInOrder)
{
    makewindow();
    QStringList ids;
    QStringList labels;
    for (QAction *action : window->MainToolBar->actions()) {
        // Separators have no object name. They enter ids as "|" and are left out of labels, so ten
        // ids stand against seven labels.
        if (action->objectName().isEmpty()) {
            ids << "|";
            continue;
        }
        ids << action->objectName();
        labels << action->text();
        EXPECT_EQ(action->toolTip(), action->text());
    }
    EXPECT_EQ(ids, QStringList({"loadfiles", "loadfolders", "|", "start", "stop", "|", "clearlist", "|", "loadsettings",
                                "savesettings"}));
    EXPECT_EQ(labels, QStringList({"Load Files", "Load Folders", "Start", "Stop", "Clear List", "Load Settings",
                                   "Save Settings"}));
    EXPECT_TRUE(window->toolbaritem("start")->isEnabled());
    // The id is matched without regard to case, so "START" switches the item "start". The unknown
    // id in the call after it leaves that item as it was.
    window->toggletoolbar("START", false);
    EXPECT_FALSE(window->toolbaritem("start")->isEnabled());
    window->toggletoolbar("nosuchitem", true);
    EXPECT_FALSE(window->toolbaritem("start")->isEnabled());
}

// Opacity and colour are checked separately: the outline comes from the SVG drawn here, the colour
// from the palette, so the colours inside the SVG do not matter. A picture shared by two items
// fails too.
TEST_F(WindowTest, ToolbarShowsItsOwnPictures)
{
    makewindow();
    const std::pair<const char *, const char *> items[] = {
        {"loadfiles", "bloadfiles"},
        {"loadfolders", "bloadfolders"},
        {"start", "bstart"},
        {"stop", "bstop"},
        {"clearlist", "bblank"},
        {"loadsettings", "bloadsettings"},
        {"savesettings", "bsavesettings"},
    };
    const QColor ink = QApplication::palette().color(QPalette::Active, QPalette::ButtonText);
    QList<QImage> seen;
    for (const auto &[id, name] : items) {
        QAction *action = window->toolbaritem(id);
        ASSERT_TRUE(action) << id;
        // The picture of that name, its shape in the palette's button text colour.
        QSvgRenderer svg(QStringLiteral(":/toolbar/%1.svg").arg(name));
        ASSERT_TRUE(svg.isValid()) << name;
        QImage shape(40, 40, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents, so it is cleared before the picture is drawn.
        shape.fill(Qt::transparent);
        {
            QPainter painter(&shape);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter, QRectF(0, 0, 40, 40));
        }
        const QImage shown = action->icon().pixmap(QSize(40, 40)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(shown.size(), shape.size()) << id;
        int inked = 0;
        int wrong = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                const QRgb want = shape.pixel(x, y);
                const QRgb got = shown.pixel(x, y);
                // Rounding may shift the opacity a little: 128 against 126 passes, 128 against 125
                // counts as wrong.
                wrong += std::abs(qAlpha(got) - qAlpha(want)) > 2;
                // Only fully opaque pixels are compared for colour; at the soft edges the stored
                // colour is subject to rounding.
                if (qAlpha(got) == 255) {
                    ++inked;
                    wrong += QColor(got).rgb() != ink.rgb();
                }
            }
        EXPECT_EQ(wrong, 0) << id;
        // A picture that came out blank on both sides would show no wrong pixel, so more than 20
        // of the 1600 must be solid.
        EXPECT_GT(inked, 20) << id;
        EXPECT_NE(action->icon().pixmap(QSize(20, 20), QIcon::Disabled).toImage(),
                  action->icon().pixmap(QSize(20, 20)).toImage())
            << id;
        EXPECT_FALSE(seen.contains(shown)) << id;
        seen << shown;
    }
}

// The strip, the tab panel and controls of both pages are measured in one coordinate system,
// although one page is hidden. The rows can be checked against each other: the strip starts at 601
// and is 29 high, which ends at the design's 630.
TEST_F(WindowTest, ControlsStandAtTheirDesignPlaces)
{
    makewindow();
    mainwindow &w = *window;
    EXPECT_EQ(w.content()->size(), QSize(1050, 630));
    EXPECT_EQ(w.content()->minimumSize(), QSize(1050, 630));
    const struct
    {
        QWidget *control;
        QRect rect;
    } places[] = {
        {w.Rectangle1, {0, 601, 1050, 29}},
        {w.noofphotos, {312, 608, 259, 20}},
        {w.Label1, {11, 608, 289, 20}},
        {w.ProgressWheel1, {574, 606, 16, 16}},
        {w.ProgressBar1, {615, 602, 420, 20}},
        {w.ProgressBar2, {615, 611, 420, 20}},
        {w.GroupBox1, {11, 497, 1031, 106}},
        {w.statustext, {16, 521, 1022, 72}},
        {w.tabbar, {0, 0, 1050, 28}},
        {w.tabpanel1, {0, 29, 1050, 465}},
        {w.Listbox1, {20, 40, 713, 277}},
        {w.WindowSplitter1, {737, 40, 14, 436}},
        {w.RoundRectangle1, {756, 40, 286, 443}},
        {w.viewpageno, {892, 446, 145, 30}},
        {w.savein, {207, 416, 517, 24}},
        {w.selectfolderbtn1, {587, 450, 137, 20}},
        {w.pdfversionnumber, {246, 438, 280, 20}},
        {w.hidepassword1, {936, 405, 54, 20}},
    };
    for (const auto &p : places)
        EXPECT_EQ(inContent(w, p.control), p.rect) << p.control->objectName().toStdString();
}

// Walks Qt's focus chain, a ring, once round from the window back to itself. The chain also holds
// widgets that Tab would skip, which is why the hidden onestepcheck is in the list.
TEST_F(WindowTest, TabKeyFollowsTheTabIndexesParentByParent)
{
    makewindow();
    QStringList chain;
    QWidget *at = window.get();
    do {
        at = at->nextInFocusChain();
        // Keeps widgets that take the focus by Tab. It leaves out those in separate windows, as
        // the open list of a popup would be, and those outside the content area, such as the
        // toolbar.
        if ((at->focusPolicy() & Qt::TabFocus) && at->window() == window.get() && window->content()->isAncestorOf(at))
            chain << at->objectName();
    } while (at != window.get());
    // The preview's popup, the "Saving Settings" group, the list; then the Preferences group
    // with the "PDF Security" group at its place 12.
    EXPECT_EQ(chain, QStringList({"viewpageno",
                                  "mergealltosinglepdf",
                                  "singlepdfname",
                                  "savein",
                                  "onestepcheck",
                                  "selectfolderbtn1",
                                  "fileformat",
                                  "Listbox1",
                                  "pdfauthor",
                                  "pdfsubject",
                                  "pdftitle",
                                  "picturequality",
                                  "resizeby",
                                  "resizeto",
                                  "pagesize",
                                  "pdfpassword",
                                  "pdffullpassword",
                                  "hidepassword1",
                                  "hidepassword",
                                  "pdfversionnumber",
                                  "pdfcompressionlevel",
                                  "DotsPerInch"}));
}

TEST_F(WindowTest, KeyboardLeavesTheListSwitchesPagesAndShowsTheFocus)
{
    makewindow();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    addrows({"a.pdf", "b.pdf"});

    // Start's refusal moves the focus to "Choose Folder", and the button shows it.
    const QImage unfocused = window->selectfolderbtn1->grab().toImage();
    // The list has rows but Save In is empty, so it is the Save In refusal that moves the focus.
    window->NSToolbarStart_Action();
    ASSERT_EQ(QApplication::focusWidget(), window->selectfolderbtn1);
    EXPECT_NE(window->selectfolderbtn1->grab().toImage(), unfocused);

    // Tab and Shift+Tab leave the list from any cell.
    for (const auto &[key, modifiers] :
         {std::pair{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}}) {
        window->Listbox1->setFocus(Qt::TabFocusReason);
        // Column 1 has a shown neighbour on both sides, so a list that used Tab to walk its cells
        // would keep the focus here.
        window->Listbox1->setCurrentIndex(window->list().index(0, 1));
        QTest::keyClick(window->Listbox1, key, modifiers);
        EXPECT_NE(QApplication::focusWidget(), window->Listbox1) << key;
    }

    // Ctrl+Tab and Ctrl+Shift+Tab switch the pages, the tab strip with them.
    window->Listbox1->setFocus(Qt::TabFocusReason);
    // With two pages both directions wrap round: forward gives 1 and then 0, backward from 0 gives
    // 1 and then 0 again.
    const std::tuple<Qt::Key, Qt::KeyboardModifiers, int> steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0},
    };
    for (const auto &[key, modifiers, page] : steps) {
        // Sent to whichever widget has the focus at that moment, because switching pages can hide
        // the one that had it.
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        EXPECT_EQ(window->SelectedPanelIndex(), page);
        EXPECT_EQ(window->tabbar->SelectedTabIndex(), page);
        EXPECT_EQ(window->page2->isVisible(), page == 1);
    }
}

TEST_F(WindowTest, OverlappingProgressFramesShowTwoBars)
{
    makewindow();
    mainwindow &w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The middle lines of the two thin bars, in the strip's coordinates.
    const int x = 615 + 210;
    const int line1 = 602 + 10 - 601;
    const int line2 = 611 + 10 - 601;
    auto colours = [&] {
        const QImage strip = w.Rectangle1->grab().toImage();
        return std::pair(strip.pixelColor(x, line1), strip.pixelColor(x, line2));
    };
    w.ProgressBar1->setValue(100);
    w.ProgressBar2->setValue(0);
    const auto [full, empty] = colours();
    EXPECT_NE(full, empty); // the second frame does not cover the first bar
    w.ProgressBar1->setValue(0);
    w.ProgressBar2->setValue(100);
    const auto [empty2, full2] = colours();
    // Swapping the values must swap the two colours exactly, so a bar's look does not depend on
    // which of the frames lies on top.
    EXPECT_EQ(full2, full);
    EXPECT_EQ(empty2, empty);
}

TEST_F(WindowTest, WindowIsNeverSmallerThanTheDesign)
{
    makewindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Asks for less than the design in both directions; processEvents lets the layout enforce its
    // minimum before the size is read.
    window->resize(600, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(window->content()->width(), 1050);
    EXPECT_GE(window->content()->height(), 630);
    EXPECT_EQ(window->content()->maximumSize(), QSize(32000, 32000));
    // Shown at its design size, the design stands: the frame keeps its 286.
    EXPECT_EQ(inContent(*window, window->RoundRectangle1), QRect(756, 40, 286, 443));
}

// The window is not shown, so the helper's event drives the arithmetic. The list takes the full
// growth, 713 + 200 = 913 wide and 277 + 100 = 377 high, while the bottom strip keeps its height
// of 29 and moves down from 601 to 701.
TEST_F(WindowTest, ResizingFollowsTheLocksAndTheColumnArithmetic)
{
    makewindow();
    mainwindow &w = *window;
    resizecontent(w, QSize(1250, 730)); // 200 wider, 100 taller

    // Bottom strip and status group move down; the list and the page panel grow.
    EXPECT_EQ(inContent(w, w.Rectangle1), QRect(0, 701, 1250, 29));
    EXPECT_EQ(inContent(w, w.noofphotos), QRect(312, 708, 259, 20));
    EXPECT_EQ(inContent(w, w.ProgressWheel1), QRect(574, 706, 16, 16));
    EXPECT_EQ(inContent(w, w.GroupBox1), QRect(11, 597, 1231, 106));
    EXPECT_EQ(inContent(w, w.statustext), QRect(16, 621, 1222, 72));
    EXPECT_EQ(inContent(w, w.tabbar), QRect(0, 0, 1250, 28));
    EXPECT_EQ(inContent(w, w.Listbox1), QRect(20, 40, 913, 377));
    EXPECT_EQ(inContent(w, w.GroupBox4).top(), 424);
    EXPECT_EQ(inContent(w, w.savein).width(), 717);

    // Splitter right after the list, frame from 19 after the splitter up to 16 from the edge.
    const QRect list = inContent(w, w.Listbox1);
    const QRect splitter = inContent(w, w.WindowSplitter1);
    const QRect frame = inContent(w, w.RoundRectangle1);
    // With the list at 20 and 913 wide, the splitter stands at 937 and the frame at 956.
    EXPECT_EQ(splitter.left(), list.left() + list.width() + 4);
    EXPECT_EQ(splitter.width(), 14);
    EXPECT_EQ(splitter.height(), 536);
    EXPECT_EQ(frame.left(), splitter.left() + 19);
    EXPECT_EQ(frame.left() + frame.width(), 1250 - 16);
    // The frame ends at 1234, and 1234 - 956 = 278. The design has 286 because its frame ends at
    // 1042, which is 8 beyond the 1034 that lies 16 from the edge; a resize replaces that by the
    // computed place.
    EXPECT_EQ(frame.width(), 278);
    EXPECT_EQ(frame.height(), 543);
    // The page popup follows its frame.
    EXPECT_EQ(inContent(w, w.viewpageno).top(), 546);
    EXPECT_EQ(inContent(w, w.viewpageno).left() + inContent(w, w.viewpageno).width(), frame.left() + frame.width() - 5);

    // The Preferences page: right-hand controls move, the fields stretch.
    EXPECT_EQ(inContent(w, w.resizeto), QRect(938, 207, 280, 24));
    EXPECT_EQ(inContent(w, w.pdftitle), QRect(243, 138, 980, 24));
    EXPECT_EQ(inContent(w, w.pdfpassword), QRect(243, 370, 877, 22));
    EXPECT_EQ(inContent(w, w.hidepassword), QRect(1136, 371, 54, 20));
    EXPECT_EQ(inContent(w, w.DotsPerInch), QRect(243, 243, 112, 22));
    EXPECT_EQ(inContent(w, w.GroupBox5).height(), 256);

    // Back to the design size: everything returns.
    resizecontent(w, QSize(1050, 630));
    EXPECT_EQ(inContent(w, w.Listbox1), QRect(20, 40, 713, 277));
    EXPECT_EQ(inContent(w, w.resizeto), QRect(738, 207, 280, 24));
}

TEST_F(WindowTest, ListIsKeptAtLeast550Wide)
{
    makewindow();
    mainwindow &w = *window;
    struct Case
    {
        int listWidth;
        int expected;
    };
    // One below the limit, the limit itself and far below it: each must end at 550.
    for (const Case c : {Case{549, 550}, Case{550, 550}, Case{400, 550}}) {
        QRect list = w.Listbox1->geometry();
        list.setWidth(c.listWidth);
        w.Listbox1->setGeometry(list);
        QRect group = w.GroupBox4->geometry();
        group.setWidth(c.listWidth);
        w.GroupBox4->setGeometry(group);
        // Applies the limit to the list and its group alike and puts the splitter at 20 + 550 + 4
        // = 574.
        w.Event_Resizing();
        EXPECT_EQ(w.Listbox1->width(), c.expected) << c.listWidth;
        EXPECT_EQ(w.GroupBox4->width(), c.expected) << c.listWidth;
        EXPECT_EQ(w.WindowSplitter1->x(), 20 + c.expected + 4);
    }
}

TEST_F(WindowTest, SplitterMovesBothSidesWithinItsMinimumAreas)
{
    makewindow();
    mainwindow &w = *window;
    // Brings the frame to its computed place first, so the later differences count from there. The
    // splitter stands at 20 + 713 + 4 = 737.
    w.Event_Resizing();
    const int listRight = w.Listbox1->geometry().right();
    const int frameLeft = w.RoundRectangle1->x();
    w.WindowSplitter1->moveTo(w.WindowSplitter1->x() - 50);
    EXPECT_EQ(w.WindowSplitter1->x(), 687);
    EXPECT_EQ(w.Listbox1->geometry().right(), listRight - 50);
    EXPECT_EQ(w.GroupBox4->geometry().right(), w.Listbox1->geometry().right() - 1);
    EXPECT_EQ(w.RoundRectangle1->x(), frameLeft - 50);

    // Dragged with the mouse: the bar follows the pointer.
    QWidget *bar = w.WindowSplitter1;
    auto mouse = [bar](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        // The global position is worked out anew for each event, because the bar moves under the
        // pointer between them.
        QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &event);
    };
    mouse(QEvent::MouseButtonPress, {7, 100}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {37, 100}, Qt::NoButton, Qt::LeftButton);
    // The bar has moved by 30, so local 37 now lies 30 further right on the screen than at the
    // move. The release must not shift the bar again: it stays at 687 + 30 = 717.
    mouse(QEvent::MouseButtonRelease, {37, 100}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.WindowSplitter1->x(), 717);
    EXPECT_EQ(w.RoundRectangle1->x(), frameLeft - 20);

    w.WindowSplitter1->moveTo(0);
    EXPECT_EQ(w.WindowSplitter1->x(), 580);
    w.WindowSplitter1->moveTo(5000);
    // 296 stay reserved at the right, so the bar, 14 wide, stops at 1050 - 296 - 14 = 740.
    EXPECT_EQ(w.WindowSplitter1->x() + w.WindowSplitter1->width(), 1050 - 296);
}

// A tab carries its page with it: what a click shows depends on the tab that was hit and not on
// its position. The test clicks both, drags one over the other and clicks again.
TEST_F(WindowTest, TabsSwitchPagesByTheirOwnPage)
{
    makewindow();
    mainwindow &w = *window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.tabbar->TabCount(), 2);
    EXPECT_EQ(w.tabbar->Tabs()[0]->Caption, "File Listing");
    EXPECT_EQ(w.tabbar->Tabs()[1]->Caption, "Preferences");
    EXPECT_FALSE(w.tabbar->Tabs()[0]->Closable);
    EXPECT_FALSE(w.tabbar->Tabs()[0]->CloseIconBounds.has_value());
    EXPECT_TRUE(w.page1->isVisible());
    EXPECT_FALSE(w.page2->isVisible());

    // A click on the second tab shows the Preferences page.
    QTest::mouseClick(w.tabbar, Qt::LeftButton, {}, QPoint(w.tabbar->width() * 3 / 4, 14));
    EXPECT_EQ(w.SelectedPanelIndex(), 1);
    EXPECT_TRUE(w.page2->isVisible());
    EXPECT_FALSE(w.page1->isVisible());
    // A quarter and three quarters of the width hit the middles of two equally wide tabs.
    QTest::mouseClick(w.tabbar, Qt::LeftButton, {}, QPoint(w.tabbar->width() / 4, 14));
    EXPECT_TRUE(w.page1->isVisible());

    // The user drags "Preferences" before "File Listing": each tab still shows its own page.
    double ticks = 0;
    // The tab strip takes its ticks from this source, so the test sets the pace: 11 more before
    // each move, however fast the machine is.
    w.tabbar->SetTickSource([&ticks] { return ticks; });
    const int y = 14;
    const int second = w.tabbar->width() * 3 / 4;
    auto mouse = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(x, y), w.tabbar->mapToGlobal(QPointF(x, y)), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w.tabbar, &event);
    };
    // "File Listing" was showing; the press alone selects the other tab, with no release yet.
    mouse(QEvent::MouseButtonPress, second, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(w.SelectedPanelIndex(), 1);
    // Repainted between the steps, as the event loop does.
    for (int x : {second - 60, 300, 200}) {
        ticks += 11;
        mouse(QEvent::MouseMove, x, Qt::NoButton, Qt::LeftButton);
        w.tabbar->repaint();
    }
    mouse(QEvent::MouseButtonRelease, 200, Qt::LeftButton, Qt::NoButton);
    // An assertion, since the clicks below only mean something once the tabs have changed places.
    // At a width of 1050 the pointer went from 787 by 727 and 300 to 200, well into the first
    // half.
    ASSERT_EQ(w.tabbar->Tabs()[0]->Caption, "Preferences");
    EXPECT_EQ(w.tabbar->Tabs()[1]->Caption, "File Listing");

    QTest::mouseClick(w.tabbar, Qt::LeftButton, {}, QPoint(w.tabbar->width() * 3 / 4, y)); // "File Listing"
    EXPECT_EQ(w.SelectedPanelIndex(), 0);
    EXPECT_TRUE(w.page1->isVisible());
    QTest::mouseClick(w.tabbar, Qt::LeftButton, {}, QPoint(w.tabbar->width() / 4, y)); // "Preferences"
    EXPECT_EQ(w.SelectedPanelIndex(), 1);
    EXPECT_TRUE(w.page2->isVisible());
    EXPECT_FALSE(w.page1->isVisible());
}

// The pairs are easy to mix up: hidepassword masks pdfpassword, and hidepassword1 masks
// pdffullpassword. Masking changes only the display; text() and the options keep the real
// characters.
TEST_F(WindowTest, HideBoxesMaskOnlyTheirOwnPasswordField)
{
    makewindow();
    mainwindow &w = *window;
    w.pdfpassword->setText("view secret");
    w.pdffullpassword->setText("owner secret");
    w.hidepassword->setChecked(true);
    EXPECT_EQ(w.pdfpassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.pdffullpassword->echoMode(), QLineEdit::Normal);
    w.hidepassword1->setChecked(true);
    EXPECT_EQ(w.pdffullpassword->echoMode(), QLineEdit::Password);
    w.hidepassword->setChecked(false);
    EXPECT_EQ(w.pdfpassword->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(w.pdfpassword->text(), "view secret");
    EXPECT_EQ(w.currentoptions().pdffullpassword, "owner secret");
}

TEST_F(WindowTest, SavedOptionsComeBackIntoTheControls)
{
    makewindow();
    window->fileformat->setCurrentIndex(1);
    window->resizeto->setCurrentIndex(20);
    window->pdftitle->setText("A title");
    window->hidepassword->setChecked(true);
    window->pdfpassword->setText("pw");
    window->Savesettings();
    // The first window is gone before the second is made, so the values seen later must come from
    // what was saved.
    window.reset();

    makewindow();
    // A new window shows its defaults until loadsettings is called, so the "JPG" seen afterwards
    // does come from the saved options.
    EXPECT_EQ(window->fileformat->currentText(), "PDF");
    window->loadsettings();
    EXPECT_EQ(window->fileformat->currentText(), "JPG");
    EXPECT_EQ(window->resizeto->currentText(), "110");
    EXPECT_EQ(window->pdftitle->text(), "A title");
    EXPECT_EQ(window->pdfpassword->text(), "pw");
    // A restored "Hide" masks its field from the start.
    EXPECT_EQ(window->pdfpassword->echoMode(), QLineEdit::Password);
    // The password is not kept in the preferences file.
    QFile file(path("preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Looked for with its JSON quotes, so the same two letters inside another word do not fail the
    // test.
    EXPECT_FALSE(file.readAll().contains("\"pw\""));
}
