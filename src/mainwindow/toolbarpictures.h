#pragma once

#include <QIcon>
#include <QString>

namespace sorrelin {

// The toolbar's own line pictures ("bloadfiles", "bstart", ...), drawn from the program's
// resources in the palette's text colour at whatever size and scale they are shown, so they
// look the same on every desktop and follow a light or dark palette. Each picture is read once
// and shared by every later toolbar. An unknown name gives a null icon.
QIcon toolbarpicture(const QString &name);

} // namespace sorrelin
