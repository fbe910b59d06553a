/*
 * Turns option texts into typed values; text that matches nothing gives a fallback value or
 * nullopt, not an error.
 */
#include "optiontext.h"

#include "engine/runtexts.h"
#include "pdftools/pdftools.h"

namespace sorrelin {

OutputFormat outputformat(QStringView text)
{
    if (sametext(text, u"PDF"))
        return OutputFormat::Pdf;
    if (sametext(text, u"JPG"))
        return OutputFormat::Jpg;
    if (sametext(text, u"PNG"))
        return OutputFormat::Png;
    return OutputFormat::Other;
}

ResizeMode resizemode(QStringView text)
{
    if (sametext(text, u"Percentage"))
        return ResizeMode::Percentage;
    if (sametext(text, u"Page Size"))
        return ResizeMode::PageSize;
    return ResizeMode::None;
}

// Spaces around the number are ignored, so " 12 " gives 12, while "0", "-3", "1.5", empty text and
// a number too big for 64 bits give nullopt.
std::optional<qint64> positivewholenumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// Sizes are upright, width first, in whole points of 1/72 inch.
std::optional<QSize> namedpagesize(const QString &name)
{
    static const struct
    {
        QStringView name;
        int width, height;
    } sizes[] = {
        {u"Letter", 612, 792}, {u"Legal", 612, 1008}, {u"B5", 499, 709},  {u"B4", 709, 1001},
        {u"A5", 419, 595},     {u"A4", 595, 842},     {u"A3", 842, 1191},
    };
    for (const auto &size : sizes)
        if (sametext(name, size.name))
            return QSize(size.width, size.height);
    return std::nullopt;
}

// Just one digit from 1 to 9 counts: "7" gives 7, but "0", "10" and " 7" take the level
// qpdfencryptor returns for 0.
int compressionlevel(QStringView text)
{
    return text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9')
               ? text.at(0).unicode() - '0'
               : qpdfencryptor::compressionlevel(0);
}

} // namespace sorrelin
