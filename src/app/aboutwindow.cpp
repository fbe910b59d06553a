/*
 * Builds a small fixed-size window whose constructor does all the work: controls, then texts and
 * translucency, then position and showing. CreateControls must run before Event_Opening, which
 * writes into Label1. Mouse presses take two paths: the event filter picks up those on the address
 * label, while mousePressEvent gets those on the background and hides the window.
 */
#include "app/aboutwindow.h"

#include "app/bundlehelper.h"
#include "mainwindow/translucency.h"
#include "version.h"

#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace sorrelin {

namespace {

// The translucency asked of the window where a compositor can show it.
constexpr int kAboutTransparency = 12;
constexpr int kPictureSide = 200;

// A pixelSize of 0 keeps the application font's own size, as Label1 asks; the other labels pass
// 11.
QFont labelfont(int pixelSize, bool italic)
{
    QFont font = QGuiApplication::font();
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setBold(true);
    font.setItalic(italic);
    return font;
}

QLabel *makelabel(QWidget *window, const char *name, const QRect &design, int pixelSize, bool italic)
{
    auto *label = new QLabel(window);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(design);
    label->setFont(labelfont(pixelSize, italic));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    // Setting the role without a colour group covers active, inactive and disabled, so the text
    // stays black under a dark desktop theme.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    // A press on a control is the control's, never the window background's.
    label->setAttribute(Qt::WA_NoMousePropagation);
    return label;
}

} // namespace

QPixmap sorrelinpicture()
{
    // A function static is built on the first call; a global QPixmap would be built before the
    // QGuiApplication it needs.
    static QPixmap picture;
    if (picture.isNull())
        picture.load(QDir(bundlefolder()).filePath(QStringLiteral("sorrelin icon.png")));
    return picture;
}

aboutwindow::aboutwindow(AboutServices services, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("aboutwindow"));
    // Closing deletes the window, but the hide() of a background press does not, so a hidden
    // window can be shown again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About ") + QString::fromLatin1(kProductName));
    setFixedSize(kWidth, kHeight);
    CreateControls();
    Event_Opening();

    // Centred on the screen of the window it belongs to.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // On an available area of 1920 x 1040 at (0, 0) the centre is (959, 519), which puts the
        // 276 x 271 window at (822, 384).
        QRect frame(QPoint(0, 0), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

void aboutwindow::CreateControls()
{
    // The version label runs far past the bottom edge; the labels below lie above it.
    Label1 = makelabel(this, "Label1", {0, 203, 276, 2428}, 0, true);
    Label1->setWordWrap(true);
    // Later siblings stack on top, so Label2 and Label5 must be made after Label1; otherwise
    // Label1 would cover Label5 and take its presses.
    Label2 = makelabel(this, "Label2", {0, 233, 276, 20}, 11, false);
    Label2_Opening();
    Label5 = makelabel(this, "Label5", {0, 249, 276, 20}, 11, false);
    Label5->setText(m_services.address);
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->installEventFilter(this);

    ImageWell1 = new QLabel(this);
    ImageWell1->setObjectName(QStringLiteral("ImageWell1"));
    ImageWell1->setGeometry(38, 7, kPictureSide, kPictureSide);
    ImageWell1->setAttribute(Qt::WA_NoMousePropagation);
    ImageWell1_Opening();
}

void aboutwindow::Event_Opening()
{
    Label1->setText(QString::fromLatin1(kProductName) + QStringLiteral(" v") + m_services.versiontext);
    filltranslucent(*this, kAboutTransparency, {this});
}

void aboutwindow::Label2_Opening()
{
    // Made once, when the window is created.
    Label2->setText(QStringLiteral("Copyright \u00a9 2012-") + QDate::currentDate().toString(QStringLiteral("yyyy")) +
                    QStringLiteral(" Sorrelin Software"));
}

void aboutwindow::ImageWell1_Opening()
{
    // No frame; scaled down to fit, never up.
    ImageWell1->setFrameShape(QFrame::NoFrame);
    ImageWell1->setAlignment(Qt::AlignCenter);
    QPixmap picture = sorrelinpicture();
    // A 400 x 100 picture becomes 200 x 50 and a 150 x 150 one is left alone. A picture that
    // failed to load has width 0, skips the scaling and leaves the label empty.
    if (picture.width() > kPictureSide || picture.height() > kPictureSide)
        picture = picture.scaled(kPictureSide, kPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    ImageWell1->setPixmap(picture);
}

// Strict parsing turns a malformed address into an empty URL, whose scheme matches neither test,
// so nothing opens. The false result lets the press go on to the label, which needs it to start a
// text selection.
bool aboutwindow::Label5_MouseDown()
{
    const QUrl address(m_services.address, QUrl::StrictMode);
    if ((address.scheme() == u"https" || address.scheme() == u"http") && m_services.openurl)
        m_services.openurl(address);
    return false;
}

bool aboutwindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label5 && event->type() == QEvent::MouseButtonPress)
        return Label5_MouseDown();
    return QWidget::eventFilter(watched, event);
}

void aboutwindow::mousePressEvent(QMouseEvent *event)
{
    // Only presses on the background reach here: the controls keep their own.
    hide();
    event->accept();
}

} // namespace sorrelin
