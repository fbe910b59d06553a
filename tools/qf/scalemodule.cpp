// Qt's image scaling for qf, in a module of its own: qf loads it only when an image is to be
// downsampled, so a run that scales nothing never loads Qt Gui and what it pulls in.
#include <QImage>

#include <cstring>

extern "C" __attribute__((visibility("default"))) int sorrelin_qf_scale(const unsigned char *pixels, int width,
                                                                        int height, int components, unsigned char *out,
                                                                        int outWidth, int outHeight, int smooth)
{
    const QImage::Format format = components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    const QImage source(pixels, width, height, width * components, format);
    const QImage scaled = source.scaled(outWidth, outHeight, Qt::IgnoreAspectRatio,
                                        smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
    if (scaled.width() != outWidth || scaled.height() != outHeight)
        return 0;
    const size_t row = size_t(outWidth) * size_t(components);
    for (int y = 0; y < outHeight; ++y)
        std::memcpy(out + row * size_t(y), scaled.constScanLine(y), row);
    return 1;
}
