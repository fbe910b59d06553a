#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace sorrelin {

// The outcome of a step that can fail: success, or failure with a message for the log.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(true, QString()); }
    static Status failure(const QString &message) { return Status(false, message); }

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }

private:
    Status(bool ok, const QString &error) : m_ok(ok), m_error(error) {}

    bool m_ok = false;
    QString m_error;
};

// A value, or the reason there is none.
template <typename T>
class [[nodiscard]] Result
{
public:
    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(const QString &message) { return Result(Status::failure(message)); }
    static Result failure(const Status &status) { return Result(Status::failure(status.error())); }

    bool ok() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const QString &error() const { return m_status.error(); }
    const Status &status() const { return m_status; }

private:
    explicit Result(T value) : m_status(Status::success()), m_value(std::move(value)) {}
    explicit Result(const Status &status) : m_status(status) {}

    Status m_status;
    std::optional<T> m_value;
};

} // namespace sorrelin
