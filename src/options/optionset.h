#pragma once

#include <QAnyStringView>
#include <QLatin1String>
#include <QString>

#include <array>

namespace sorrelin {

// The 21 conversion options as the window's controls hold them: a popup as its selected row
// index (-1 for no selected row, rows as in popuplists.h), a check box as its ticked state, a
// text field as its text, unchanged. Member names are the stored option keys; the initial
// values are the controls' initial values.
struct OptionSet
{
    int fileformat = 0; // "PDF"
    bool mergealltosinglepdf = false;
    QString singlepdfname = QStringLiteral("Combined.PDF");
    QString savein;
    bool onestepcheck = false;
    QString pdfauthor;
    QString pdfsubject;
    QString pdftitle;
    int picturequality = 0; // "100"
    int pagesize = 0;       // "As Is"
    int resizeby = 0;       // "None"
    int resizeto = 0;       // "100"
    QString dotsperinch = QStringLiteral("150");
    int pdfcompressionlevel = 0; // "1"
    bool allowcopy = false;
    bool allowprint = false;
    QString pdfpassword;     // viewing password
    QString pdffullpassword; // master password
    bool hidepassword = false;
    bool hidepassword1 = false;
    int pdfversionnumber = 4; // "PDF 1.4"

    bool operator==(const OptionSet &) const = default;
};

enum class OptionKind { Popup, CheckBox, Text };

// One option: its key and the member that holds it (exactly one pointer is set, after `kind`).
struct OptionField
{
    QLatin1String key;
    OptionKind kind;
    int OptionSet::*popup = nullptr;
    bool OptionSet::*checkBox = nullptr;
    QString OptionSet::*text = nullptr;
};

inline constexpr int kOptionCount = 21;

// All options, in the order in which the preferences store writes them.
const std::array<OptionField, kOptionCount> &optionFields();

// The option named `key`, or nullptr.
const OptionField *findOptionField(QAnyStringView key, Qt::CaseSensitivity cs = Qt::CaseSensitive);

// Whether `key` names one of the two password options (kept in the credential store, and
// written into a profile encoded).
bool ispasswordoption(QLatin1String key);

// The row text of a popup option's selected row; empty for no selected row.
QString selectedRowText(const OptionSet &options, int OptionSet::*popup);

// A stored popup value as a row index: the text's leading decimal number (0 when it has none),
// truncated toward zero; -1, and any number outside 0 .. rowCount - 1, give -1 (no selected
// row, as a popup holds an index it does not have).
int popupRowFromText(QStringView text, int rowCount);

// After every restore: `resizeto` without a selected row gets row 0 ("100"), `picturequality`
// without one row 4 ("80"), and an exactly empty `singlepdfname` becomes "Combine.PDF".
void applyRestoreFallbacks(OptionSet &options);

} // namespace sorrelin
