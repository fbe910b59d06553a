#pragma once

#include "options/optionset.h"

#include <array>

class QWidget;

namespace sorrelin {

// The controls that hold the options: each option's control is the one under `root` whose
// object name is the option's key (letter case aside), a popup for a popup option, a check box
// for a check box option, a text field for a text option. In the order of optionFields(); a
// slot without such a control is null.
std::array<QWidget *, kOptionCount> optioncontrols(const QWidget *root);

// The controls' values as an option set, and back; an option without a control keeps its value.
OptionSet readoptions(const QWidget *root);
void writeoptions(const QWidget *root, const OptionSet &options);

} // namespace sorrelin
