#pragma once

#include <QImage>

namespace sorrelin {

// The rows of a picture being decoded, reserved as the rows come rather than all at once as the
// file claims them: a file that claims more rows than its data gives costs about the rows it
// gave. Once every row is in, take() hands them over as a QImage without a copy.
class PictureRows
{
public:
    // `format` is Format_Mono, Format_Grayscale8 or Format_RGB888; nothing is reserved yet.
    PictureRows(int width, int height, QImage::Format format);
    ~PictureRows();
    PictureRows(const PictureRows &) = delete;
    PictureRows &operator=(const PictureRows &) = delete;

    int bytesPerLine() const { return m_bytesPerLine; }
    // Rows `y` to `y + count - 1`, one after the other, reserved now if need be; null when they
    // lie outside the picture or memory runs out. The reservation at least doubles each time,
    // so rows asked for one by one cost few moves.
    uchar *rows(int y, int count = 1);
    // The bytes reserved.
    qint64 reserved() const { return qint64(m_reservedRows) * m_bytesPerLine; }
    // The picture, once rows() has been asked for every row; null otherwise or when memory
    // runs out. The rows are the image's from then on.
    QImage take();

private:
    int m_width;
    int m_height;
    QImage::Format m_format;
    int m_bytesPerLine;
    int m_reservedRows = 0;
    uchar *m_data = nullptr;
};

} // namespace sorrelin
