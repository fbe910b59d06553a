#include "mainwindow/mainwindow.h"

#include "engine/optiontext.h"
#include "inputlist/examine.h"
#include "inputlist/pageranges.h"
#include "inputlist/statustext.h"
#include "mainwindow/anchors.h"
#include "mainwindow/bookmark.h"
#include "mainwindow/dialogs.h"
#include "mainwindow/filelistview.h"
#include "mainwindow/framedcontrols.h"
#include "mainwindow/progresswheel.h"
#include "mainwindow/toolbarpictures.h"
#include "mainwindow/windowsplitter.h"
#include "options/popuplists.h"
#include "options/settingsstore.h"
#include "platform/pause.h"
#include "platform/startfolder.h"
#include "preview/pagepreview.h"
#include "preview/previewpane.h"
#include "widgets/tabbar/tabbar.h"
#include "widgets/tabbar/tabbarrenderersafari.h"
#include "widgets/tabbar/tabbarstyle.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <QtDebug>

#include <algorithm>
#include <exception>
#include <functional>
#include <numeric>

namespace sorrelin {

namespace {

constexpr int kMinimumListWidth = 550;
constexpr int kSplitterWidth = 14;
constexpr int kListToSplitterGap = 4;
constexpr int kSplitterToFrameOffset = 19;
constexpr int kRightMargin = 16;
// The translucency asked of the window where a compositor can show it.
constexpr int kWindowTransparency = 2;

const QString kNothingToProcess = QStringLiteral("There is Nothing to Process");
const QString kSaveInMissing = QStringLiteral("Please Enter the Save In Folder Details before proceeding");
const QString kExitQuestion = QStringLiteral("Did You Want to Exit ?");
const QString kExitAfterRun = QStringLiteral("Exiting once the current file is finished ...");

QFont pixelFont(int pixelSize, bool bold, bool italic = false)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

constexpr int kDefaultFontSize = 13;

// Runs a handler body so that no exception leaves it: the user is told what failed.
template <typename Body>
void guarded(Dialogs *dialogs, const char *what, Body body)
{
    try {
        body();
    } catch (const std::exception &e) {
        qWarning("%s failed: %s", what, e.what());
        if (dialogs)
            dialogs->showMessage(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        qWarning("%s failed", what);
        if (dialogs)
            dialogs->showMessage(QStringLiteral("%1 failed.").arg(QLatin1String(what)));
    }
}

int clampInt(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, std::numeric_limits<int>::max()));
}

// Each control's place in the keyboard focus order among the controls of its parent; a
// number given twice keeps the creation order.
const QHash<QString, int> &tabindexes()
{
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
    return tabs;
}

// Chains the focus order: parent by parent, the controls by their tab index.
void chaintaborder(QWidget *root)
{
    const QHash<QString, int> &tabs = tabindexes();
    QList<QWidget *> order;
    std::function<void(QWidget *)> walk = [&](QWidget *container) {
        QList<QWidget *> controls;
        for (QObject *child : container->children())
            if (auto *control = qobject_cast<QWidget *>(child); control && tabs.contains(control->objectName()))
                controls << control;
        std::stable_sort(controls.begin(), controls.end(), [&](const QWidget *a, const QWidget *b) {
            return tabs.value(a->objectName()) < tabs.value(b->objectName());
        });
        for (QWidget *control : std::as_const(controls)) {
            if (control->focusPolicy() & Qt::TabFocus)
                order << control;
            walk(control);
        }
    };
    walk(root);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace

mainwindow::mainwindow(MainWindowServices services, QWidget *parent)
    : QMainWindow(parent), m_services(std::move(services))
{
    Q_ASSERT(m_services.dialogs && m_services.preferences && m_services.credentials);
    setWindowTitle(QString::fromLatin1(kProductName));
    CreateControls();
    bindpreview();
    createtoolbar();
    Event_Opening();
}

mainwindow::~mainwindow()
{
    // The run's threads write only the run state, which m_run owns; stop and wait for them
    // before the controls go.
    if (m_run.threadsalive()) {
        m_run.state().requeststop();
        m_run.waitforworkers();
    }
}

QString mainwindow::appname() const
{
    return m_services.justappname + QStringLiteral(" v") + QString::number(m_services.MajorVersion) + u'.' +
           QString::number(m_services.MinorVersion) + u'.' + QString::number(m_services.BugVersion) + u' ';
}

// ---------------------------------------------------------------------------------------
// Controls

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
    connect(m_anchors, &Anchors::rootLaidOut, this, [this] { Event_Resizing(); });

    Anchors &a = *m_anchors;
    QWidget *root = m_content;

    Rectangle1 = new QGroupBox(root);
    Rectangle1->setObjectName(QStringLiteral("Rectangle1"));
    a.add(Rectangle1, root, {0, 601, 1050, 29}, LockLeft | LockRight | LockBottom);

    Label1 = new QLabel(Rectangle1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(pixelFont(11, true, true));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Label1->setText(QStringLiteral("Copyright \u00a9 2012-") + QString::number(QDate::currentDate().year()) +
                    QStringLiteral(" Sorrelin Software"));
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);
    a.add(Label1, Rectangle1, {11, 608, 289, 20}, LockLeft | LockBottom);

    noofphotos = new QLabel(QStringLiteral("No of Documents : 0"), Rectangle1);
    noofphotos->setObjectName(QStringLiteral("noofphotos"));
    noofphotos->setFont(pixelFont(11, true));
    a.add(noofphotos, Rectangle1, {312, 608, 259, 20}, LockLeft | LockBottom);

    // The two bar frames overlap by 11; each bar is drawn thin in the middle of its frame.
    auto makeBar = [&](const char *name, int frameTop) {
        auto *bar = new ThinProgressBar(Rectangle1);
        bar->setObjectName(QLatin1String(name));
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
    statustext->setFocusPolicy(Qt::ClickFocus);
    a.add(statustext, GroupBox1, {16, 521, 1022, 72}, LockAll);
    connect(statustext, &QTextEdit::textChanged, this, [this] { m_statusInSync = false; });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded(m_services.dialogs, "The run display", [&] { Timer1_Action(); }); });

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
    page2->hide();

    createpage1();
    createpage2();
    tabbar_Opening();
    chaintaborder(m_content);

    // Ctrl+Tab and Ctrl+Shift+Tab step through the pages wherever the focus is.
    auto *nextPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this);
    connect(nextPage, &QShortcut::activated, this, [this] { steptab(1); });
    auto *previousPage = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this);
    connect(previousPage, &QShortcut::activated, this, [this] { steptab(-1); });
}

namespace {

QLabel *makeLabel(Anchors &a, QWidget *container, const char *name, const QString &text, const QRect &design,
                  unsigned locks)
{
    auto *label = new QLabel(text, container);
    label->setObjectName(QLatin1String(name));
    label->setFont(pixelFont(kDefaultFontSize, true));
    a.add(label, container, design, locks);
    // A caption wider in this system's font than in the design's runs on into the gap before
    // its control instead of being cut.
    const int wanted = label->sizeHint().width();
    if (wanted > design.width())
        label->resize(wanted, design.height());
    return label;
}

QLineEdit *makeField(Anchors &a, QWidget *container, const char *name, const QString &text, const QRect &design,
                     unsigned locks)
{
    auto *field = new QLineEdit(text, container);
    field->setObjectName(QLatin1String(name));
    field->setFont(pixelFont(kDefaultFontSize, false));
    a.add(field, container, design, locks);
    return field;
}

QComboBox *makePopup(Anchors &a, QWidget *container, const char *name, const QStringList &rows, int selected,
                     const QRect &design, unsigned locks)
{
    auto *popup = new QComboBox(container);
    popup->setObjectName(QLatin1String(name));
    popup->setFont(pixelFont(kDefaultFontSize, false));
    popup->addItems(rows);
    popup->setCurrentIndex(selected);
    popup->setMaxVisibleItems(20);
    a.add(popup, container, design, locks);
    return popup;
}

QCheckBox *makeCheckBox(Anchors &a, QWidget *container, const char *name, const QString &caption, bool bold,
                        const QRect &design, unsigned locks)
{
    auto *box = new QCheckBox(caption, container);
    box->setObjectName(QLatin1String(name));
    box->setFont(pixelFont(kDefaultFontSize, bold));
    a.add(box, container, design, locks);
    return box;
}

QGroupBox *makeGroup(Anchors &a, QWidget *container, const char *name, const QString &caption, const QRect &design,
                     unsigned locks)
{
    auto *group = new QGroupBox(caption, container);
    group->setObjectName(QLatin1String(name));
    group->setFont(pixelFont(kDefaultFontSize, true));
    a.add(group, container, design, locks);
    return group;
}

} // namespace

void mainwindow::createpage1()
{
    Anchors &a = *m_anchors;
    QWidget *page = page1;

    WindowSplitter1 = new WindowSplitter(a, page);
    WindowSplitter1->setObjectName(QStringLiteral("WindowSplitter1"));
    WindowSplitter1->MinBeforeArea = 580;
    WindowSplitter1->MinAfterArea = 296;
    a.add(WindowSplitter1, page, {737, 40, 14, 436}, LockLeft | LockTop | LockBottom);

    RoundRectangle1 = makeGroup(a, page, "RoundRectangle1", QString(), {756, 40, 286, 443},
                                LockTop | LockRight | LockBottom);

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
    connect(selectfolderbtn1, &QPushButton::clicked, this,
            [this] { guarded(m_services.dialogs, "Choose Folder", [&] { selectfolderbtn1_Pressed(); }); });

    Label14 = makeLabel(a, GroupBox4, "Label14", QStringLiteral("Combined Filename"), {39, 384, 131, 20},
                        LockLeft | LockTop);
    singlepdfname = makeField(a, GroupBox4, "singlepdfname", QStringLiteral("Combined.PDF"), {207, 383, 517, 24},
                              LockLeft | LockTop | LockRight);
    mergealltosinglepdf = makeCheckBox(a, GroupBox4, "mergealltosinglepdf", QStringLiteral("Merge All Files to Single PDF"),
                                       false, {331, 354, 300, 20}, LockLeft | LockTop);
    Label16 = makeLabel(a, GroupBox4, "Label16", QStringLiteral("Save In"), {39, 419, 100, 20}, LockLeft | LockTop);
    savein = makeField(a, GroupBox4, "savein", QString(), {207, 416, 517, 24}, LockLeft | LockTop | LockRight);
    savein->setReadOnly(true);
    onestepcheck = makeCheckBox(a, GroupBox4, "onestepcheck", QString(), true, {37, 451, 28, 20}, LockLeft | LockTop);
    onestepcheck->setEnabled(false);
    onestepcheck->hide();
    Label17 = makeLabel(a, GroupBox4, "Label17", QStringLiteral("File Format"), {40, 354, 100, 20}, LockLeft | LockTop);
    fileformat = makePopup(a, GroupBox4, "fileformat", fileformatRows(), 0, {207, 353, 100, 20}, LockLeft | LockTop);
    Label21 = makeLabel(a, GroupBox4, "Label21", QStringLiteral("One Step Load and Conversion to PDF in the Source Folder"),
                        {66, 450, 459, 20}, LockLeft | LockTop);
    Label21->hide();

    Listbox1 = new FileListView(page);
    Listbox1->setObjectName(QStringLiteral("Listbox1"));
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
    const int widths[] = {300, 150, 250, 800};
    for (int column = 0; column < FileListModel::kColumnCount; ++column)
        Listbox1->setColumnWidth(column, widths[column]);
    Listbox1->setColumnHidden(FileListModel::FolderColumn, true);
    Listbox1->verticalHeader()->hide();
    Listbox1->setShowGrid(false);
    Listbox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Listbox1->setSelectionBehavior(QAbstractItemView::SelectRows);
    Listbox1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
    Listbox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Listbox1->setWordWrap(false);
    Listbox1->setTabKeyNavigation(false); // Tab leaves the list instead of walking its cells
    a.add(Listbox1, page, {20, 40, 713, 277}, LockAll);

    connect(Listbox1, &FileListView::filesDropped, this,
            [this](const QList<QUrl> &urls) { guarded(m_services.dialogs, "Adding the dropped files", [&] { Listbox1_DropObject(urls); }); });
    connect(Listbox1, &FileListView::contextMenuWanted, this, [this](const QPoint &at) {
        std::unique_ptr<QMenu> menu(Listbox1_ConstructContextualMenu());
        if (QAction *chosen = menu->exec(at)) {
            const QString text = chosen->text();
            guarded(m_services.dialogs, "Remove", [&] { Listbox1_ContextualMenuItemSelected(text); });
        }
    });
    connect(Listbox1, &FileListView::cellEdited, this,
            [this](const QModelIndex &at) { Listbox1_CellFocusLost(at.row(), at.column()); });
    connect(Listbox1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { guarded(m_services.dialogs, "Showing the row", [&] { Listbox1_SelectionChanged(); }); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (column < 0 || column >= FileListModel::kColumnCount)
            return;
        Qt::SortOrder order = m_sortOrders[size_t(column)];
        if (column == m_sortColumn)
            order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        Listbox1_SortByColumn(column, order);
    });

    // The splitter's sides.
    WindowSplitter1->AddControl(Listbox1, true);
    WindowSplitter1->AddControl(GroupBox4, true);
    WindowSplitter1->AddControl(RoundRectangle1, false);
}

void mainwindow::createpage2()
{
    Anchors &a = *m_anchors;
    QWidget *page = page2;

    GroupBox3 = makeGroup(a, page, "GroupBox3", QStringLiteral("Preferences"), {14, 29, 1016, 448}, LockAll);
    QWidget *g3 = GroupBox3;
    resizeto = makePopup(a, g3, "resizeto", resizetoRows(), 0, {738, 207, 280, 24}, LockTop | LockRight);
    Label11 = makeLabel(a, g3, "Label11", QStringLiteral("Resize To (%)"), {533, 211, 121, 20}, LockTop | LockRight);
    Label12 = makeLabel(a, g3, "Label12", QStringLiteral("Resize By"), {36, 207, 100, 20}, LockLeft | LockTop);
    Label13 = makeLabel(a, g3, "Label13", QStringLiteral("Page Size"), {533, 175, 121, 20}, LockTop | LockRight);
    pagesize = makePopup(a, g3, "pagesize", pagesizeRows(), 0, {738, 171, 280, 24}, LockTop | LockRight);
    Label8 = makeLabel(a, g3, "Label8", QStringLiteral("Title"), {36, 139, 121, 20}, LockLeft | LockTop);
    resizeby = makePopup(a, g3, "resizeby", resizebyRows(), 0, {243, 207, 280, 24}, LockLeft | LockTop);
    Label10 = makeLabel(a, g3, "Label10", QStringLiteral("JPEG Picture Quality (%)"), {36, 175, 168, 20},
                        LockLeft | LockTop);
    Label7 = makeLabel(a, g3, "Label7", QStringLiteral("Subject"), {36, 103, 121, 20}, LockLeft | LockTop);
    Label6 = makeLabel(a, g3, "Label6", QStringLiteral("Author Name"), {36, 67, 121, 20}, LockLeft | LockTop);
    picturequality = makePopup(a, g3, "picturequality", picturequalityRows(), 0, {243, 171, 280, 24},
                               LockLeft | LockTop);
    pdftitle = makeField(a, g3, "pdftitle", QString(), {243, 138, 780, 24}, LockLeft | LockTop | LockRight);
    pdfsubject = makeField(a, g3, "pdfsubject", QString(), {243, 99, 780, 24}, LockLeft | LockTop | LockRight);
    pdfauthor = makeField(a, g3, "pdfauthor", QString(), {243, 63, 780, 24}, LockLeft | LockTop | LockRight);
    Label28 = makeLabel(a, g3, "Label28", QStringLiteral("PDF Compression Level"), {533, 247, 150, 20},
                        LockTop | LockRight);
    pdfcompressionlevel = makePopup(a, g3, "pdfcompressionlevel", pdfcompressionlevelRows(), 0, {738, 243, 280, 24},
                                    LockTop | LockRight);
    DotsPerInch = makeField(a, g3, "DotsPerInch", QStringLiteral("150"), {243, 243, 112, 22}, LockLeft | LockTop);
    DotsPerInch->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), DotsPerInch));
    Label15 = makeLabel(a, g3, "Label15", QStringLiteral("Dots Per Inch"), {36, 247, 100, 20}, LockLeft | LockTop);

    GroupBox5 = makeGroup(a, g3, "GroupBox5", QStringLiteral("PDF Security"), {21, 312, 1002, 156}, LockAll);
    QWidget *g5 = GroupBox5;
    allowcopy = makeCheckBox(a, g5, "allowcopy", QStringLiteral("Allow Copy"), true, {243, 338, 260, 20},
                             LockLeft | LockTop);
    allowcopy->setFocusPolicy(Qt::ClickFocus);
    allowprint = makeCheckBox(a, g5, "allowprint", QStringLiteral("Allow Printing"), true, {533, 338, 218, 20},
                              LockLeft | LockTop);
    allowprint->setFocusPolicy(Qt::ClickFocus);
    Label18 = makeLabel(a, g5, "Label18", QStringLiteral("Viewing Password"), {41, 371, 130, 20}, LockLeft | LockTop);
    pdfpassword = makeField(a, g5, "pdfpassword", QString(), {243, 370, 677, 22}, LockLeft | LockTop | LockRight);
    Label19 = makeLabel(a, g5, "Label19", QStringLiteral("Master Password"), {41, 405, 113, 20}, LockLeft | LockTop);
    pdffullpassword = makeField(a, g5, "pdffullpassword", QString(), {243, 404, 677, 22},
                                LockLeft | LockTop | LockRight);
    hidepassword = makeCheckBox(a, g5, "hidepassword", QStringLiteral("Hide"), true, {936, 371, 54, 20},
                                LockTop | LockRight);
    hidepassword1 = makeCheckBox(a, g5, "hidepassword1", QStringLiteral("Hide"), true, {936, 405, 54, 20},
                                 LockTop | LockRight);
    Label26 = makeLabel(a, g5, "Label26", QStringLiteral("PDF Version Number"), {41, 437, 132, 20},
                        LockTop | LockRight);
    pdfversionnumber = makePopup(a, g5, "pdfversionnumber", pdfversionnumberRows(), 4, {246, 438, 280, 20},
                                 LockTop | LockRight);

    // The password fields are masked exactly while their "Hide" box is ticked.
    connect(hidepassword, &QCheckBox::toggled, this,
            [this](bool on) { pdfpassword->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); });
    connect(hidepassword1, &QCheckBox::toggled, this,
            [this](bool on) { pdffullpassword->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); });
}

void mainwindow::tabbar_Opening()
{
    tabbar->RemoveAll();
    tabbar->SetRenderer(std::make_shared<TabBarRendererSafari>(tabbar));
    tabbar->SetStyle(TabBarStyle::Safari());
    // Each tab's tag names its page, so a tab dragged to another place still shows its page.
    tabbar->AppendTab(QStringLiteral("File Listing"), QPixmap(), QVariant(0), false, true);
    tabbar->AppendTab(QStringLiteral("Preferences"), QPixmap(), QVariant(1), false, true);
    tabbar->Events.DidSelectTab = [this](const TabBarItemPtr &tab, qint64 index) {
        bool ok = false;
        const int page = tab ? tab->Tag.toInt(&ok) : -1;
        tabbar_DidSelectTab(ok ? page : index);
    };
}

void mainwindow::steptab(int step)
{
    const qint64 count = tabbar->TabCount();
    if (count == 0)
        return;
    const qint64 at = std::max<qint64>(tabbar->SelectedTabIndex(), 0);
    tabbar->SelectTabAtIndex(((at + step) % count + count) % count);
}

void mainwindow::tabbar_DidSelectTab(qint64 index)
{
    if (index != 0 && index != 1)
        return;
    m_selectedPanel = int(index);
    page1->setVisible(index == 0);
    page2->setVisible(index == 1);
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
    MainToolBar->toggleViewAction()->setEnabled(false);

    auto flexibleSpace = [this] {
        auto *space = new QWidget(MainToolBar);
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        MainToolBar->addWidget(space);
    };
    auto item = [this](const char *id, const QString &label, const char *picture, void (mainwindow::*command)()) {
        QAction *action = MainToolBar->addAction(toolbarpicture(QLatin1String(picture)), label);
        action->setObjectName(QLatin1String(id));
        action->setToolTip(label);
        connect(action, &QAction::triggered, this, [this, label, command] {
            guarded(m_services.dialogs, label.toUtf8().constData(), [&] { (this->*command)(); });
        });
    };
    item("loadfiles", QStringLiteral("Load Files"), "bloadfiles", &mainwindow::NSToolbarLoadFiles_Action);
    item("loadfolders", QStringLiteral("Load Folders"), "bloadfolders", &mainwindow::NSToolbarLoadFolders_Action);
    flexibleSpace();
    item("start", QStringLiteral("Start"), "bstart", &mainwindow::NSToolbarStart_Action);
    item("stop", QStringLiteral("Stop"), "bstop", &mainwindow::NSToolbarStop_Action);
    flexibleSpace();
    item("clearlist", QStringLiteral("Clear List"), "bblank", &mainwindow::NSToolbarClearList_Action);
    flexibleSpace();
    item("loadsettings", QStringLiteral("Load Settings"), "bloadsettings",
         &mainwindow::NSToolbarLoadSettings_Action);
    item("savesettings", QStringLiteral("Save Settings"), "bsavesettings",
         &mainwindow::NSToolbarSaveSettings_Action);
}

QAction *mainwindow::toolbaritem(const QString &id) const
{
    for (QAction *action : MainToolBar->actions())
        if (action->objectName().compare(id, Qt::CaseInsensitive) == 0)
            return action;
    return nullptr;
}

void mainwindow::toggletoolbar(const QString &id, bool enabled)
{
    for (QAction *action : MainToolBar->actions())
        if (!action->objectName().isEmpty() && action->objectName().compare(id, Qt::CaseInsensitive) == 0)
            action->setEnabled(enabled);
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void mainwindow::Event_Opening()
{
    // A translucent background needs a compositor; Wayland always has one. Elsewhere the
    // window keeps its opaque system background.
    if (QGuiApplication::platformName() == u"wayland") {
        setAttribute(Qt::WA_TranslucentBackground);
        QPalette p = palette();
        QColor window = p.color(QPalette::Window);
        window.setAlpha(255 - kWindowTransparency * 8);
        p.setColor(QPalette::Window, window);
        for (QWidget *layer : {static_cast<QWidget *>(m_content), static_cast<QWidget *>(MainToolBar)}) {
            layer->setPalette(p);
            layer->setAutoFillBackground(true);
        }
    }
    didclick = false;
    Timer1->stop();
    setWindowTitle(appname());
    statustext->clear();
    m_shownStatus.clear();
    toggletoolbar(QStringLiteral("start"), true);
}

void mainwindow::Event_Activated()
{
    toggletoolbar(QStringLiteral("start"), true);
}

void mainwindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Event_Activated();
    QMainWindow::changeEvent(event);
}

bool mainwindow::Event_CancelClosing()
{
    // Already answered: the window closes once the workers are done.
    if (m_exitafterrun)
        return m_run.threadsalive();
    Savesettings();
    if (!m_services.dialogs->askYesNo(kExitQuestion))
        return true;
    // A run still going is asked to stop; the window stays up and painting while its workers
    // finish their file, and the run timer closes it once they have, so no thread outlives it.
    if (m_run.threadsalive()) {
        m_exitafterrun = true;
        m_run.state().requeststop();
        showdisplay();
        Timer1->start();
        return true;
    }
    return false;
}

void mainwindow::closeEvent(QCloseEvent *event)
{
    bool keepOpen = true;
    guarded(m_services.dialogs, "Closing", [&] { keepOpen = Event_CancelClosing(); });
    if (keepOpen) {
        event->ignore();
        return;
    }
    Timer1->stop();
    event->accept();
}

bool mainwindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1 && event->type() == QEvent::MouseButtonPress) {
        const QUrl page(m_services.makerpage);
        if (page.isValid() && (page.scheme() == u"https" || page.scheme() == u"http"))
            QDesktopServices::openUrl(page);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Layout arithmetic

void mainwindow::Event_Resizing()
{
    Anchors &a = *m_anchors;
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
    splitter.moveLeft(Listbox1->x() + Listbox1->width() + kListToSplitterGap);
    WindowSplitter1->setGeometry(splitter);
    QRect frame = RoundRectangle1->geometry();
    const int frameLeft = splitter.left() + kSplitterToFrameOffset;
    frame.setLeft(frameLeft);
    frame.setWidth(m_content->width() - frameLeft - kRightMargin);
    a.setGeometry(RoundRectangle1, frame);
}

// ---------------------------------------------------------------------------------------
// Options

OptionSet mainwindow::currentoptions() const
{
    OptionSet o;
    o.fileformat = fileformat->currentIndex();
    o.mergealltosinglepdf = mergealltosinglepdf->isChecked();
    o.singlepdfname = singlepdfname->text();
    o.savein = savein->text();
    o.onestepcheck = onestepcheck->isChecked();
    o.pdfauthor = pdfauthor->text();
    o.pdfsubject = pdfsubject->text();
    o.pdftitle = pdftitle->text();
    o.picturequality = picturequality->currentIndex();
    o.pagesize = pagesize->currentIndex();
    o.resizeby = resizeby->currentIndex();
    o.resizeto = resizeto->currentIndex();
    o.dotsperinch = DotsPerInch->text();
    o.pdfcompressionlevel = pdfcompressionlevel->currentIndex();
    o.allowcopy = allowcopy->isChecked();
    o.allowprint = allowprint->isChecked();
    o.pdfpassword = pdfpassword->text();
    o.pdffullpassword = pdffullpassword->text();
    o.hidepassword = hidepassword->isChecked();
    o.hidepassword1 = hidepassword1->isChecked();
    o.pdfversionnumber = pdfversionnumber->currentIndex();
    return o;
}

void mainwindow::applyoptions(const OptionSet &o)
{
    fileformat->setCurrentIndex(o.fileformat);
    mergealltosinglepdf->setChecked(o.mergealltosinglepdf);
    singlepdfname->setText(o.singlepdfname);
    savein->setText(o.savein);
    onestepcheck->setChecked(o.onestepcheck);
    pdfauthor->setText(o.pdfauthor);
    pdfsubject->setText(o.pdfsubject);
    pdftitle->setText(o.pdftitle);
    picturequality->setCurrentIndex(o.picturequality);
    pagesize->setCurrentIndex(o.pagesize);
    resizeby->setCurrentIndex(o.resizeby);
    resizeto->setCurrentIndex(o.resizeto);
    DotsPerInch->setText(o.dotsperinch);
    pdfcompressionlevel->setCurrentIndex(o.pdfcompressionlevel);
    allowcopy->setChecked(o.allowcopy);
    allowprint->setChecked(o.allowprint);
    pdfpassword->setText(o.pdfpassword);
    pdffullpassword->setText(o.pdffullpassword);
    hidepassword->setChecked(o.hidepassword);
    hidepassword1->setChecked(o.hidepassword1);
    pdfversionnumber->setCurrentIndex(o.pdfversionnumber);
}

void mainwindow::Savesettings()
{
    sorrelin::Savesettings(currentoptions(), *m_services.preferences, *m_services.credentials);
}

void mainwindow::loadsettings()
{
    OptionSet o = currentoptions();
    sorrelin::loadsettings(o, *m_services.preferences, *m_services.credentials);
    applyoptions(o);
}

void mainwindow::loadfromxml()
{
    OptionSet o = currentoptions();
    sorrelin::loadfromxml(o, *m_services.dialogs, *this, [this](const OptionSet &loaded) { applyoptions(loaded); });
}

void mainwindow::savetoxml()
{
    sorrelin::savetoxml(currentoptions(), *m_services.dialogs);
}

void mainwindow::setBusyVisible(bool visible)
{
    ProgressWheel1->setVisible(visible);
    // The work that follows holds the event loop, so the wheel is painted at once.
    if (visible)
        ProgressWheel1->repaint();
}

// ---------------------------------------------------------------------------------------
// Status and counts

void mainwindow::setnoofphotos()
{
    noofphotos->setText(QStringLiteral("No of Documents : ") + QString::number(m_list.count()));
}

void mainwindow::showcount()
{
    setnoofphotos();
    noofphotos->repaint();
}

void mainwindow::prependstatus(const QString &line)
{
    QString text = statustext->toPlainText();
    prependline(text, line);
    statustext->setPlainText(text);
}

void mainwindow::addedline(int added)
{
    prependstatus(QString::number(added) +
                  (added < 2 ? QStringLiteral(" Image added to the list") : QStringLiteral(" Images added to the list")));
}

// ---------------------------------------------------------------------------------------
// Loaders

void mainwindow::loadfiles()
{
    didclick = false;
    thename.clear();
    resetviewpageno();

    const FilesRequest request{
        QStringLiteral("Add Your TIFF, PDF, PNG and JPG to List"),
        QStringLiteral("Add Your TIFF, PDF, PNG and JPG to List"),
        dialogstartfolder(theopenfolder),
        {QStringLiteral("pdf"), QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("png"),
         QStringLiteral("jpeg"), QStringLiteral("jpg"), QStringLiteral("jpe"), QStringLiteral("jfif")},
    };
    const std::optional<QStringList> chosen = m_services.dialogs->chooseFiles(request);
    const BusyScope busy(*this);
    pauseseconds(0.1);
    if (!chosen)
        return;

    const int r0 = m_list.count();
    int n = 0;
    for (const QString &path : *chosen) {
        ++n;
        const QFileInfo info(path);
        const QString name = info.fileName();
        const QString folder = info.absolutePath();
        if (inputkind(name) == InputKind::Refused) {
            setnoofphotos();
            continue;
        }
        theopenfolder = folder;
        Examination::Outcome outcome = Examination::Skipped;
        try {
            QString status = statustext->toPlainText();
            outcome = examinecandidate(name, folder, Adder::AddFiles, m_list, status);
            if (hasstatusline(outcome))
                statustext->setPlainText(status);
            if (outcome == Examination::Added && n % 30 == 0) {
                showcount();
                pauseseconds(0.08);
            }
        } catch (...) {
            continue; // an unreadable candidate is skipped without a message
        }
        if (outcome == Examination::Added)
            setnoofphotos();
    }
    addedline(m_list.count() - r0);
}

void mainwindow::loadfolders()
{
    didclick = false;
    thename.clear();
    resetviewpageno();

    const FolderRequest request{
        QStringLiteral("Select the Folder which you want to import the TIFF & PDF Documents and JPG & PNG Images from ..."),
        dialogstartfolder(theopenfolder),
    };
    const std::optional<QString> chosen = m_services.dialogs->chooseFolder(request);
    const BusyScope busy(*this);
    pauseseconds(0.1);
    if (!chosen)
        return;
    theopenfolder = *chosen;

    const int r0 = m_list.count();
    const QFileInfoList items = QDir(*chosen).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    int n = 0;
    for (const QFileInfo &item : items) {
        ++n;
        // A link stands for what it points to, with that item's own name and folder.
        const QFileInfo target = item.isSymLink() ? QFileInfo(item.canonicalFilePath()) : item;
        if (n % 20 == 0) {
            // Painted now: the loop does not return to the event loop before it ends.
            Listbox1->viewport()->repaint();
            pauseseconds(0.1);
        }
        if (!target.exists() || target.isDir()) {
            setnoofphotos();
            continue;
        }
        const QString name = target.fileName();
        if (inputkind(name) == InputKind::Refused) {
            setnoofphotos();
            continue;
        }
        Examination::Outcome outcome = Examination::Skipped;
        try {
            QString status = statustext->toPlainText();
            outcome = examinecandidate(name, target.absolutePath(), Adder::AddFolder, m_list, status);
            if (hasstatusline(outcome))
                statustext->setPlainText(status);
            if (outcome == Examination::Added && n % 30 == 0) {
                showcount();
                pauseseconds(0.08);
            }
        } catch (...) {
            continue;
        }
        if (outcome == Examination::Added)
            setnoofphotos();
    }
    // The listing above leaves out names that are not UTF-8: each gets its line instead.
    try {
        QString status = statustext->toPlainText();
        for (const QString &name : notutf8names(*chosen))
            if (inputkind(name) != InputKind::Refused)
                examinecandidate(name, *chosen, Adder::AddFolder, m_list, status);
        if (status != statustext->toPlainText())
            statustext->setPlainText(status);
    } catch (...) {
    }
    addedline(m_list.count() - r0);
}

void mainwindow::Listbox1_DropObject(const QList<QUrl> &urls)
{
    const int r0 = m_list.count();
    int n = 0;
    for (const QUrl &url : urls) {
        ++n;
        if (!url.isLocalFile())
            break; // an item that carries no file ends the walk
        const QFileInfo info(url.toLocalFile());
        const QString name = info.fileName();
        if (inputkind(name) == InputKind::Refused || info.isDir())
            continue;
        Examination::Outcome outcome = Examination::Skipped;
        try {
            QString status = statustext->toPlainText();
            outcome = examinecandidate(name, info.absolutePath(), Adder::Drop, m_list, status);
            if (hasstatusline(outcome))
                statustext->setPlainText(status);
        } catch (...) {
            continue;
        }
        if (outcome == Examination::Added && n % 30 == 0 && n > 23) {
            showcount();
            pauseseconds(0.08);
        }
    }
    addedline(m_list.count() - r0);
    setnoofphotos();
}

// ---------------------------------------------------------------------------------------
// The list

QMenu *mainwindow::Listbox1_ConstructContextualMenu()
{
    auto *menu = new QMenu(this);
    QAction *remove = menu->addAction(QStringLiteral("Remove"));
    remove->setEnabled(Listbox1->selectionModel()->hasSelection());
    return menu;
}

void mainwindow::Listbox1_ContextualMenuItemSelected(const QString &itemText)
{
    if (itemText.compare(QStringLiteral("Remove"), Qt::CaseInsensitive) != 0)
        return;
    const QModelIndexList selected = Listbox1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    removerow(selected.constFirst().row());
}

void mainwindow::removerow(qint64 row)
{
    {
        // The view may move the selection to a neighbour as the row goes; the user chose
        // none, so none is shown.
        const QScopedValueRollback<bool> removing(m_removing, true);
        m_list.removeAt(int(row));
        Listbox1->clearSelection();
    }
    rowremoved(row);
    setnoofphotos();
}

void mainwindow::resetviewpageno()
{
    viewpageno->clear();
    viewpageno->addItem(QStringLiteral("1"));
    // The popup adopts its first entry; no page has been chosen.
    viewpageno->setCurrentIndex(-1);
}

void mainwindow::rowremoved(qint64 row)
{
    const bool shownGone = theid == row || nowrow == row;
    if (nowrow == row)
        nowrow = -1;
    else if (nowrow > row)
        --nowrow;
    if (theid == row)
        theid = -1;
    else if (theid > row)
        --theid;
    if (shownGone) {
        didclick = false;
        thename.clear();
        previewpic->clear();
        resetviewpageno();
        if (previewreset)
            previewreset();
    }
}

void mainwindow::Listbox1_CellFocusLost(int row, int column)
{
    if (column == FileListModel::RangeColumn)
        checkrange(m_list, row);
}

void mainwindow::Listbox1_SelectionChanged()
{
    if (m_removing)
        return;
    const QModelIndexList selected = Listbox1->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const int row = selected.constFirst().row();
    nowrow = row;
    goshow(row, 0);
}

void mainwindow::goshow(qint64 row, int)
{
    if (row < 0 || row >= m_list.count())
        return;
    theid = row;
    if (previewhook)
        previewhook(row);
}

void mainwindow::Listbox1_SortByColumn(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= FileListModel::kColumnCount)
        return;
    m_sortColumn = column;
    m_sortOrders[size_t(column)] = order;
    Listbox1->horizontalHeader()->setSortIndicatorShown(true);
    Listbox1->horizontalHeader()->setSortIndicator(column, order);

    const QVector<ListRow> rows = m_list.rows();
    std::vector<int> order_(size_t(rows.size()));
    std::iota(order_.begin(), order_.end(), 0);
    // A strict order: the file-name column by the number its names start with, the others
    // by their text; ties keep their list order.
    auto less = [&](int a, int b) {
        if (column == FileListModel::NameColumn) {
            const double va = leadingnumber(rows[a].name);
            const double vb = leadingnumber(rows[b].name);
            return order == Qt::AscendingOrder ? va < vb : va > vb;
        }
        const int c = rows[a].cell(column).compare(rows[b].cell(column));
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    };
    std::stable_sort(order_.begin(), order_.end(), less);

    std::vector<qint64> newIndex(size_t(rows.size()));
    for (size_t i = 0; i < order_.size(); ++i)
        newIndex[size_t(order_[i])] = qint64(i);
    const bool hadSelection = Listbox1->selectionModel()->hasSelection();
    const int selectedRow = hadSelection ? Listbox1->selectionModel()->selectedRows().constFirst().row() : -1;

    {
        const QSignalBlocker block(Listbox1->selectionModel());
        m_list.clear();
        for (int i : order_) {
            const ListRow &r = rows[i];
            const int at = m_list.appendRow(r.name, r.pageCount, r.range, r.folder);
            m_list.setTag(at, r.tag);
        }
        if (selectedRow >= 0)
            Listbox1->selectRow(int(newIndex[size_t(selectedRow)]));
    }
    Listbox1->viewport()->update(); // the blocked selection signals did not repaint it
    if (nowrow >= 0 && nowrow < qint64(newIndex.size()))
        nowrow = newIndex[size_t(nowrow)];
    if (theid >= 0 && theid < qint64(newIndex.size()))
        theid = newIndex[size_t(theid)];
}

// ---------------------------------------------------------------------------------------
// Save In

void mainwindow::selectfolderbtn1_Pressed()
{
    const FolderRequest request{QString(), dialogstartfolder(thesavefolder)};
    const std::optional<QString> chosen = m_services.dialogs->chooseFolder(request);
    if (!chosen)
        return;
    const QFileInfo info(*chosen);
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    thesavefolder = path;
    savein->setText(path.endsWith(u'/') ? path : path + u'/');

    const QString bundleId = m_services.getbundleid ? m_services.getbundleid() : QStringLiteral("Not Found");
    QString error;
    if (!writebookmark(bookmarkfolder(bundleId), path, &error))
        m_services.dialogs->showMessage(QStringLiteral("The Save In folder could not be remembered: ") + error);
}

// ---------------------------------------------------------------------------------------
// Toolbar commands and the run

void mainwindow::NSToolbarLoadFiles_Action()
{
    loadfiles();
    setnoofphotos();
}

void mainwindow::NSToolbarLoadFolders_Action()
{
    loadfolders();
    setnoofphotos();
}

void mainwindow::NSToolbarStart_Action()
{
    if (m_run.state().isrunning() || m_exitafterrun)
        return;
    Savesettings();
    if (m_list.count() <= 0) {
        m_services.dialogs->showMessage(kNothingToProcess);
        return;
    }
    if (savein->text().trimmed().isEmpty()) {
        m_services.dialogs->showMessage(kSaveInMissing);
        // Drawn as a keyboard focus, so the user sees where it went.
        setAttribute(Qt::WA_KeyboardFocusChange);
        selectfolderbtn1->setFocus(Qt::OtherFocusReason);
        return;
    }
    processall();
}

void mainwindow::processall()
{
    if (!m_services.starter)
        return;
    OptionSet options = currentoptions();
    const StartResult result = m_services.starter(m_run, options, m_list, [this] { Savesettings(); });
    if (result != StartResult::Started)
        return;
    // The starter's rules on the texts (a blank for empty metadata, ".pdf" on the merged
    // name) show in the fields.
    pdfauthor->setText(options.pdfauthor);
    pdfsubject->setText(options.pdfsubject);
    pdftitle->setText(options.pdftitle);
    singlepdfname->setText(options.singlepdfname);
    showdisplay();
    if (m_run.display().timerEnabled)
        Timer1->start();
}

void mainwindow::NSToolbarStop_Action()
{
    m_run.state().requeststop();
}

void mainwindow::NSToolbarClearList_Action()
{
    m_list.clear();
    ProgressBar1->setValue(0);
    nowrow = -1;
    ProgressBar2->setValue(0);
    statustext->clear();
    didclick = false;
    thename.clear();
    resetviewpageno();
    previewpic->clear();
    if (previewreset)
        previewreset();
    setnoofphotos();
}

void mainwindow::NSToolbarLoadSettings_Action()
{
    if (m_run.state().isrunning())
        return;
    loadfromxml();
}

void mainwindow::NSToolbarSaveSettings_Action()
{
    if (m_run.state().isrunning())
        return;
    savetoxml();
}

void mainwindow::Timer1_Action()
{
    if (m_run.display().timerEnabled)
        m_run.tick();
    showdisplay();
    if (m_exitafterrun) {
        if (!m_run.threadsalive()) {
            Timer1->stop();
            close();
        }
        return;
    }
    if (!m_run.display().timerEnabled)
        Timer1->stop();
}

void mainwindow::showdisplay()
{
    const RunDisplay &d = m_run.display();
    QString text = d.statustext;
    if (m_exitafterrun)
        prependline(text, kExitAfterRun);
    // The text is set only when it changed (here or by another writer), so the reader's
    // scroll position survives the ticks.
    if (!m_statusInSync || text != m_shownStatus) {
        m_shownStatus = text;
        statustext->setPlainText(text);
        m_statusInSync = true;
    }
    ProgressBar1->setMaximum(clampInt(d.bar1Maximum));
    ProgressBar1->setValue(clampInt(d.bar1Value));
    ProgressBar2->setMaximum(clampInt(d.bar2Maximum));
    ProgressBar2->setValue(clampInt(d.bar2Value));
    ProgressWheel1->setVisible(d.wheelVisible);
}

} // namespace sorrelin
