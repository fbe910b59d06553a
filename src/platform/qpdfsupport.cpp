/*
 * Makes QPDF objects whose log output is thrown away, and turns doubles into plain decimal text
 * for PDF syntax.
 */
#include "qpdfsupport.h"

#include <qpdf/QPDFLogger.hh>

#include <cmath>

namespace sorrelin::qpdfsupport {

std::shared_ptr<QPDF> quietqpdf()
{
    auto qpdf = std::make_shared<QPDF>();
    qpdf->setSuppressWarnings(true);
    auto logger = QPDFLogger::create();
    logger->setInfo(logger->discard());
    logger->setWarn(logger->discard());
    logger->setError(logger->discard());
    qpdf->setLogger(logger);
    return qpdf;
}

std::string pdfnumber(double value)
{
    if (!std::isfinite(value))
        return "0";
    QString text = QString::number(value, 'f', 4);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A tiny negative keeps its sign until here: -0.00001 becomes "-0.0000", is trimmed to "-0"
    // and ends as "0".
    if (text == u"-0")
        text = QStringLiteral("0");
    return text.toStdString();
}

} // namespace sorrelin::qpdfsupport
