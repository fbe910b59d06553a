/*
 * Hands a picture's own JPEG or PNG bytes to a qpdf pipeline unchanged, trying JPEG first and PNG
 * second, and describes them in the encoding. A false return leaves both the pipeline and the
 * encoding untouched, so the caller can still encode the pixels itself.
 */
#include "imaging/pdfpassthrough.h"

namespace sorrelin::pdfimagestreams {

namespace {

void writeall(Pipeline &out, const QByteArray &data)
{
    out.write(reinterpret_cast<unsigned char const *>(data.constData()), size_t(data.size()));
    out.finish();
}

} // namespace

QPDFObjectHandle pngpredictorparms(int colours, int columns)
{
    auto parms = QPDFObjectHandle::newDictionary();
    parms.replaceKey("/Predictor", QPDFObjectHandle::newInteger(15));
    parms.replaceKey("/Colors", QPDFObjectHandle::newInteger(colours));
    parms.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    parms.replaceKey("/Columns", QPDFObjectHandle::newInteger(columns));
    return parms;
}

bool encodepassthrough(const Picture &picture, Pipeline &out, ImageEncoding &encoding)
{
    if (picture.isNull())
        return false;
    const bool mono = picture.kind() == Picture::Kind::Mono;
    const int components = picture.kind() == Picture::Kind::Rgb ? 3 : 1;

    if (!mono && !picture.jpegData().isEmpty() && jpegembeddable(picture.jpegData(), picture.size(), components)) {
        encoding.filter = "/DCTDecode";
        encoding.colourSpace = components == 3 ? "/DeviceRGB" : "/DeviceGray";
        encoding.bitsPerComponent = 8;
        writeall(out, picture.jpegData());
        return true;
    }
    if (!mono && !picture.pngData().isEmpty()) {
        encoding.filter = "/FlateDecode";
        encoding.colourSpace = components == 3 ? "/DeviceRGB" : "/DeviceGray";
        encoding.bitsPerComponent = 8;
        // Columns and colours must match the rows the PNG stored, since a reader works out the
        // length of each row from them: 100 RGB pixels make 300 bytes plus one filter byte.
        encoding.decodeParms = pngpredictorparms(components, picture.width());
        writeall(out, picture.pngData());
        return true;
    }
    return false;
}

} // namespace sorrelin::pdfimagestreams
