/*
 * Prepends a line to a text; the separator is added even when the text was empty.
 */
#include "statustext.h"

namespace sorrelin {

void prependline(QString &text, const QString &line)
{
    text = line + kLineSeparator + text;
}

} // namespace sorrelin
