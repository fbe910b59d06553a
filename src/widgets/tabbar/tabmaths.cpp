/*
 * Bounds doubles and converts them to qint64, without casting NaN or out-of-range values, which is
 * undefined behaviour in C++.
 */
#include "widgets/tabbar/tabmaths.h"

#include <cmath>
#include <limits>

namespace sorrelin::TabMaths {

double Clamp(double value, double minimum, double maximum)
{
    // Tested first, so with minimum 10 and maximum 5 a value of 7 gives 5.
    if (value > maximum)
        return maximum;
    if (value < minimum)
        return minimum;
    return value;
}

qint64 Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double kLimit = 9.2e18; // inside qint64's range
    if (value >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (value <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

} // namespace sorrelin::TabMaths
