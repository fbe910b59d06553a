/*
 * Pins down the option model that the settings code builds on: initial values, the row texts of
 * each popup, the field table and the parsing of stored popup values. Popup options hold a row
 * index, not a text, so the tests turn rows into texts with selectedRowText or popupRowText before
 * comparing. The last test covers the repairs applyRestoreFallbacks makes to an option set after
 * its values have been restored.
 */
#include "options/optionset.h"
#include "options/popuplists.h"

#include <gtest/gtest.h>

#include <set>

using namespace sorrelin;

TEST(OptionSet, InitialValuesAreTheControlsInitialValues)
{
    const OptionSet o;
    EXPECT_EQ(selectedRowText(o, &OptionSet::fileformat), "PDF");
    EXPECT_EQ(selectedRowText(o, &OptionSet::picturequality), "100");
    EXPECT_EQ(selectedRowText(o, &OptionSet::pagesize), "As Is");
    EXPECT_EQ(selectedRowText(o, &OptionSet::resizeby), "None");
    EXPECT_EQ(selectedRowText(o, &OptionSet::resizeto), "100");
    EXPECT_EQ(selectedRowText(o, &OptionSet::pdfcompressionlevel), "1");
    EXPECT_EQ(selectedRowText(o, &OptionSet::pdfversionnumber), "PDF 1.4");
    EXPECT_EQ(o.singlepdfname, "Combined.PDF");
    EXPECT_EQ(o.dotsperinch, "150");
    for (const QString *text :
         {&o.savein, &o.pdfauthor, &o.pdfsubject, &o.pdftitle, &o.pdfpassword, &o.pdffullpassword})
        EXPECT_TRUE(text->isEmpty());
    for (bool box : {o.mergealltosinglepdf, o.onestepcheck, o.allowcopy, o.allowprint, o.hidepassword, o.hidepassword1})
        EXPECT_FALSE(box);
}

TEST(OptionSet, PopupRowListsMatchThePreferencesPanel)
{
    EXPECT_EQ(fileformatRows(), QStringList({"PDF", "JPG", "PNG"}));
    EXPECT_EQ(pagesizeRows(), QStringList({"As Is", "Letter", "Legal", "B5", "B4", "A5", "A4", "A3"}));
    EXPECT_EQ(resizebyRows(), QStringList({"None", "Page Size", "Percentage"}));
    EXPECT_EQ(pdfcompressionlevelRows(), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(pdfversionnumberRows(),
              QStringList({"PDF 1.0", "PDF 1.1", "PDF 1.2", "PDF 1.3", "PDF 1.4", "PDF 1.5", "PDF 1.6", "PDF 1.7",
                           "PDF 2.0", "PDF/X-4", "PDF/A 1a", "PDF/A 1b", "PDF/A 2a", "PDF/A 2b", "PDF/A 2u", "PDF/A 3a",
                           "PDF/A 3b", "PDF/A 3u"}));

    // The size is asserted first because at() must not be called past the end. With 20 rows, row 4
    // is "80" and row 19 is "5", which fits steps of 5 down from "100" in row 0.
    ASSERT_EQ(picturequalityRows().size(), 20);
    EXPECT_EQ(picturequalityRows().at(4), "80");
    EXPECT_EQ(picturequalityRows().last(), "5");
    ASSERT_EQ(resizetoRows().size(), 60);
    // Row of a percentage p: (100 - p) / 5 up to 100, p / 10 + 9 above.
    for (int p = 5; p <= 100; p += 5)
        EXPECT_EQ(resizetoRows().at((100 - p) / 5), QString::number(p));
    // The two halves join without a gap: 100 is row 0 and 5 is row 19, then 110 is 11 + 9 = row 20
    // and 500 is 50 + 9 = row 59, which makes the 60 rows asserted above.
    for (int p = 110; p <= 500; p += 10)
        EXPECT_EQ(resizetoRows().at(p / 10 + 9), QString::number(p));

    EXPECT_EQ(popupRows(u"resizeto"), resizetoRows());
    // A text option has no rows, and the lookup by key respects case, so both calls give an empty
    // list.
    EXPECT_TRUE(popupRows(u"pdftitle").isEmpty());
    EXPECT_TRUE(popupRows(u"Resizeto").isEmpty());
    // Rows just below and just above the valid range 0 to 2 give an empty text instead of an
    // out-of-range access.
    EXPECT_EQ(popupRowText(fileformatRows(), -1), QString());
    EXPECT_EQ(popupRowText(fileformatRows(), 3), QString());
    OptionSet none;
    none.pagesize = -1;
    EXPECT_EQ(selectedRowText(none, &OptionSet::pagesize), QString());
}

TEST(OptionSet, FieldTableHoldsEveryOptionOnce)
{
    const auto &fields = optionFields();
    std::set<QString> keys;
    int popups = 0, boxes = 0, texts = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        keys.insert(fields[i].key);
        popups += fields[i].kind == OptionKind::Popup;
        boxes += fields[i].kind == OptionKind::CheckBox;
        texts += fields[i].kind == OptionKind::Text;
        // Ties the two tables together: a key has popup rows exactly when its field is a popup.
        EXPECT_EQ(fields[i].kind == OptionKind::Popup, !popupRows(fields[i].key).isEmpty()) << fields[i].key.data();
        for (size_t j = 0; j < i; ++j) {
            // Two null member pointers compare equal, so each comparison first requires the
            // pointer to be set; otherwise two fields without a popup would count as duplicates.
            const bool same = (fields[i].popup && fields[i].popup == fields[j].popup) ||
                              (fields[i].checkBox && fields[i].checkBox == fields[j].checkBox) ||
                              (fields[i].text && fields[i].text == fields[j].text);
            EXPECT_FALSE(same) << fields[i].key.data() << " and " << fields[j].key.data();
        }
    }
    // The kinds add up to 7 + 6 + 8 = 21 fields, so 21 distinct keys also means that no key occurs
    // twice.
    EXPECT_EQ(keys.size(), 21u);
    EXPECT_EQ(popups, 7);
    EXPECT_EQ(boxes, 6);
    EXPECT_EQ(texts, 8);
    EXPECT_EQ(findOptionField(u"PDFTitle"), nullptr);
    ASSERT_NE(findOptionField(u"PDFTitle", Qt::CaseInsensitive), nullptr);
    EXPECT_EQ(findOptionField(u"PDFTitle", Qt::CaseInsensitive)->text, &OptionSet::pdftitle);
}

TEST(OptionSet, PopupValueIsTheLeadingNumberOfItsText)
{
    const struct
    {
        const char *text;
        int row;
    } cases[] = {
        {"0", 0},
        {"4", 4},
        {"-1", -1},
        {"2.7", 2},
        {"2.9", 2},
        {"abc", 0},
        {"", 0},
        {"3abc", 3},
        {" 3", 3},
        {"+2", 2},
        {"-0.5", 0},
        {"-", 0},
        {".5", 0},
        {"7", 7},
        {"8", -1},
        {"-2", -1},
        {"99999999999999999999", -1},
        {"\u0663", 0}, // Arabic-Indic three is no digit here
    };
    // The second argument is the number of rows, here 8, so "7" is the last valid row and "8"
    // gives -1. Fractions are cut towards zero, text without a leading number gives row 0, and
    // numbers that are negative or too large give -1.
    for (const auto &c : cases)
        EXPECT_EQ(popupRowFromText(QString::fromUtf8(c.text), 8), c.row) << c.text;
}

TEST(OptionSet, RestoreFallbacks)
{
    OptionSet o;
    o.resizeto = -1;
    o.picturequality = -1;
    o.pagesize = -1;
    o.singlepdfname.clear();
    applyRestoreFallbacks(o);
    EXPECT_EQ(o.resizeto, 0);
    EXPECT_EQ(o.picturequality, 4); // "80", not the initial row
    EXPECT_EQ(o.pagesize, -1);
    EXPECT_EQ(o.singlepdfname, "Combine.PDF");

    // Rows 59 and 19 are the last ones of their lists and must survive. A single space is not an
    // empty name, so it stays as well.
    OptionSet kept;
    kept.resizeto = 59;
    kept.picturequality = 19;
    kept.singlepdfname = " ";
    applyRestoreFallbacks(kept);
    EXPECT_EQ(kept.resizeto, 59);
    EXPECT_EQ(kept.picturequality, 19);
    EXPECT_EQ(kept.singlepdfname, " ");

    // One past the last row is treated like no selection at all.
    OptionSet outside;
    outside.resizeto = 60;
    outside.picturequality = 20;
    applyRestoreFallbacks(outside);
    EXPECT_EQ(outside.resizeto, 0);
    EXPECT_EQ(outside.picturequality, 4);
}
