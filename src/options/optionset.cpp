/*
 * Describes the options as a table that pairs a key with a pointer to the OptionSet member holding
 * its value, so that callers can read and write options generically. Lookups by key or by member
 * walk this one table. For stored values, popupRowFromText may yield -1, which
 * applyRestoreFallbacks then replaces for resizeto and picturequality but leaves in the other
 * popups.
 */
#include "options/optionset.h"

#include "options/popuplists.h"

#include <limits>

namespace sorrelin {

namespace {

constexpr OptionField popup(const char *key, int OptionSet::*member)
{
    return {QLatin1String(key), OptionKind::Popup, member, nullptr, nullptr};
}

constexpr OptionField checkBox(const char *key, bool OptionSet::*member)
{
    return {QLatin1String(key), OptionKind::CheckBox, nullptr, member, nullptr};
}

constexpr OptionField text(const char *key, QString OptionSet::*member)
{
    return {QLatin1String(key), OptionKind::Text, nullptr, nullptr, member};
}

} // namespace

const std::array<OptionField, kOptionCount> &optionFields()
{
    // The number of entries must match kOptionCount: extra ones do not compile, while missing ones
    // would leave blank fields at the end of the array.
    static const std::array<OptionField, kOptionCount> fields{
        popup("picturequality", &OptionSet::picturequality),
        popup("pdfversionnumber", &OptionSet::pdfversionnumber),
        popup("pagesize", &OptionSet::pagesize),
        popup("resizeby", &OptionSet::resizeby),
        popup("fileformat", &OptionSet::fileformat),
        checkBox("onestepcheck", &OptionSet::onestepcheck),
        popup("pdfcompressionlevel", &OptionSet::pdfcompressionlevel),
        popup("resizeto", &OptionSet::resizeto),
        text("savein", &OptionSet::savein),
        checkBox("mergealltosinglepdf", &OptionSet::mergealltosinglepdf),
        text("pdfauthor", &OptionSet::pdfauthor),
        text("pdfsubject", &OptionSet::pdfsubject),
        text("pdftitle", &OptionSet::pdftitle),
        text("singlepdfname", &OptionSet::singlepdfname),
        text("pdfpassword", &OptionSet::pdfpassword),
        text("dotsperinch", &OptionSet::dotsperinch),
        checkBox("hidepassword", &OptionSet::hidepassword),
        text("pdffullpassword", &OptionSet::pdffullpassword),
        checkBox("hidepassword1", &OptionSet::hidepassword1),
        checkBox("allowprint", &OptionSet::allowprint),
        checkBox("allowcopy", &OptionSet::allowcopy),
    };
    return fields;
}

const OptionField *findOptionField(QAnyStringView key, Qt::CaseSensitivity cs)
{
    for (const OptionField &field : optionFields()) {
        if (QAnyStringView::compare(key, field.key, cs) == 0)
            return &field;
    }
    return nullptr;
}

bool ispasswordoption(QLatin1String key)
{
    return key == QLatin1String("pdfpassword") || key == QLatin1String("pdffullpassword");
}

QString selectedRowText(const OptionSet &options, int OptionSet::*popup)
{
    for (const OptionField &field : optionFields()) {
        // Check box and text fields hold a null popup pointer, so they do not match a real popup
        // member.
        if (field.popup == popup)
            return popupRowText(popupRows(field.key), options.*popup);
    }
    return QString();
}

int popupRowFromText(QStringView text, int rowCount)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // Only the whole part counts (truncation toward zero); a fraction or anything else after
    // the digits ends the number.
    qint64 value = 0;
    // The cap is 2147483648, one more than an int row count can be, so a long number stays out of
    // range instead of overflowing: 99999999999 stops at the cap and yields -1.
    constexpr qint64 cap = qint64(std::numeric_limits<int>::max()) + 1;
    // isDigit also accepts digits of other scripts, for which subtracting '0' would not give the
    // digit's value; the check below 128 ends the number there.
    for (; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128; ++i)
        value = qMin(cap, value * 10 + (text.at(i).unicode() - u'0'));
    if (negative)
        value = -value;
    // With 20 rows, "4.9" gives 4 and "-0.5" gives 0, while "-1" and "20" give -1.
    return value >= 0 && value < rowCount ? int(value) : -1;
}

// An empty row text can stand for a missing row here because neither list contains an empty
// string.
void applyRestoreFallbacks(OptionSet &options)
{
    // An index the popup does not have is no selected row either.
    if (popupRowText(resizetoRows(), options.resizeto).isEmpty())
        options.resizeto = 0;
    if (popupRowText(picturequalityRows(), options.picturequality).isEmpty())
        options.picturequality = 4;
    if (options.singlepdfname.isEmpty())
        options.singlepdfname = QStringLiteral("Combine.PDF");
}

} // namespace sorrelin
