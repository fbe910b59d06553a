/*
 * Checks the link between an OptionSet and the window's controls in both directions. One test
 * matches options and controls against each other; the other writes a set with applyoptions and
 * expects currentoptions to give it back equal.
 */
#include "windowfixture.h"

#include "mainwindow/optionbinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace sorrelin;
using sorrelin::fixtures::WindowTest;

namespace {

// Every value different from the option's initial one, and a popup row each popup has.
OptionSet changedOptions()
{
    // A new option needs a line here: left at its initial value, it would come back equal even if
    // its control were never set.
    OptionSet o;
    o.fileformat = 1;
    o.mergealltosinglepdf = true;
    o.singlepdfname = "all.pdf";
    o.savein = "/out/";
    o.onestepcheck = true;
    o.pdfauthor = "author";
    o.pdfsubject = "subject";
    o.pdftitle = "title";
    o.picturequality = 3;
    o.pagesize = 2;
    o.resizeby = 1;
    o.resizeto = 5;
    o.dotsperinch = "300";
    o.pdfcompressionlevel = 6;
    o.allowcopy = true;
    o.allowprint = true;
    o.pdfpassword = "view";
    o.pdffullpassword = "master";
    o.hidepassword = true;
    o.hidepassword1 = true;
    o.pdfversionnumber = 2;
    return o;
}

} // namespace

TEST_F(WindowTest, EveryOptionHasItsControlAndEveryControlItsOption)
{
    makewindow();
    const std::array<QWidget *, kOptionCount> controls = optioncontrols(window->content());
    // Controls and option fields share one order, so a missing control can be named by the key at
    // its index.
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_NE(controls[i], nullptr) << optionFields()[i].key.data();

    // Each popup, check box and text field of the window holds an option, but the preview's
    // page popup.
    const QList<QWidget *> bound(controls.begin(), controls.end());
    for (QWidget *control : window->content()->findChildren<QWidget *>()) {
        if (!qobject_cast<QComboBox *>(control) && !qobject_cast<QCheckBox *>(control) &&
            !qobject_cast<QLineEdit *>(control))
            continue;
        if (control == window->viewpageno)
            continue;
        EXPECT_TRUE(bound.contains(control)) << control->objectName().toStdString();
    }
}

TEST_F(WindowTest, OptionsGoIntoTheControlsAndComeBackUnchanged)
{
    makewindow();
    EXPECT_EQ(window->currentoptions(), OptionSet());
    const OptionSet changed = changedOptions();
    // With equal sets the round trip below would prove nothing.
    ASSERT_NE(changed, OptionSet());
    window->applyoptions(changed);
    EXPECT_EQ(window->currentoptions(), changed);
    // Some controls are read directly, since matching mistakes in writing and reading would cancel
    // out in the round trip.
    EXPECT_EQ(window->DotsPerInch->text(), "300");
    EXPECT_EQ(window->pdfversionnumber->currentIndex(), 2);
    EXPECT_TRUE(window->hidepassword1->isChecked());

    // No selected row comes back as none.
    OptionSet none = changed;
    // -1 is the index of a combo box without a selection; it must not turn into row 0.
    none.pagesize = -1;
    window->applyoptions(none);
    EXPECT_EQ(window->currentoptions(), none);
}
