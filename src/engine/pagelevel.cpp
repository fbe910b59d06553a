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
#include <optional>

namespace sorrelin {

namespace {

// The filter of each level, as qf reads it from the description the write step gives it.
const std::optional<qf::FilterSettings> &levelfilter(int level)
{
    static std::array<std::optional<qf::FilterSettings>, 9> filters;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < int(filters.size()); ++i)
            filters[size_t(i)] =
                qf::parsefiltersettings(qpdfencryptor::filterdescription(QString::number(i + 1)).toStdString());
        // qf finds its scaling module beside itself; here it is that same one.
        qf::setscalemodulepath(QFile::encodeName(resourcesfolder() + QStringLiteral("/qfscale.so")).toStdString());
    });
    return filters[size_t(qpdfencryptor::compressionlevel(level) - 1)];
}

} // namespace

void bringpagetolevel(PdfOutputDocument &document, const RunOptions &options)
{
    const std::optional<qf::FilterSettings> &filter = levelfilter(options.mpdfcompressionlevel);
    if (!filter)
        return;
    // A page the pass cannot rework keeps its pictures as made: qf then does the work on the
    // written file, as it always did.
    (void)document.changeLastPage([&](QPDFPageObjectHelper page, std::set<QPDFObjGen> &visited) {
        std::vector<QPDFObjectHandle> replaced;
        qf::recompresspage(page, *filter, visited, replaced);
        return replaced;
    });
}

bool qfmaychange(const PdfOutputDocument &document, const RunOptions &options, PagesToExamine pages)
{
    const std::optional<qf::FilterSettings> &filter = levelfilter(options.mpdfcompressionlevel);
    if (!filter)
        return true;
    try {
        const std::vector<QPDFPageObjectHelper> examined =
            pages == PagesToExamine::All ? document.allPages() : document.lastWrittenPages();
        return std::any_of(examined.begin(), examined.end(),
                           [&](const QPDFPageObjectHelper &page) { return qf::pagemaychange(page, *filter); });
    } catch (const std::exception &) {
        return true;
    }
}

} // namespace sorrelin
