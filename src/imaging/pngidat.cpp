#include "imaging/pngidat.h"

#include "system/inputfile.h"

#include <QFile>

namespace sorrelin {

namespace {

quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

} // namespace

QByteArray pngimagedata(const QString &path)
{
    QFile file;
    if (!openinput(file, path).ok())
        return QByteArray();
    const qint64 size = file.size();
    if (file.read(8) != QByteArray("\x89PNG\r\n\x1a\n", 8))
        return QByteArray();
    QByteArray data;
    bool inData = false;
    char head[8];
    while (file.read(head, 8) == 8) {
        const quint32 length = be32(head);
        const QByteArray type(head + 4, 4);
        if (qint64(length) > size - file.pos() - 4)
            return QByteArray(); // a chunk running past the end
        if (type == "IDAT") {
            // The IDAT chunks follow each other; the stream is their data in order.
            if (!inData && !data.isEmpty())
                return QByteArray();
            inData = true;
            const QByteArray chunk = file.read(length);
            if (chunk.size() != qsizetype(length))
                return QByteArray();
            data += chunk;
            file.skip(4); // CRC: the decoder has checked it
            continue;
        }
        inData = false;
        if (type == "IEND")
            break;
        file.skip(qint64(length) + 4);
    }
    return data;
}

} // namespace sorrelin
