// qf's image pass on one PDF: the first byte picks the filter (resolution, JPEG or lossless,
// quality), the rest is the file. The result is written to memory, as qf writes it to a file.
#include "fuzzsupport.h"

#include "filtersettings.h"
#include "recompress.h"
#include "scaler.h"

#include "pdf/qpdfsupport.h"

#include <qpdf/QPDFWriter.hh>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace sorrelin;
    if (size < 1)
        return 0;
    fuzz::scratchfolder(); // quiet Qt messages
    static const bool scaling = [] {
        qf::setscalemodulepath(SORRELIN_QFSCALE_MODULE); // downsampling too, as qf does
        return true;
    }();
    (void)scaling;
    static const int resolutions[] = {0, 36, 72, 150};
    static const double qualities[] = {-1, 0, 0.8, 1};
    qf::FilterSettings filter;
    filter.resolution = resolutions[data[0] & 3];
    filter.monoResolution = resolutions[(data[0] >> 2) & 3];
    filter.compressionQuality = qualities[(data[0] >> 4) & 3];
    filter.jpeg = (data[0] & 0x40) == 0;
    filter.interpolate = (data[0] & 0x80) == 0;

    // qf's main turns any exception into a failure exit: the same here.
    try {
        // Quiet like qf's own: nothing qpdf says is printed.
        const auto pdf = qpdfsupport::quietqpdf();
        pdf->processMemoryFile("input.pdf", reinterpret_cast<const char *>(data + 1), size - 1);
        qf::recompressimages(*pdf, filter);
        QPDFWriter writer(*pdf);
        writer.setOutputMemory();
        writer.setObjectStreamMode(qpdf_o_preserve);
        writer.write();
    } catch (const std::exception &) {
    }
    return 0;
}
