#pragma once

#include <QGroupBox>
#include <QProgressBar>

namespace sorrelin {

// A progress bar drawn thin across the middle of its frame, leaving the rest of the frame
// unpainted, so two overlapping frames still show two separate bars.
class ThinProgressBar : public QProgressBar
{
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A group box that shows its caption without a frame.
class FramelessGroupBox : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace sorrelin
