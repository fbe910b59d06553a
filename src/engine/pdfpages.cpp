#include "pdfpages.h"

#include "engine/pagelevel.h"
#include "engine/pageloader.h"
#include "engine/pageplans.h"
#include "engine/runtexts.h"
#include "inputlist/filelistmodel.h"
#include "pdf/pdfdocument.h"
#include "pdf/pdfpagecheck.h"
#include "pdf/pdfrender.h"
#include "pdftools/pdftools.h"

namespace sorrelin {

Result<Picture> loadimagepage(PageLoader &loader, const QString &inputPath, qint64 page, const QString &rowTag,
                              const RunOptions &options)
{
    const qint64 wanted = sametext(rowTag, kTagTiled) ? 1 : page;
    auto picture = loader.loadpicpage(inputPath, wanted);
    if (!picture.ok())
        return picture;
    PictureMeasurement measurement;
    // The measured numbers are dropped and only the status counts: a page whose picture loaded
    // still fails here when it cannot be measured. The row tag goes in empty because `wanted`
    // already accounts for it.
    const Status measured = loader.getpicdimension(inputPath, wanted, QString(), options.mresizeto, measurement);
    if (!measured.ok())
        return Result<Picture>::failure(measured);
    return picture;
}

Status appendimagepage(PdfOutputDocument &document, const Picture &picture, const RunOptions &options)
{
    const auto plan = planpicturepage(picture, options);
    if (!plan.ok())
        return plan.status();
    const Status added = document.appendPicturePage(plan.value().picture, double(plan.value().widthPoints),
                                                    double(plan.value().heightPoints));
    if (added.ok())
        bringpagetolevel(document, options);
    return added;
}

namespace {

// The page's size as it is shown, as its rendering measures it: the media box, its sides
// swapped when the page is turned a quarter.
QSize shownsize(const QPDFPageObjectHelper &page)
{
    QSize size = pdfpagesize(page);
    QPDFObjectHandle rotate = QPDFPageObjectHelper(page).getAttribute("/Rotate", false);
    // Only odd multiples of 90 swap the sides: 90, 270 and -90 do, 180 fails the first test and 45
    // the second. A 612 x 792 page turned by 90 measures 792 x 612.
    if (rotate.isInteger() && rotate.getIntValue() % 180 != 0 && rotate.getIntValue() % 90 == 0)
        size.transpose();
    return size;
}

Status appendinputpage(PdfOutputDocument &document, const std::shared_ptr<PdfDocument> &input, qint64 page,
                       const RunOptions &options, bool merging)
{
    if (page < 1 || page > input->pageCount())
        return Status::failure(QStringLiteral("The document has no page %1").arg(page));
    const int index = int(page - 1);
    const auto usable = usablepdfpage(*input, index);
    if (!usable.ok())
        return usable.status();
    const QPDFPageObjectHelper &source = usable.value();
    try {
        const QSize own = shownsize(source);
        const auto size = merging ? planmergedpdfpagesize(own, options) : planpdfpagesize(own, options);
        const Status added = [&] {
            if (!size)
                return document.appendPage(input, index);
            const qpdfencryptor::ResizedPage resized =
                qpdfencryptor::resizepdfpage(source, size->width(), size->height());
            return document.appendPage(resized.page, resized.document);
        }();
        if (added.ok())
            bringpagetolevel(document, options);
        return added;
    } catch (const std::exception &e) {
        return Status::failure(QString::fromUtf8(e.what()));
    }
}

} // namespace

Status appendpdfinputpage(PdfOutputDocument &document, const std::shared_ptr<PdfDocument> &input, qint64 page,
                          const RunOptions &options)
{
    return appendinputpage(document, input, page, options, false);
}

Status appendmergedpdfinputpage(PdfOutputDocument &document, const std::shared_ptr<PdfDocument> &input, qint64 page,
                                const RunOptions &options)
{
    return appendinputpage(document, input, page, options, true);
}

} // namespace sorrelin
