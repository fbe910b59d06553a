#include "pdfversions.h"

#include <array>

namespace sorrelin {

namespace {

struct VersionRow
{
    const char16_t *popupText;
    const char16_t *headerVersion;
};

// In the PDF-version popup's order: a row's code is its position.
constexpr std::array<VersionRow, 18> versionRows{{
    {u"PDF 1.0", u"1.0"},  {u"PDF 1.1", u"1.1"},  {u"PDF 1.2", u"1.2"},  {u"PDF 1.3", u"1.3"},
    {u"PDF 1.4", u"1.4"},  {u"PDF 1.5", u"1.5"},  {u"PDF 1.6", u"1.6"},  {u"PDF 1.7", u"1.7"},
    {u"PDF 2.0", u"2.0"},  {u"PDF/X-4", u"1.6"},  {u"PDF/A 1a", u"1.4"}, {u"PDF/A 1b", u"1.4"},
    {u"PDF/A 2a", u"1.7"}, {u"PDF/A 2b", u"1.7"}, {u"PDF/A 2u", u"1.7"}, {u"PDF/A 3a", u"1.7"},
    {u"PDF/A 3b", u"1.7"}, {u"PDF/A 3u", u"1.7"},
}};

constexpr int unknownTextCode = 4;

} // namespace

int pdfversioncode(const QString &popupRowText)
{
    for (int code = 0; code < int(versionRows.size()); ++code) {
        if (popupRowText.compare(QStringView(versionRows[size_t(code)].popupText), Qt::CaseInsensitive) == 0)
            return code;
    }
    return unknownTextCode;
}

QString pdfheaderversion(int code)
{
    if (code < 0 || code >= int(versionRows.size()))
        return QString();
    return QString::fromUtf16(versionRows[size_t(code)].headerVersion);
}

} // namespace sorrelin
