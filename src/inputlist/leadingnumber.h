#pragma once

#include <QString>

namespace sorrelin {

// The numeric value of a text: its leading decimal number (blanks before it and a sign
// allowed, a fraction kept), 0 when it has none. File names sort by it, and the number
// options read their popup texts with it.
double leadingnumber(const QString &text);

} // namespace sorrelin
