#pragma once

#include "mainwindow/dialogs.h"
#include "system/guard.h"

namespace sorrelin {

// Runs a window handler's body so that no exception leaves it; the user is told what failed
// (with no `dialogs`, it is only logged).
template <typename Body>
bool guarded(Dialogs *dialogs, const char *what, Body &&body)
{
    if (!dialogs)
        return guardedcall(what, std::forward<Body>(body));
    return guardedcall(what, std::forward<Body>(body),
                       [dialogs](const QString &message) { dialogs->showMessage(message); });
}

} // namespace sorrelin
