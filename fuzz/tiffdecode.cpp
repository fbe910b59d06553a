// The TIFF decoder on one file: every page's header and pixels (up to four pages), as the page
// loader reads them.
#include "fuzzsupport.h"

#include "imaging/orientation.h"
#include "imaging/tiffdecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace sorrelin;
    const QString path = fuzz::writeinput(QStringLiteral("input.tif"), data, size);
    TiffDecoder decoder;
    if (!decoder.open(path))
        return 0;
    const int pages = std::min(decoder.pageCount(), 4);
    for (int page = 1; page <= pages; ++page) {
        const auto header = decoder.header(page);
        if (!header.ok())
            continue;
        const QSize s = header.value().size;
        if (qint64(s.width()) * s.height() > fuzz::kMaxFuzzPixels)
            continue;
        const auto picture = decoder.decode(page);
        if (picture.ok() && picture.value().isNull())
            __builtin_trap(); // success always carries pixels
        if (picture.ok() && picture.value().upright().size() != uprightsize(s, picture.value().orientation()))
            __builtin_trap(); // turned upright, the sides swap for a quarter turn only
    }
    // A page beyond the last one fails cleanly.
    if (decoder.decode(decoder.pageCount() + 1).ok())
        __builtin_trap();
    return 0;
}
