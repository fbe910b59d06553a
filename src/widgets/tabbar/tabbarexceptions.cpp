/*
 * Converts the message to UTF-8 for std::runtime_error; Message() decodes it back.
 */
#include "widgets/tabbar/tabbarexceptions.h"

namespace sorrelin {

RuntimeException::RuntimeException(const QString &message, int errorNumber)
    : std::runtime_error(message.toStdString()), m_errorNumber(errorNumber)
{
}

} // namespace sorrelin
