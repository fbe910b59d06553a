#pragma once

// Private helpers shared by the qpdf users of this folder.

#include <QString>

#include <qpdf/QPDF.hh>

#include <exception>
#include <memory>
#include <string>

namespace sorrelin::qpdfsupport {

// A QPDF whose warnings and messages are collected, never printed.
std::shared_ptr<QPDF> quietqpdf();

// A number as PDF writes it: no exponent, at most four decimals, no trailing zeros.
std::string pdfnumber(double value);

// What went wrong, in a failure's text: qpdf's own detail, or the exception's message.
QString failuretext(const std::exception &e);

} // namespace sorrelin::qpdfsupport
