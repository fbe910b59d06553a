#pragma once

#include <QString>

#include <stdexcept>

namespace sorrelin {

// The failures the tab strip raises: a message and an error number (always 0 here).
class RuntimeException : public std::runtime_error
{
public:
    explicit RuntimeException(const QString &message, int errorNumber = 0);

    QString Message() const { return QString::fromUtf8(what()); }
    int ErrorNumber() const { return m_errorNumber; }

private:
    int m_errorNumber;
};

class OutOfBoundsException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

class NilObjectException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

class InvalidArgumentException : public RuntimeException
{
public:
    using RuntimeException::RuntimeException;
};

} // namespace sorrelin
