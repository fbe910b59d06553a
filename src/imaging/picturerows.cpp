#include "imaging/picturerows.h"

#include <algorithm>
#include <cstdlib>

namespace sorrelin {

namespace {

int depthof(QImage::Format format)
{
    return format == QImage::Format_Mono ? 1 : format == QImage::Format_Grayscale8 ? 8 : 24;
}

// At first a mebibyte of rows, so a small picture takes one reservation.
constexpr qint64 firstReservation = qint64(1) << 20;

void freerows(void *data)
{
    std::free(data);
}

} // namespace

PictureRows::PictureRows(int width, int height, QImage::Format format)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_format(format),
      // QImage wants every row on a 32-bit boundary.
      m_bytesPerLine(int((qint64(m_width) * depthof(format) + 31) / 32 * 4))
{
}

PictureRows::~PictureRows()
{
    std::free(m_data);
}

uchar *PictureRows::rows(int y, int count)
{
    if (y < 0 || count < 1 || y > m_height - count || m_bytesPerLine == 0)
        return nullptr;
    const int needed = y + count;
    if (needed > m_reservedRows) {
        const qint64 first = std::max<qint64>(1, firstReservation / m_bytesPerLine);
        const int want = int(std::min<qint64>(m_height, std::max({qint64(needed), 2 * qint64(m_reservedRows), first})));
        void *grown = std::realloc(m_data, size_t(want) * size_t(m_bytesPerLine));
        if (!grown)
            return nullptr;
        m_data = static_cast<uchar *>(grown);
        m_reservedRows = want;
    }
    return m_data + qint64(y) * m_bytesPerLine;
}

QImage PictureRows::take()
{
    if (m_height == 0 || m_reservedRows < m_height)
        return QImage();
    QImage image(m_data, m_width, m_height, m_bytesPerLine, m_format, freerows, m_data);
    if (image.isNull())
        return QImage();
    m_data = nullptr; // the image frees the rows with its last copy
    m_reservedRows = 0;
    return image;
}

} // namespace sorrelin
