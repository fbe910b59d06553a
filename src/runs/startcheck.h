#pragma once

#include <QString>

namespace sorrelin {

class FileListModel;
struct OptionSet;

// Whether a run may start, checked once before the starter is called. The window shows the
// message in a dialog, the bench on stderr.
struct StartCheck
{
    enum Problem { Ready, NothingToProcess, SaveInMissing };
    Problem problem = Ready;
    // The user's message; empty when ready.
    QString message;

    bool ready() const { return problem == Ready; }
};

// Refuses an empty list, then a Save In text that is empty once trimmed ("[Source Folder]"
// passes).
StartCheck checkstart(const FileListModel &list, const OptionSet &options);

} // namespace sorrelin
