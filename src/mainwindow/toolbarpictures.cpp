/*
 * Turns SVG resources into icons that take their colour from the palette. toolbarpicture() loads a
 * renderer on the first request for a name and hands it to a new icon engine. The engine
 * rasterises it on demand, with paint() and pixmap() both going through scaledPixmap(). The cache,
 * the engines and their clones share one renderer for each picture.
 */
#include "mainwindow/toolbarpictures.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>
#include <QtDebug>

#include <memory>

namespace sorrelin {

namespace {

// Draws the picture's shape filled with the palette's text colour for the icon's mode, like
// a template image.
class TemplatePicture final : public QIconEngine
{
public:
    explicit TemplatePicture(std::shared_ptr<QSvgRenderer> svg) : m_svg(std::move(svg)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, scale));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A 20 x 20 icon at scale 2 is rendered as 40 x 40 pixels.
        const QSize pixels = (QSizeF(size) * scale).toSize();
        // An image without pixels cannot be painted on, so an empty size ends here.
        if (pixels.isEmpty())
            return QPixmap();
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is moved into the pixmap.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            m_svg->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
            // SourceIn keeps the alpha already drawn and replaces the colour, so soft edges
            // survive and the SVG's own colours do not matter.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            const QPalette::ColorGroup group = mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active;
            painter.fillRect(image.rect(), QGuiApplication::palette().color(group, QPalette::ButtonText));
        }
        QPixmap result = QPixmap::fromImage(std::move(image));
        result.setDevicePixelRatio(scale);
        return result;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new TemplatePicture(m_svg); }
    QString key() const override { return QStringLiteral("TemplatePicture"); }

private:
    std::shared_ptr<QSvgRenderer> m_svg;
};

} // namespace

QIcon toolbarpicture(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> loaded;
    // A new name gets an empty entry here. The failure path removes it, so a later call tries
    // again; svg dangles from then on and must not be used.
    std::shared_ptr<QSvgRenderer> &svg = loaded[name];
    if (!svg) {
        const QString path = QStringLiteral(":/toolbar/") + name + QStringLiteral(".svg");
        auto renderer = std::make_shared<QSvgRenderer>(path);
        if (!QFile::exists(path) || !renderer->isValid()) {
            qWarning("The toolbar picture %s is missing or damaged", qUtf8Printable(name));
            loaded.remove(name);
            return QIcon();
        }
        svg = std::move(renderer);
    }
    return QIcon(new TemplatePicture(svg));
}

} // namespace sorrelin
