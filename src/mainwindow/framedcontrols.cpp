/*
 * Paints two stock Qt widgets through the current style with an altered style option, giving a
 * thin progress bar and a group box without its frame.
 */
#include "mainwindow/framedcontrols.h"

#include <QStyleOptionGroupBox>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace sorrelin {

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    constexpr int kBarHeight = 6;
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // In a widget 20 high the bar starts at y = 7.
    option.rect = QRect(0, (height() - kBarHeight) / 2, width(), kBarHeight);
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

void FramelessGroupBox::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.subControls &= ~QStyle::SC_GroupBoxFrame;
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
}

} // namespace sorrelin
