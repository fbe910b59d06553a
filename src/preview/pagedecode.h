#pragma once

#include "preview/previewplan.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>

namespace sorrelin {

// Which of the preview's three renderings a request is for.
enum class PreviewRoad {
    FirstShowing, // the first page of a newly selected row, for the pane
    Rerender,     // the popup's page again, for the pane (TIFF and PDF only)
    FullPage,     // the popup's page for the full-page view
};

struct PageRequest
{
    PreviewRoad road = PreviewRoad::FirstShowing;
    QString path;
    PreviewFormat format = PreviewFormat::None;
    qint64 page = 1;    // from 1
    bool tiled = false; // the row's tag says "tiled~yes"
    QSize pane;         // the pane in device pixels (pane roads)
    double pdfdpi = 72; // the most a PDF page is rendered at
};

struct PageDecode
{
    enum class Outcome {
        Picture,   // `image` holds the page
        NoPicture, // nothing to show: not a format read here, a TIFF that does not open, a page out of range
        Failed,    // the file could not be decoded or rendered
    };
    Outcome outcome = Outcome::Failed;
    QImage image;
    QString error;
};

// Decodes or renders what `request` asks, bounded before anything large is allocated: pane
// pictures to about the pane's size, full-page pictures to kFullPagePixelCap. Runs on any
// thread; `cancel` ends a superseded request early.
PageDecode decodepage(const PageRequest &request, const std::atomic<bool> *cancel = nullptr);

} // namespace sorrelin
