#pragma once

#include "imaging/imageheader.h"
#include "imaging/picture.h"
#include "system/result.h"

#include <QSize>
#include <QString>

namespace sorrelin {

// JPEG files through libjpeg-turbo. Errors never leave the decoder through exit() or a
// printed message: they come back as a failure, and so does data damaged enough that
// libjpeg would invent pixels for it (a truncated file, bad entropy codes).

// Larger files are refused before they are read.
constexpr qint64 kMaxJpegFileBytes = qint64(512) * 1024 * 1024;

// Grey stays Grey; RGB, YCbCr, CMYK and YCCK become Rgb. The resolution comes from the JFIF
// density, else from the EXIF resolution. A grey or YCbCr file carries its own bytes as
// jpegData(), since a PDF can show them as they stand. The pixels are as stored; the EXIF
// orientation goes with them (orientation()).
Result<Picture> decodejpeg(const QString &path);
// For a preview: decoded at 1/2, 1/4 or 1/8 of its size (libjpeg's reduced decode) as long
// as the larger side keeps at least `longSide` pixels; never kept as the file's own bytes.
Result<Picture> decodejpegreduced(const QString &path, int longSide);
Result<QSize> jpegsize(const QString &path);
// Size and resolution from the header only.
Result<ImageHeader> jpegheader(const QString &path);

struct JpegSettings
{
    int quality = 75;
    bool progressive = false;
    bool optimizeCoding = false;
    int dctMethod = 0; // 0 islow, 1 ifast, 2 float
    // Off: the JFIF header gives only the aspect ratio (1:1), for files whose resolution is
    // stamped afterwards.
    bool writeResolution = true;
};

// Writes `picture` (Mono is written as grey) with a JFIF density from its resolution, unless
// the settings say otherwise. The file is replaced only once it is written in full.
Status writejpeg(const Picture &picture, const QString &path, const JpegSettings &settings);

} // namespace sorrelin
