#pragma once

#include "mainwindow/dialogs.h"

#include <QString>
#include <QtDebug>

#include <exception>

namespace sorrelin {

// Runs a handler body so that no exception leaves it: the user is told what failed.
template <typename Body>
void guarded(Dialogs *dialogs, const char *what, Body body)
{
    try {
        body();
    } catch (const std::exception &e) {
        qWarning("%s failed: %s", what, e.what());
        if (dialogs)
            dialogs->showMessage(
                QStringLiteral("%1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    } catch (...) {
        qWarning("%s failed", what);
        if (dialogs)
            dialogs->showMessage(QStringLiteral("%1 failed.").arg(QLatin1String(what)));
    }
}

} // namespace sorrelin
