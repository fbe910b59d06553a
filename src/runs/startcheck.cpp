/*
 * Checks the file list and then the Save In text, returning the first problem found or a default
 * StartCheck, which reads as ready.
 */
#include "startcheck.h"

#include "inputlist/filelistmodel.h"
#include "options/optionset.h"

namespace sorrelin {

StartCheck checkstart(const FileListModel &list, const OptionSet &options)
{
    if (list.count() <= 0)
        return {StartCheck::NothingToProcess, QStringLiteral("There is Nothing to Process")};
    if (options.savein.trimmed().isEmpty())
        return {StartCheck::SaveInMissing, QStringLiteral("Please Enter the Save In Folder Details before proceeding")};
    return {};
}

} // namespace sorrelin
