#include "startcheck.h"

#include "engine/runtexts.h"
#include "inputlist/filelistmodel.h"
#include "options/optionset.h"
#include "runs/runstarter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <cerrno>

#include <unistd.h>

namespace sorrelin {

namespace {

// How many unusable input folders a "[Source Folder]" refusal names.
constexpr qsizetype kFoldersNamed = 5;

// "FOLDER does not exist", "FOLDER cannot be written: REASON" ...
QString folderline(const QString &folder, const FolderState &state)
{
    switch (state.kind) {
    case FolderState::Missing:
        return QStringLiteral("%1 does not exist").arg(folder);
    case FolderState::NotAFolder:
        return QStringLiteral("%1 is not a folder").arg(folder);
    case FolderState::NotWritable:
        return QStringLiteral("%1 cannot be written: %2").arg(folder, state.reason);
    case FolderState::Writable:
        break;
    }
    return folder;
}

// A page folder's run makes its missing output folder, though no parents of it.
bool madebytherun(const QString &folder, const FolderProbe &probe)
{
    if (QFileInfo(folder).isSymLink())
        return false;
    const QString parent = QFileInfo(QDir::cleanPath(folder)).path();
    return probe(parent).kind == FolderState::Writable;
}

StartCheck unusable(const QString &message)
{
    return {StartCheck::SaveInUnusable, message};
}

// The folder check: the split rows each write into outputfolder(savein, row folder), a merge
// into the first row's.
StartCheck checkfolders(const FileListModel &list, const OptionSet &options, const RunOptions &run,
                        const FolderProbe &probe)
{
    if (run.imageformat == OutputFormat::Other)
        return {}; // such a run writes nothing
    const bool merge = run.imageformat == OutputFormat::Pdf && options.mergealltosinglepdf;
    const bool pageFiles = run.imageformat != OutputFormat::Pdf;

    if (merge || !sametext(options.savein.trimmed(), kSourceFolder)) {
        const QString folder = outputfolder(options.savein, list.cell(0, FileListModel::FolderColumn));
        const FolderState state = probe(folder);
        if (state.kind == FolderState::Writable ||
            (pageFiles && state.kind == FolderState::Missing && madebytherun(folder, probe)))
            return {};
        return unusable(QStringLiteral("The Save In folder ") + folderline(folder, state));
    }

    // Each input's own folder: refused only when none of them can take the files.
    QStringList lines;
    QSet<QString> seen;
    for (int row = 0; row < list.count(); ++row) {
        const QString folder = list.cell(row, FileListModel::FolderColumn);
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        const FolderState state = probe(folder);
        if (state.kind == FolderState::Writable)
            return {};
        lines << folderline(folder, state);
    }
    const qsizetype more = lines.size() - kFoldersNamed;
    if (more > 0) {
        lines.resize(kFoldersNamed);
        lines << QStringLiteral("and %1 more").arg(more);
    }
    return unusable(QStringLiteral("The Save In folder is %1, and no input's own folder can be written:\n%2")
                        .arg(kSourceFolder, lines.join(u'\n')));
}

} // namespace

FolderState probefolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return {FolderState::Missing, {}};
    if (!info.isDir())
        return {FolderState::NotAFolder, {}};
    // The kernel's answer, which holds for root too on a read-only or immutable folder.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return {FolderState::NotWritable, qt_error_string(errno)};
    return {};
}

StartCheck checkstart(const FileListModel &list, const OptionSet &options, const FolderProbe &probe)
{
    if (list.count() <= 0)
        return {StartCheck::NothingToProcess, QStringLiteral("There is Nothing to Process")};
    if (options.savein.trimmed().isEmpty())
        return {StartCheck::SaveInMissing, QStringLiteral("Please Enter the Save In Folder Details before proceeding")};

    const RunOptions run = captureoptions(options);
    if (StartCheck folders = checkfolders(list, options, run, probe); !folders.ready())
        return folders;

    // Page files sized by "Page Size" take their pixels from the resolution.
    if (run.imageformat != OutputFormat::Pdf && run.mresizeby == ResizeMode::PageSize && !run.mresolution)
        return {StartCheck::DotsPerInchInvalid,
                QStringLiteral("The Dots Per Inch \"%1\" is not a positive whole number, which JPG and PNG pages "
                               "sized by \"Page Size\" need")
                    .arg(options.dotsperinch)};

    if (run.imageformat == OutputFormat::Pdf && options.mergealltosinglepdf) {
        // The name as the starter completes it and the merge worker reads it.
        QString name = options.singlepdfname;
        if (!sametext(name.right(4), u".PDF"))
            name += QStringLiteral(".pdf");
        const QString file = QFileInfo(name).fileName();
        if (file.left(file.size() - 4).trimmed().isEmpty())
            return {StartCheck::CombinedFilenameMissing,
                    QStringLiteral("Please Enter the Combined Filename before proceeding")};
    }
    return {};
}

} // namespace sorrelin
