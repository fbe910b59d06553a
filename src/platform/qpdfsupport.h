#pragma once

// Private helpers shared by the qpdf users of the platform layer.

#include <QString>

#include <qpdf/QPDF.hh>

#include <memory>
#include <string>

namespace sorrelin::qpdfsupport {

// A QPDF whose warnings and messages are collected, never printed.
std::shared_ptr<QPDF> quietqpdf();

// A number as PDF writes it: no exponent, at most four decimals, no trailing zeros.
std::string pdfnumber(double value);

} // namespace sorrelin::qpdfsupport
