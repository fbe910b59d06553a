#pragma once

#include "imaging/imageheader.h"
#include "imaging/picture.h"
#include "system/result.h"

#include <QSize>
#include <QString>

namespace sorrelin {

// PNG files through libpng. Its errors come back as failures (libpng's own handler would
// print and abort without a jump target); warnings are dropped.

// 1-bit grey becomes Mono, any other grey (2 to 16 bits, with or without alpha) Grey, every
// other kind Rgb. Transparent areas are composed onto white. pHYs in pixels per metre gives
// the resolution.
Result<Picture> decodepng(const QString &path);
Result<QSize> pngsize(const QString &path);
// Size and resolution from the header only.
Result<ImageHeader> pngheader(const QString &path);

// Writes `picture` in its own kind (1-bit grey, 8-bit grey or 8-bit RGB) with pHYs from its
// resolution. The file is replaced only once it is written in full.
Status writepng(const Picture &picture, const QString &path);

} // namespace sorrelin
