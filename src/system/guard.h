#pragma once

#include <QString>
#include <QtDebug>

#include <exception>
#include <functional>

namespace sorrelin {

// Runs a handler body so that no exception leaves it. What failed is logged and, when `tell`
// is given, handed to it as "WHAT failed: REASON" (or "WHAT failed." without a reason), for
// the user to read. Returns whether the body ran through.
template <typename Body>
bool guardedcall(const char *what, Body &&body, const std::function<void(const QString &)> &tell = {})
{
    try {
        body();
        return true;
    } catch (const std::exception &e) {
        qWarning("%s failed: %s", what, e.what());
        if (tell)
            tell(QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        qWarning("%s failed", what);
        if (tell)
            tell(QStringLiteral("%1 failed.").arg(QLatin1String(what)));
    }
    return false;
}

} // namespace sorrelin
