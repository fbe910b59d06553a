#pragma once

#include <initializer_list>

class QWidget;

namespace sorrelin {

// A translucent background needs a compositor; Wayland always has one. There `window` is made
// translucent and each of `layers` filled with the window's colour, `transparency` steps of
// 8 alpha levels see-through. Elsewhere nothing changes: the window keeps its opaque system
// background.
void filltranslucent(QWidget &window, int transparency, std::initializer_list<QWidget *> layers);

} // namespace sorrelin
