#pragma once

#include <QString>

#include <functional>

namespace sorrelin {

class FileListModel;
struct OptionSet;

// Whether a run may start, checked once before the starter is called. The window shows the
// message in a dialog, the bench on stderr.
struct StartCheck
{
    enum Problem {
        Ready,
        NothingToProcess,
        SaveInMissing,
        SaveInUnusable, // the folder the outputs go into cannot take them
        DotsPerInchInvalid,
        CombinedFilenameMissing,
    };
    Problem problem = Ready;
    // The user's message; empty when ready.
    QString message;

    bool ready() const { return problem == Ready; }
};

// What a folder is to a run that writes files into it.
struct FolderState
{
    enum Kind { Writable, Missing, NotAFolder, NotWritable };
    Kind kind = Writable;
    QString reason; // NotWritable: the system's reason
};

// The folder as it stands: an existing folder the program may write and enter, or why not.
FolderState probefolder(const QString &folder);
using FolderProbe = std::function<FolderState(const QString &folder)>;

// Refuses, in this order: an empty list; a Save In text that is empty once trimmed; a folder
// the outputs cannot go into (for "[Source Folder]", only when no input's own folder can take
// them); for JPG or PNG output sized by "Page Size", a Dots Per Inch text that is not a
// positive whole number; for a merge, a Combined Filename that leaves the file no name.
// Each refusal stands for a run in which every input would fail.
StartCheck checkstart(const FileListModel &list, const OptionSet &options, const FolderProbe &probe = probefolder);

} // namespace sorrelin
