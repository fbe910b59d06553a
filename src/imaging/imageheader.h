#pragma once

#include <QSize>

namespace sorrelin {

// What an image file's header says about one image: its pixel size and the resolution of
// each axis in dots per inch (0 where the file does not say).
struct ImageHeader
{
    QSize size;
    double xdpi = 0;
    double ydpi = 0;
};

} // namespace sorrelin
