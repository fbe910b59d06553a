// The PDF page road of a conversion: open the input, count, check and measure its pages, copy the
// first ones into an output document as they stand and redrawn at another size, and write it
// (the write reads the copied pages' streams from the input).
#include "fuzzsupport.h"

#include "pdf/pdfdocument.h"
#include "pdf/pdfoutputdocument.h"
#include "pdf/pdfpagecheck.h"
#include "pdf/pdfrender.h"
#include "pdftools/pdftools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace sorrelin;
    const QString path = fuzz::writeinput(QStringLiteral("input.pdf"), data, size);
    Result<std::shared_ptr<PdfDocument>> opened = PdfDocument::open(path);
    // The seeds' locked files open with "user"; a run opens them with its own password.
    if (opened.kind() == FailureKind::Locked)
        opened = PdfDocument::open(path, QStringLiteral("user"));
    if (!opened.ok())
        return 0;
    (void)opened.value()->needsPassword();
    const auto &document = opened.value();
    (void)document->isEncrypted();
    (void)document->info();
    const int pages = std::min(document->pageCount(), 3);
    PdfOutputDocument output;
    for (int index = 0; index < pages; ++index) {
        (void)usablepdfpage(*document, index); // reads the file's own text of an unreadable page
        const auto page = document->page(index);
        if (!page)
            continue;
        const QSize measured = pdfpagesize(*page);
        if (measured.width() <= 0 || measured.height() <= 0)
            __builtin_trap(); // a page always measures something
        (void)output.appendPage(document, index);
        try {
            const auto resized = qpdfencryptor::resizepdfpage(*page, measured.width() / 2 + 1, 0);
            (void)output.appendPage(resized.page, resized.document);
        } catch (const qpdfencryptor::PageError &) {
        }
    }
    (void)document->takeWarnings();
    if (output.pageCount() > 0)
        (void)output.write(fuzz::scratchpath(QStringLiteral("output.pdf")), PdfSecurity(), {path});
    return 0;
}
