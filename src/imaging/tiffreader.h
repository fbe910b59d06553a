#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

typedef struct tiff TIFF;

namespace sorrelin {

enum class ResolutionUnit { None, Inch, Centimetre };

struct TiffImageInfo
{
    quint32 width = 0;
    quint32 height = 0;
    bool tiled = false;
    double xResolution = 0; // 0 when the file does not say
    double yResolution = 0;
    ResolutionUnit unit = ResolutionUnit::Inch;
    quint16 bitsPerSample = 1;
    quint16 samplesPerPixel = 1;
    quint16 photometric = 0;
    quint16 compression = 1;
    int orientation = 1; // the Orientation tag, 1 to 8 (any other value counts as 1)
};

// Reads the structure of a TIFF file through libtiff. Every handle has its own error and
// warning handlers that only collect messages, so nothing is printed and no global libtiff
// state is touched; a file libtiff cannot open simply reports no images.
class TiffReader
{
public:
    // No file we accept has more images than this; a longer directory chain is cut here.
    static constexpr int kMaxImages = 100000;
    // Largest single buffer libtiff may allocate for one strip, tile or tag array.
    static constexpr qint64 kMaxSingleAllocation = qint64(256) * 1024 * 1024;

    TiffReader();
    ~TiffReader();
    TiffReader(const TiffReader &) = delete;
    TiffReader &operator=(const TiffReader &) = delete;

    // Opens `path` read-only; false when libtiff cannot open it (see messages()).
    bool open(const QString &path);
    void close();
    bool isOpen() const;

    // Number of images (directories); 0 when the file is not open.
    int imageCount() const { return m_imageCount; }
    // Whether the first image is stored in tiles.
    bool isTiled() const { return m_firstTiled; }

    // Makes image `index` (from 0) the current one; false when it cannot be read.
    bool setImage(int index);
    // The structure of image `index`, or nothing when that directory cannot be read.
    std::optional<TiffImageInfo> imageInfo(int index);

    // The libtiff handle, positioned at the current image; null when not open.
    TIFF *handle() const { return m_tiff; }

    // Errors and warnings libtiff reported on this handle, oldest first; the first 200 are kept.
    QStringList messages() const;
    QStringList errors() const;
    // Every error reported, kept or not.
    qsizetype errorCount() const;

    struct Messages; // what the handle's libtiff handlers collected

private:
    std::unique_ptr<Messages> m_messages;
    TIFF *m_tiff = nullptr;
    int m_imageCount = 0;
    bool m_firstTiled = false;
};

} // namespace sorrelin
