#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace sorrelin {

// What a caller may need to tell apart about a failure; most failures need nothing and are Other.
enum class FailureKind {
    Other,
    NotFound,    // what was asked for is not there: an answer, not a fault
    Locked,      // it needs a password, and none or the wrong one was given
    Unsupported, // the target cannot take what was asked, so no other road is tried
};

// The outcome of a step that can fail: success, or failure with a message for the log.
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(true, QString(), FailureKind::Other); }
    static Status failure(const QString &message, FailureKind kind = FailureKind::Other)
    {
        return Status(false, message, kind);
    }

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }
    // The kind of the failure; Other for a success.
    FailureKind kind() const { return m_kind; }

private:
    Status(bool ok, const QString &error, FailureKind kind) : m_ok(ok), m_error(error), m_kind(kind) {}

    bool m_ok = false;
    QString m_error;
    FailureKind m_kind = FailureKind::Other;
};

// A value, or the reason there is none.
template <typename T>
class [[nodiscard]] Result
{
public:
    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(const QString &message, FailureKind kind = FailureKind::Other)
    {
        return Result(Status::failure(message, kind));
    }
    static Result failure(const Status &status) { return Result(Status::failure(status.error(), status.kind())); }

    bool ok() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    // The value, or `fallback` when there is none.
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }
    const QString &error() const { return m_status.error(); }
    FailureKind kind() const { return m_status.kind(); }
    const Status &status() const { return m_status; }

private:
    explicit Result(T value) : m_status(Status::success()), m_value(std::move(value)) {}
    explicit Result(const Status &status) : m_status(status) {}

    Status m_status;
    std::optional<T> m_value;
};

} // namespace sorrelin
