#pragma once

#include "platform/result.h"

#include <QString>

namespace sorrelin {

// Puts a copy of `source` at `destination` atomically: the copy is written into a temporary
// file in the destination's folder and renamed over it, so the destination is never missing
// and never half written. The destination keeps its permissions.
Status replacefile(const QString &source, const QString &destination);

// Removes a file when the guard goes, on every path out of a call.
class RemoveOnExit
{
public:
    explicit RemoveOnExit(QString path) : m_path(std::move(path)) {}
    ~RemoveOnExit();
    RemoveOnExit(const RemoveOnExit &) = delete;
    RemoveOnExit &operator=(const RemoveOnExit &) = delete;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace sorrelin
