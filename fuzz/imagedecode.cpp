// The JPEG or the PNG decoder (built once for each, SORRELIN_FUZZ_PNG picking PNG): size,
// header and pixels of one file.
#include "fuzzsupport.h"

#include "imaging/jpegcodec.h"
#include "imaging/orientation.h"
#include "imaging/pngcodec.h"

namespace {

#ifdef SORRELIN_FUZZ_PNG
const auto imagesize = sorrelin::pngsize;
const auto imageheader = sorrelin::pngheader;
const auto decodeimage = sorrelin::decodepng;
const char *const inputName = "input.png";
#else
const auto imagesize = sorrelin::jpegsize;
const auto imageheader = sorrelin::jpegheader;
const auto decodeimage = sorrelin::decodejpeg;
const char *const inputName = "input.jpg";
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace sorrelin;
    const QString path = fuzz::writeinput(QString::fromLatin1(inputName), data, size);
    (void)imagesize(path);
    const auto header = imageheader(path);
    if (!header.ok())
        return 0;
    const QSize s = header.value().size;
    if (qint64(s.width()) * s.height() > fuzz::kMaxFuzzPixels)
        return 0;
    const auto picture = decodeimage(path);
    if (picture.ok() && picture.value().size() != s)
        __builtin_trap(); // the pixels have the size the header gives
    if (picture.ok() && picture.value().upright().size() != uprightsize(s, picture.value().orientation()))
        __builtin_trap(); // turned upright, they have the sides it gives, swapped for a quarter turn
    return 0;
}
