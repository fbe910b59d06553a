/*
 * Helpers around qpdf that work independently: a silent document, number text for PDF syntax, and
 * failure text from exceptions.
 */
#include "pdf/qpdfsupport.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>

#include <cmath>

namespace sorrelin::qpdfsupport {

std::shared_ptr<QPDF> quietqpdf()
{
    auto qpdf = std::make_shared<QPDF>();
    qpdf->setSuppressWarnings(true);
    // A logger of its own keeps the discarding away from qpdf's shared default logger.
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    qpdf->setLogger(logger);
    return qpdf;
}

std::string pdfnumber(double value)
{
    // PDF has no syntax for infinity or NaN.
    if (!std::isfinite(value))
        return "0";
    QString text = QString::number(value, 'f', 4);
    // 12.5 goes from "12.5000" to "12.5", and 3 from "3.0000" to "3".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative such as -0.00001 rounds to "-0.0000" and is trimmed to "-0".
    if (text == u"-0")
        text = QStringLiteral("0");
    return text.toStdString();
}

QString failuretext(const std::exception &e)
{
    // The detail leaves out the file name and position that what() includes.
    if (const auto *qpdf = dynamic_cast<const QPDFExc *>(&e))
        return QString::fromStdString(qpdf->getMessageDetail());
    return QString::fromUtf8(e.what());
}

} // namespace sorrelin::qpdfsupport
