#pragma once

#include <QString>

namespace sorrelin {

// What the preview shows, shared by the file list, the Clear List commands and the preview.
// The main window carries these under their own names.
struct PreviewSelection
{
    // The list row the user selected last; -1 for none since start or the last Clear List.
    qint64 nowrow = -1;
    // The row last handed to the preview (the list's "Remove" takes it); -1 once it is gone.
    qint64 theid = 0;
    // The file whose pages the preview renders, a plain path (never handed to a shell); empty
    // for none.
    QString thename;
    // False while the page popup is being refilled and after a load or Clear List, so that
    // only the user's own page choices render.
    bool didclick = false;
    // The full-page view window is open and follows the preview.
    bool ispreviewopen = false;
};

} // namespace sorrelin
