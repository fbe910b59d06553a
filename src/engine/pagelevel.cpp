#include "pagelevel.h"

#include "pdftools/pdftools.h"
#include "system/resources.h"

#include <filtersettings.h>
#include <recompress.h>
#include <scaler.h>

#include <QFile>

#include <algorithm>
#include <array>
#include <mutex>
#include <string>

namespace sorrelin {

qf::FilterSettings levelsettings(int level)
{
    const qpdfencryptor::LevelFilter &filter = qpdfencryptor::levelfilter(level);
    qf::FilterSettings settings;
    settings.compressionQuality = filter.quality;
    settings.jpeg = filter.jpeg;
    settings.resolution = filter.resolution;
    settings.interpolate = qpdfencryptor::LevelFilter::interpolate;
    settings.monoResolution = filter.resolution;
    settings.name = std::to_string(filter.name);
    return settings;
}

namespace {

// The filter of each level, built once.
const qf::FilterSettings &levelfilter(int level)
{
    static std::array<qf::FilterSettings, 9> filters;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < int(filters.size()); ++i)
            filters[size_t(i)] = levelsettings(i + 1);
        // qf finds its scaling module beside itself; here it is that same one.
        qf::setscalemodulepath(QFile::encodeName(resourcesfolder() + QStringLiteral("/qfscale.so")).toStdString());
    });
    return filters[size_t(qpdfencryptor::compressionlevel(level) - 1)];
}

} // namespace

void bringpagetolevel(PdfOutputDocument &document, const RunOptions &options)
{
    const qf::FilterSettings &filter = levelfilter(options.mpdfcompressionlevel);
    // A page the pass cannot rework keeps its pictures as made and unmarked, so the write step
    // sees an image qf may change and runs qf over the written file.
    (void)document.changeLastPage([&](QPDFPageObjectHelper page, std::set<QPDFObjGen> &visited) {
        std::vector<QPDFObjectHandle> replaced;
        qf::recompresspage(page, filter, visited, replaced);
        return replaced;
    });
}

bool qfmaychange(const PdfOutputDocument &document, const RunOptions &options, PagesToExamine pages)
{
    const qf::FilterSettings &filter = levelfilter(options.mpdfcompressionlevel);
    try {
        const std::vector<QPDFPageObjectHelper> examined =
            pages == PagesToExamine::All ? document.allPages() : document.lastWrittenPages();
        return std::any_of(examined.begin(), examined.end(),
                           [&](const QPDFPageObjectHelper &page) { return qf::pagemaychange(page, filter); });
    } catch (const std::exception &) {
        return true;
    }
}

} // namespace sorrelin
