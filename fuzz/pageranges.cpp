// The page-range text of a list row: its normal form against a page count, and the pages a
// run takes from it. The first byte picks the page count.
#include "fuzzsupport.h"

#include "inputlist/pageranges.h"

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace sorrelin;
    if (size < 1)
        return 0;
    // One count in eight is huge: its spans run into the page list's bound, which is slow.
    static const qint64 counts[] = {0, 1, 2, 3, 7, 100, 1000, std::numeric_limits<qint64>::max()};
    const qint64 pageCount = counts[data[0] % 8];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString normal = checkrange(text, pageCount);
    const PageList pages = threadgetpages(normal);
    // A document of no pages keeps the 1 of a missing first number: no bounds to check then.
    if (pageCount > 0) {
        if (checkrange(normal, pageCount) != normal)
            __builtin_trap(); // the normal form is its own normal form
        for (const qint64 page : pages.pages)
            if (page < 1 || page > pageCount)
                __builtin_trap(); // a checked range names pages of the document only
    }
    (void)threadgetpages(text);
    for (const QString &piece : text.split(u'-'))
        (void)rangenumber(piece);
    return 0;
}
