#include "pdfversions.h"

#include <array>

namespace sorrelin {

namespace {

// By code, in the PDF-version popup's order: "PDF 1.0".."PDF 2.0", "PDF/X-4", the PDF/A rows.
constexpr std::array<const char16_t *, 18> headerVersions{
    u"1.0", u"1.1", u"1.2", u"1.3", u"1.4", u"1.5", u"1.6", u"1.7", u"2.0",
    u"1.6", u"1.4", u"1.4", u"1.7", u"1.7", u"1.7", u"1.7", u"1.7", u"1.7",
};

} // namespace

QString pdfheaderversion(int code)
{
    if (code < 0 || code >= int(headerVersions.size()))
        return QString();
    return QString::fromUtf16(headerVersions[size_t(code)]);
}

} // namespace sorrelin
