#pragma once

#include "examine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace sorrelin {

// The points of a load at which the window refreshes what it shows. A load runs on the
// window's thread and holds its event loop until it ends, so these are its only chances to
// paint; the pauses that let a control paint are the caller's.
enum class LoadStep {
    // The row count may have changed: rewrite the count label.
    Counted,
    // The row of every 30th candidate was added: paint the count label now, then pause.
    EveryThirtieth,
    // Every 20th item of a folder: redraw the list now, then pause.
    EveryTwentieth,
};

// What a load reports while it goes; either member may be empty.
struct LoadProgress
{
    std::function<void(LoadStep step)> step;
    // A line for the top of the status text: a locked PDF, a name that is not UTF-8, a FIFO
    // or a device under an accepted name.
    std::function<void(const QString &line)> statusline;
};

struct LoadResult
{
    int added = 0;
    // The folder of the last file that passed the name test (add-files only): the folder the
    // next dialog starts in. Empty when none passed.
    QString lastfolder;
};

// Puts candidates through the examination and appends their rows to `list`, by the rules of
// the command `adder` names:
//  - AddFiles: `paths` are the chosen files; a refused name only refreshes the count.
//  - AddFolder: `paths` are folders; every item directly inside one is a candidate (hidden
//    ones too, a link standing for its target's name and folder, sub-folders passed over),
//    then each name that is not UTF-8 gets its status line.
//  - Drop: `paths` are the dropped files; refused names and folders are passed over quietly,
//    and the count is left to the caller.
// Candidates are counted from 1 whatever becomes of them, and the 20- and 30-step points
// fall on that count. A candidate whose examination throws is skipped without a message.
// Rows are only appended: a file already in the list gets a second row.
LoadResult loadinputs(Adder adder, const QStringList &paths, FileListModel &list, const LoadProgress &progress = {});

// The local files of a drop, in its order, up to the first item that carries no file.
QStringList droppedfiles(const QList<QUrl> &urls);

} // namespace sorrelin
