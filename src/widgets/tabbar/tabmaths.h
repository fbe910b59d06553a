#pragma once

#include <QtGlobal>

namespace sorrelin::TabMaths {

// The maximum when value is above it, else the minimum when value is below that, else value
// (a NaN comes back unchanged).
double Clamp(double value, double minimum, double maximum);

// Truncates toward zero; NaN gives 0 and out-of-range values saturate.
qint64 Truncate(double value);

} // namespace sorrelin::TabMaths
