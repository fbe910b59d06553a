/*
 * Gives a window a see-through fill by painting chosen layers in its own background colour with a
 * lower alpha.
 */
#include "mainwindow/translucency.h"

#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace sorrelin {

void filltranslucent(QWidget &window, int transparency, std::initializer_list<QWidget *> layers)
{
    if (QGuiApplication::platformName() != u"wayland")
        return;
    window.setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = window.palette();
    QColor background = p.color(QPalette::Window);
    // 0 stays opaque and 10 gives 175; above 31 the result would be negative.
    background.setAlpha(255 - transparency * 8);
    p.setColor(QPalette::Window, background);
    for (QWidget *layer : layers) {
        layer->setPalette(p);
        layer->setAutoFillBackground(true);
    }
}

} // namespace sorrelin
