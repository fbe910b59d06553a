/*
 * Reads a decimal number digit by digit from the start of a text and ignores whatever follows, so
 * "12 pages" gives 12.
 */
#include "inputlist/leadingnumber.h"

namespace sorrelin {

double leadingnumber(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    double sign = 1;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        sign = text[i] == u'-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    bool any = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        any = true;
    }
    if (i < text.size() && text[i] == u'.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, scale /= 10) {
            value += (text[i].unicode() - u'0') * scale;
            any = true;
        }
    }
    // "-3.5x" reaches this point with value 3.5 and sign -1, giving -3.5; a lone "-" or "." has no
    // digit and gives 0.
    return any ? sign * value : 0;
}

} // namespace sorrelin
