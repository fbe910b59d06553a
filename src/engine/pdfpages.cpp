#include "pdfpages.h"

#include "engine/optiontext.h"
#include "engine/pageloader.h"
#include "engine/pageplans.h"
#include "pdftools/qpdfencryptor.h"
#include "platform/pdfdocument.h"
#include "platform/pdfrender.h"

namespace sorrelin {

Result<Picture> loadimagepage(PageLoader &loader, const QString &inputPath, qint64 page, const QString &rowTag,
                              const RunOptions &options)
{
    const qint64 wanted = sametext(rowTag, u"tiled~yes") ? 1 : page;
    auto picture = loader.loadpicpage(inputPath, wanted);
    if (!picture.ok())
        return picture;
    PictureMeasurement measurement;
    const Status measured =
        loader.getpicdimension(inputPath, wanted, QString(), leadingnumber(options.mresizeto), measurement);
    if (!measured.ok())
        return Result<Picture>::failure(measured);
    return picture;
}

Status appendimagepage(PdfOutputDocument &document, const Picture &picture, const RunOptions &options)
{
    const auto plan = planpicturepage(picture, options);
    if (!plan.ok())
        return plan.status();
    return document.appendPicturePage(plan.value().picture, double(plan.value().widthPoints),
                                      double(plan.value().heightPoints));
}

Status appendpdfinputpage(PdfOutputDocument &document, const std::shared_ptr<PdfDocument> &input, qint64 page,
                          const RunOptions &options)
{
    if (page < 1 || page > input->pageCount())
        return Status::failure(QStringLiteral("The document has no page %1").arg(page));
    const int index = int(page - 1);
    const auto source = input->page(index);
    if (!source)
        return Status::failure(QStringLiteral("Page %1 cannot be read").arg(page));
    const auto size = planpdfpagesize(pdfpagesize(*source), options);
    if (!size)
        return document.appendPage(input, index);
    try {
        const qpdfencryptor::ResizedPage resized = qpdfencryptor::resizepdfpage(*source, size->width(), size->height());
        return document.appendPage(resized.page, resized.document);
    } catch (const std::exception &e) {
        return Status::failure(QString::fromUtf8(e.what()));
    }
}

} // namespace sorrelin
