// What the window shows while a loader holds its event loop.
#include "mainwindow/mainwindow.h"

#include "mainwindow/filelistview.h"
#include "system/pause.h"

namespace sorrelin {

LoadProgress mainwindow::loadprogress()
{
    LoadProgress progress;
    progress.step = [this](LoadStep step) {
        switch (step) {
        case LoadStep::Counted:
            setnoofphotos();
            break;
        case LoadStep::EveryThirtieth:
            showcount();
            pauseseconds(0.08);
            break;
        case LoadStep::EveryTwentieth:
            // Painted now: the loader does not return to the event loop before it ends.
            Listbox1->viewport()->repaint();
            pauseseconds(0.1);
            break;
        }
    };
    progress.statusline = [this](const QString &line) { prependstatus(line); };
    return progress;
}

} // namespace sorrelin
