// The window's controls: what each one is, where it sits and how it keeps its place as the
// window changes size, and the toolbar's items. Nothing here connects a signal; the window's
// wiring does that.
#include "mainwindow/mainwindow.h"

#include "mainwindow/anchors.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/framedcontrols.h"
#include "mainwindow/progresswheel.h"
#include "mainwindow/toolbarpictures.h"
#include "mainwindow/windowsplitter.h"
#include "options/popuplists.h"
#include "preview/previewpane.h"
#include "widgets/tabbar/tabbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QToolBar>

#include <algorithm>
#include <functional>

namespace sorrelin {

namespace {

// Pixel distances for Event_Resizing(). The gap and the offset agree with the design rects in
// createpage1(): the list ends at 20 + 713 = 733, 4 more is the splitter's left edge at 737, and
// 19 more is the frame's at 756. The 19 is counted from the splitter's left edge, so it covers the
// splitter's 14 and a gap of 5.
constexpr int kMinimumListWidth = 550;
constexpr int kSplitterWidth = 14;
constexpr int kListToSplitterGap = 4;
constexpr int kSplitterToFrameOffset = 19;
constexpr int kRightMargin = 16;

// Sizes are in pixels, not points, so the text keeps its proportion to the design's pixel rects
// whatever the screen's DPI. The weight is set even when it is false, because a child otherwise
// inherits it: a field inside a bold group box would turn bold.
QFont pixelFont(int pixelSize, bool bold, bool italic = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

constexpr int kDefaultFontSize = 13;

// Each control's place in the keyboard focus order among the controls of its parent; a
// number given twice keeps the creation order.
const QHash<QString, int> &tabindexes()
{
    // Grouped by parent control, as the design lays them out.
    // clang-format off
    static const QHash<QString, int> tabs{
        {"Rectangle1", 0}, {"Label1", 0}, {"noofphotos", 1}, {"ProgressBar1", 2}, {"ProgressWheel1", 2},
        {"ProgressBar2", 4}, {"GroupBox1", 6}, {"statustext", 0}, {"tabbar", 11}, {"tabpanel1", 12},
        {"page1", 0}, {"page2", 1},
        {"WindowSplitter1", 0}, {"RoundRectangle1", 1}, {"previewpic", 0}, {"Label2", 1}, {"viewpageno", 2},
        {"GroupBox4", 2}, {"selectfolderbtn1", 6}, {"Label14", 2}, {"singlepdfname", 2},
        {"mergealltosinglepdf", 1}, {"Label16", 6}, {"savein", 4}, {"onestepcheck", 5}, {"Label17", 10},
        {"fileformat", 11}, {"Label21", 12}, {"Listbox1", 3},
        {"GroupBox3", 0}, {"resizeto", 6}, {"Label11", 1}, {"Label12", 2}, {"Label13", 7}, {"pagesize", 6},
        {"Label8", 8}, {"resizeby", 5}, {"Label10", 9}, {"Label7", 10}, {"Label6", 11}, {"picturequality", 4},
        {"pdftitle", 3}, {"pdfsubject", 2}, {"pdfauthor", 1}, {"Label28", 15}, {"pdfcompressionlevel", 18},
        {"DotsPerInch", 19}, {"Label15", 20}, {"GroupBox5", 12}, {"allowcopy", 0}, {"allowprint", 9},
        {"Label18", 3}, {"pdfpassword", 7}, {"Label19", 4}, {"pdffullpassword", 8}, {"hidepassword", 12},
        {"hidepassword1", 11}, {"Label26", 13}, {"pdfversionnumber", 14},
    };
    // clang-format on
    return tabs;
}

// Chains the focus order: parent by parent, the controls by their tab index.
void chaintaborder(QWidget *root)
{
    const QHash<QString, int> &tabs = tabindexes();
    QList<QWidget *> order;
    // The walk is depth first: a container's own controls come before its next sibling. It is a
    // std::function because a plain lambda cannot call itself by name. A control missing from the
    // table is dropped together with everything inside it, so a new control needs an entry there
    // to join the chain.
    std::function<void(QWidget *)> walk = [&](QWidget *container) {
        QList<QWidget *> controls;
        for (QObject *child : container->children())
            if (auto *control = qobject_cast<QWidget *>(child); control && tabs.contains(control->objectName()))
                controls << control;
        // children() runs in creation order and the sort is stable, so equal numbers keep that
        // order: resizeto and pagesize both have 6, and resizeto comes first because createpage2()
        // makes it first.
        std::stable_sort(controls.begin(), controls.end(), [&](const QWidget *a, const QWidget *b) {
            return tabs.value(a->objectName()) < tabs.value(b->objectName());
        });
        for (QWidget *control : std::as_const(controls)) {
            // Labels and group boxes have numbers but take no Tab focus; a group box only leads
            // the walk to its children. Click-only controls such as statustext and allowcopy are
            // left out here too.
            if (control->focusPolicy() & Qt::TabFocus)
                order << control;
            walk(control);
        }
    };
    walk(root);
    // Each call puts the second control right after the first, so the pairs are linked from front
    // to back. With fewer than two controls there is nothing to link.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Names a control, gives it the design's font and puts it at its design place.
template <typename Control>
Control *placed(Anchors &a, QWidget *container, Control *control, const char *name, bool bold, const QRect &design,
                unsigned locks)
{
    // The object name is more than a label: the tab table above and optioncontrols() find controls
    // by it, so a name changed here has to be changed there as well.
    control->setObjectName(QLatin1String(name));
    control->setFont(pixelFont(kDefaultFontSize, bold));
    // Design rects use the content widget's coordinates at every depth, not the parent's.
    // Rectangle1 starts at y 601 and its child Label1 at 608, which is 7 pixels down inside it.
    a.add(control, container, design, locks);
    return control;
}

QLabel *makeLabel(Anchors &a, QWidget *container, const char *name, const QString &text, const QRect &design,
                  unsigned locks)
{
    QLabel *label = placed(a, container, new QLabel(text, container), name, true, design, locks);
    // A caption wider in this system's font than in the design's runs on into the gap before
    // its control instead of being cut.
    const int wanted = label->sizeHint().width();
    // The hint is taken after placed() has set the bold font, so it measures the text as it will
    // be drawn. A label only grows here, never shrinks, and keeps the design's height.
    if (wanted > design.width())
        label->resize(wanted, design.height());
    return label;
}

QLineEdit *makeField(Anchors &a, QWidget *container, const char *name, const QString &text, const QRect &design,
                     unsigned locks)
{
    return placed(a, container, new QLineEdit(text, container), name, false, design, locks);
}

QComboBox *makePopup(Anchors &a, QWidget *container, const char *name, const QStringList &rows, int selected,
                     const QRect &design, unsigned locks)
{
    auto *popup = new QComboBox(container);
    popup->addItems(rows);
    // The rows have to be in place first, since an index set on an empty popup does not stick. It
    // counts from 0, so the 4 given for pdfversionnumber selects the fifth row.
    popup->setCurrentIndex(selected);
    popup->setMaxVisibleItems(20);
    return placed(a, container, popup, name, false, design, locks);
}

QCheckBox *makeCheckBox(Anchors &a, QWidget *container, const char *name, const QString &caption, bool bold,
                        const QRect &design, unsigned locks)
{
    return placed(a, container, new QCheckBox(caption, container), name, bold, design, locks);
}

QGroupBox *makeGroup(Anchors &a, QWidget *container, const char *name, const QString &caption, const QRect &design,
                     unsigned locks)
{
    return placed(a, container, new QGroupBox(caption, container), name, true, design, locks);
}

} // namespace

// Builds the controls in an order that matters: the content widget, then the Anchors that place
// controls in it, then the parts around the pages, then the pages, and the focus chain last. Each
// control gets a Qt parent, which deletes it.
void mainwindow::CreateControls()
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setMinimumSize(kDesignWidth, kDesignHeight);
    m_content->setMaximumSize(32000, 32000);
    m_content->resize(kDesignWidth, kDesignHeight);
    m_content->setFont(pixelFont(kDefaultFontSize, false));
    setCentralWidget(m_content);
    m_anchors = new Anchors(m_content);

    Anchors &a = *m_anchors;
    QWidget *root = m_content;

    Rectangle1 = new QGroupBox(root);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    a.add(Rectangle1, root, {0, 601, 1050, 29}, LockLeft | LockRight | LockBottom);

    Label1 = new QLabel(Rectangle1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(pixelFont(11, true, true));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The year is read once, here, and does not change while the window stays open.
    Label1->setText(QStringLiteral("Copyright \u00a9 2012-") + QString::number(QDate::currentDate().year()) +
                    QStringLiteral(" Sorrelin Software"));
    Label1->setCursor(Qt::PointingHandCursor);
    a.add(Label1, Rectangle1, {11, 608, 289, 20}, LockLeft | LockBottom);

    noofphotos = new QLabel(QStringLiteral("No of Documents : 0"), Rectangle1);
    noofphotos->setObjectName(QStringLiteral("noofphotos"));
    noofphotos->setFont(pixelFont(11, true));
    a.add(noofphotos, Rectangle1, {312, 608, 259, 20}, LockLeft | LockBottom);

    // The two bar frames overlap by 11; each bar is drawn thin in the middle of its frame.
    auto makeBar = [&](const char *name, int frameTop) {
        auto *bar = new ThinProgressBar(Rectangle1);
        bar->setObjectName(QLatin1String(name));
        // Progress is given in percent; setValue() ignores a value outside the range.
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        a.add(bar, Rectangle1, {615, frameTop, 420, 20}, LockLeft | LockRight | LockBottom);
        return bar;
    };
    ProgressBar1 = makeBar("ProgressBar1", 602);

    ProgressWheel1 = new ProgressWheel(Rectangle1);
    ProgressWheel1->setObjectName(QStringLiteral("ProgressWheel1"));
    a.add(ProgressWheel1, Rectangle1, {574, 606, 16, 16}, LockLeft | LockTop);
    // The explicit hide keeps the wheel out of sight when the window is shown. Its timer stays
    // idle as well, since only showEvent() starts it.
    ProgressWheel1->hide();

    ProgressBar2 = makeBar("ProgressBar2", 611);

    GroupBox1 = new QGroupBox(QStringLiteral("Processing Status"), root);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(pixelFont(kDefaultFontSize, true));
    a.add(GroupBox1, root, {11, 497, 1031, 106}, LockLeft | LockRight | LockBottom);

    statustext = new QTextEdit(GroupBox1);
    statustext->setObjectName(QStringLiteral("statustext"));
    statustext->setFont(pixelFont(kDefaultFontSize, false));
    statustext->setReadOnly(true);
    statustext->setAcceptRichText(false);
    statustext->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    statustext->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click still gives focus for selecting and copying text, but the Tab chain passes the field
    // by.
    statustext->setFocusPolicy(Qt::ClickFocus);
    a.add(statustext, GroupBox1, {16, 521, 1022, 72}, LockAll);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here; the timer does not run until something starts it.
    Timer1->setInterval(100);

    tabbar = new TabBar(root);
    tabbar->setObjectName(QStringLiteral("tabbar"));
    tabbar->SetHasLeftMenuButton(false);
    tabbar->SetHasRightMenuButton(false);
    tabbar->SetAllowDragReordering(true);
    tabbar->SetHasLeftBorder(true);
    tabbar->SetHasRightBorder(true);
    tabbar->SetFirstTabIsFixed(false);
    tabbar->setFocusPolicy(Qt::NoFocus);
    a.add(tabbar, root, {0, 0, 1050, 28}, LockLeft | LockTop | LockRight);

    tabpanel1 = new QWidget(root);
    tabpanel1->setObjectName(QStringLiteral("tabpanel1"));
    a.add(tabpanel1, root, {0, 29, 1050, 465}, LockAll);
    page1 = new QWidget(tabpanel1);
    page1->setObjectName(QStringLiteral("page1"));
    a.add(page1, tabpanel1, {0, 29, 1050, 465}, LockAll);
    page2 = new QWidget(tabpanel1);
    page2->setObjectName(QStringLiteral("page2"));
    a.add(page2, tabpanel1, {0, 29, 1050, 465}, LockAll);
    // The two pages share one rect, so with both visible page2, the later child, would cover
    // page1. The window therefore opens on page1.
    page2->hide();

    createpage1();
    createpage2();
    // This must follow both pages, because the chain is built from the controls that exist at this
    // moment. Hidden ones are chained too, and Qt passes over them until they are shown.
    chaintaborder(m_content);
}

void mainwindow::createpage1()
{
    Anchors &a = *m_anchors;
    QWidget *page = page1;

    // The splitter is made first but is told its two sides only at the end of this method, once
    // those controls exist.
    WindowSplitter1 = new WindowSplitter(a, page);
    WindowSplitter1->setObjectName(QStringLiteral("WindowSplitter1"));
    WindowSplitter1->MinBeforeArea = 580;
    WindowSplitter1->MinAfterArea = 296;
    a.add(WindowSplitter1, page, {737, 40, 14, 436}, LockLeft | LockTop | LockBottom);

    RoundRectangle1 =
        makeGroup(a, page, "RoundRectangle1", QString(), {756, 40, 286, 443}, LockTop | LockRight | LockBottom);

    previewpic = new PreviewPane(RoundRectangle1);
    previewpic->setObjectName(QStringLiteral("previewpic"));
    a.add(previewpic, RoundRectangle1, {762, 47, 274, 397}, LockAll);

    Label2 = makeLabel(a, RoundRectangle1, "Label2", QStringLiteral("Page Number"), {776, 446, 100, 34},
                       LockLeft | LockBottom);
    viewpageno = makePopup(a, RoundRectangle1, "viewpageno", {QStringLiteral("1")}, 0, {892, 446, 145, 30},
                           LockLeft | LockRight | LockBottom);

    GroupBox4 = new FramelessGroupBox(QStringLiteral("Saving Settings"), page);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setFont(pixelFont(kDefaultFontSize, true));
    a.add(GroupBox4, page, {20, 324, 712, 159}, LockLeft | LockRight | LockBottom);

    selectfolderbtn1 = new QPushButton(QStringLiteral("Choose Folder"), GroupBox4);
    selectfolderbtn1->setObjectName(QStringLiteral("selectfolderbtn1"));
    selectfolderbtn1->setFont(pixelFont(kDefaultFontSize, true));
    selectfolderbtn1->setAutoDefault(false);
    a.add(selectfolderbtn1, GroupBox4, {587, 450, 137, 20}, LockTop | LockRight);

    Label14 =
        makeLabel(a, GroupBox4, "Label14", QStringLiteral("Combined Filename"), {39, 384, 131, 20}, LockLeft | LockTop);
    singlepdfname = makeField(a, GroupBox4, "singlepdfname", QStringLiteral("Combined.PDF"), {207, 383, 517, 24},
                              LockLeft | LockTop | LockRight);
    mergealltosinglepdf =
        makeCheckBox(a, GroupBox4, "mergealltosinglepdf", QStringLiteral("Merge All Files to Single PDF"), false,
                     {331, 354, 300, 20}, LockLeft | LockTop);
    Label16 = makeLabel(a, GroupBox4, "Label16", QStringLiteral("Save In"), {39, 419, 100, 20}, LockLeft | LockTop);
    savein = makeField(a, GroupBox4, "savein", QString(), {207, 416, 517, 24}, LockLeft | LockTop | LockRight);
    // Read-only stops typing, while setText() still works, so code can fill the field.
    savein->setReadOnly(true);
    onestepcheck = makeCheckBox(a, GroupBox4, "onestepcheck", QString(), true, {37, 451, 28, 20}, LockLeft | LockTop);
    // Switched off and hidden together with Label21, which carries its caption. It stays a child
    // of the group, so optioncontrols() still comes across it by name.
    onestepcheck->setEnabled(false);
    onestepcheck->hide();
    Label17 = makeLabel(a, GroupBox4, "Label17", QStringLiteral("File Format"), {40, 354, 100, 20}, LockLeft | LockTop);
    fileformat = makePopup(a, GroupBox4, "fileformat", fileformatRows(), 0, {207, 353, 100, 20}, LockLeft | LockTop);
    Label21 =
        makeLabel(a, GroupBox4, "Label21", QStringLiteral("One Step Load and Conversion to PDF in the Source Folder"),
                  {66, 450, 459, 20}, LockLeft | LockTop);
    Label21->hide();

    Listbox1 = new FileListView(page);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
    // The model goes in first, because the header has no columns to size or hide before that. The
    // window owns m_list; the view only refers to it.
    Listbox1->setModel(&m_list);
    // The rows' text; the header keeps the list's own fixed-width font.
    Listbox1->setFont(pixelFont(kDefaultFontSize, false));
    QFont headerFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    headerFont.setPixelSize(14);
    headerFont.setBold(true);
    QHeaderView *header = Listbox1->horizontalHeader();
    header->setFont(headerFont);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The loop takes one width for each model column, so this list needs at least kColumnCount
    // entries.
    const int widths[] = {300, 150, 250, 800};
    for (int column = 0; column < FileListModel::kColumnCount; ++column)
        Listbox1->setColumnWidth(column, widths[column]);
    // Hiding takes the column out of view only: its data stays in the model and the other columns
    // keep their numbers.
    Listbox1->setColumnHidden(FileListModel::FolderColumn, true);
    Listbox1->verticalHeader()->hide();
    Listbox1->setShowGrid(false);
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts on a double click, on a click in the row already selected, or on the
    // platform's edit key.
    Listbox1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setWordWrap(false);
    Listbox1->setTabKeyNavigation(false); // Tab leaves the list instead of walking its cells
    a.add(Listbox1, page, {20, 40, 713, 277}, LockAll);

    // The splitter's sides.
    WindowSplitter1->AddControl(Listbox1, true);
    WindowSplitter1->AddControl(GroupBox4, true);
    WindowSplitter1->AddControl(RoundRectangle1, false);
}

void mainwindow::createpage2()
{
    Anchors &a = *m_anchors;
    QWidget *page = page2;

    // The upper part is a grid of two column pairs. The left pair, with labels at x 36 and
    // controls at 243, is locked to the left edge; the right pair, at 533 and 738, to the right
    // edge. A wider window therefore opens the gap between them, while the title, subject and
    // author fields are locked to both edges and stretch.
    GroupBox3 = makeGroup(a, page, "GroupBox3", QStringLiteral("Preferences"), {14, 29, 1016, 448}, LockAll);
    QWidget *g3 = GroupBox3;
    resizeto = makePopup(a, g3, "resizeto", resizetoRows(), 0, {738, 207, 280, 24}, LockTop | LockRight);
    Label11 = makeLabel(a, g3, "Label11", QStringLiteral("Resize To (%)"), {533, 211, 121, 20}, LockTop | LockRight);
    Label12 = makeLabel(a, g3, "Label12", QStringLiteral("Resize By"), {36, 207, 100, 20}, LockLeft | LockTop);
    Label13 = makeLabel(a, g3, "Label13", QStringLiteral("Page Size"), {533, 175, 121, 20}, LockTop | LockRight);
    pagesize = makePopup(a, g3, "pagesize", pagesizeRows(), 0, {738, 171, 280, 24}, LockTop | LockRight);
    Label8 = makeLabel(a, g3, "Label8", QStringLiteral("Title"), {36, 139, 121, 20}, LockLeft | LockTop);
    resizeby = makePopup(a, g3, "resizeby", resizebyRows(), 0, {243, 207, 280, 24}, LockLeft | LockTop);
    Label10 =
        makeLabel(a, g3, "Label10", QStringLiteral("JPEG Picture Quality (%)"), {36, 175, 168, 20}, LockLeft | LockTop);
    Label7 = makeLabel(a, g3, "Label7", QStringLiteral("Subject"), {36, 103, 121, 20}, LockLeft | LockTop);
    Label6 = makeLabel(a, g3, "Label6", QStringLiteral("Author Name"), {36, 67, 121, 20}, LockLeft | LockTop);
    picturequality =
        makePopup(a, g3, "picturequality", picturequalityRows(), 0, {243, 171, 280, 24}, LockLeft | LockTop);
    pdftitle = makeField(a, g3, "pdftitle", QString(), {243, 138, 780, 24}, LockLeft | LockTop | LockRight);
    pdfsubject = makeField(a, g3, "pdfsubject", QString(), {243, 99, 780, 24}, LockLeft | LockTop | LockRight);
    pdfauthor = makeField(a, g3, "pdfauthor", QString(), {243, 63, 780, 24}, LockLeft | LockTop | LockRight);
    Label28 =
        makeLabel(a, g3, "Label28", QStringLiteral("PDF Compression Level"), {533, 247, 150, 20}, LockTop | LockRight);
    pdfcompressionlevel =
        makePopup(a, g3, "pdfcompressionlevel", pdfcompressionlevelRows(), 0, {738, 243, 280, 24}, LockTop | LockRight);
    DotsPerInch = makeField(a, g3, "DotsPerInch", QStringLiteral("150"), {243, 243, 112, 22}, LockLeft | LockTop);
    // Up to four digits are accepted, including none, so the text may be empty when it is read.
    // The validator acts on typing only: text from setText(), as in writeoptions(), is not held to
    // it. The field is its parent and deletes it.
    DotsPerInch->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), DotsPerInch));
    Label15 = makeLabel(a, g3, "Label15", QStringLiteral("Dots Per Inch"), {36, 247, 100, 20}, LockLeft | LockTop);

    GroupBox5 = makeGroup(a, g3, "GroupBox5", QStringLiteral("PDF Security"), {21, 312, 1002, 156}, LockAll);
    QWidget *g5 = GroupBox5;
    allowcopy =
        makeCheckBox(a, g5, "allowcopy", QStringLiteral("Allow Copy"), true, {243, 338, 260, 20}, LockLeft | LockTop);
    // Click focus keeps this box and allowprint out of the Tab chain, although both have numbers
    // in the tab table.
    allowcopy->setFocusPolicy(Qt::ClickFocus);
    allowprint = makeCheckBox(a, g5, "allowprint", QStringLiteral("Allow Printing"), true, {533, 338, 218, 20},
                              LockLeft | LockTop);
    allowprint->setFocusPolicy(Qt::ClickFocus);
    Label18 = makeLabel(a, g5, "Label18", QStringLiteral("Viewing Password"), {41, 371, 130, 20}, LockLeft | LockTop);
    pdfpassword = makeField(a, g5, "pdfpassword", QString(), {243, 370, 677, 22}, LockLeft | LockTop | LockRight);
    Label19 = makeLabel(a, g5, "Label19", QStringLiteral("Master Password"), {41, 405, 113, 20}, LockLeft | LockTop);
    pdffullpassword =
        makeField(a, g5, "pdffullpassword", QString(), {243, 404, 677, 22}, LockLeft | LockTop | LockRight);
    // Tab reaches hidepassword1 (11) before hidepassword (12), because the table decides and not
    // the order of creation.
    hidepassword =
        makeCheckBox(a, g5, "hidepassword", QStringLiteral("Hide"), true, {936, 371, 54, 20}, LockTop | LockRight);
    hidepassword1 =
        makeCheckBox(a, g5, "hidepassword1", QStringLiteral("Hide"), true, {936, 405, 54, 20}, LockTop | LockRight);
    Label26 =
        makeLabel(a, g5, "Label26", QStringLiteral("PDF Version Number"), {41, 437, 132, 20}, LockTop | LockRight);
    pdfversionnumber =
        makePopup(a, g5, "pdfversionnumber", pdfversionnumberRows(), 4, {246, 438, 280, 20}, LockTop | LockRight);
}

void mainwindow::createtoolbar()
{
    MainToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    MainToolBar->setObjectName(QStringLiteral("my_application_mainToolbar"));
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    MainToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    MainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    MainToolBar->setIconSize(QSize(20, 20));
    addToolBar(Qt::TopToolBarArea, MainToolBar);
    // Together with the prevented context menu, this leaves the toolbar's own menu entry unable to
    // hide it.
    MainToolBar->toggleViewAction()->setEnabled(false);

    auto flexibleSpace = [this] {
        auto *space = new QWidget(MainToolBar);
        // The three spacers share the spare width, which sets four groups of buttons apart and
        // pushes the settings pair to the far end.
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        MainToolBar->addWidget(space);
    };
    auto item = [this](const char *id, const QString &label, const char *picture) {
        // If the picture cannot be loaded, toolbarpicture() returns a null icon and the button
        // shows its label alone.
        QAction *action = MainToolBar->addAction(toolbarpicture(QLatin1String(picture)), label);
        action->setObjectName(QLatin1String(id));
        action->setToolTip(label);
    };
    item("loadfiles", QStringLiteral("Load Files"), "bloadfiles");
    item("loadfolders", QStringLiteral("Load Folders"), "bloadfolders");
    flexibleSpace();
    item("start", QStringLiteral("Start"), "bstart");
    item("stop", QStringLiteral("Stop"), "bstop");
    flexibleSpace();
    item("clearlist", QStringLiteral("Clear List"), "bblank");
    flexibleSpace();
    item("loadsettings", QStringLiteral("Load Settings"), "bloadsettings");
    item("savesettings", QStringLiteral("Save Settings"), "bsavesettings");
}

// ---------------------------------------------------------------------------------------
// Layout arithmetic

void mainwindow::Event_Resizing()
{
    // The steps go from left to right, each worked out from the one before: list and group, then
    // splitter, then frame. With the list at x 20 and 550 wide, the splitter goes to 574 and the
    // frame to 593. In a content widget 1050 wide, the frame then gets 1050 - 593 - 16 = 441.
    Anchors &a = *m_anchors;
    // Only the list is tested. The group below it is given the same width, so that their right
    // edges stay in line.
    if (Listbox1->width() < kMinimumListWidth) {
        QRect list = Listbox1->geometry();
        list.setWidth(kMinimumListWidth);
        a.setGeometry(Listbox1, list);
        QRect group = GroupBox4->geometry();
        group.setWidth(kMinimumListWidth);
        a.setGeometry(GroupBox4, group);
    }
    QRect splitter = WindowSplitter1->geometry();
    splitter.setWidth(kSplitterWidth);
    // x() + width() is the first pixel after the list; QRect::right() would be one less.
    splitter.moveLeft(Listbox1->x() + Listbox1->width() + kListToSplitterGap);
    WindowSplitter1->setGeometry(splitter);
    QRect frame = RoundRectangle1->geometry();
    const int frameLeft = splitter.left() + kSplitterToFrameOffset;
    // setLeft() keeps the right edge and so changes the width, which is why the width is set after
    // it.
    frame.setLeft(frameLeft);
    frame.setWidth(m_content->width() - frameLeft - kRightMargin);
    a.setGeometry(RoundRectangle1, frame);
}

} // namespace sorrelin
