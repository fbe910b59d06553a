#pragma once

#include <QPixmap>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;

namespace sorrelin {

// The product picture "sorrelin icon.png" of the resources folder, read on first use and kept;
// a failed read is tried again next time.
QPixmap sorrelinpicture();

// What the About window shows and does.
struct AboutServices
{
    QString versiontext; // "4.4.5"
    QString address;     // the maker's web page
    std::function<bool(const QUrl &)> openurl;
};

// The About window: the product picture, the name with the version, the maker's notice and web
// address. A press on its background hides it; a press on the address opens that in the browser.
class aboutwindow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 276;
    static constexpr int kHeight = 271;

    explicit aboutwindow(AboutServices services, QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *ImageWell1 = nullptr;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void Event_Opening();
    void Label2_Opening();
    void ImageWell1_Opening();
    bool Label5_MouseDown();

    AboutServices m_services;
};

} // namespace sorrelin
