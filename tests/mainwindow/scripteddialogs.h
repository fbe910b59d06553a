#pragma once

// A scripted stand-in for the window's dialogs: besides the profile dialogs, an unscripted
// question answers "No" and an unscripted file or folder dialog cancels.

#include "mainwindow/dialogs.h"
#include "support/scriptedprofiledialogs.h"

namespace sorrelin {

class ScriptedDialogs final : public fixtures::ScriptedProfileDialogs<Dialogs>
{
public:
    bool askYesNo(const QString &message) override
    {
        questions << message;
        if (onQuestion)
            onQuestion(message);
        return yesNoAnswers.isEmpty() ? false : yesNoAnswers.takeFirst();
    }

    std::optional<QStringList> chooseFiles(const FilesRequest &request) override
    {
        filesRequests.push_back(request);
        return take(filesAnswers);
    }

    std::optional<QString> chooseFolder(const FolderRequest &request) override
    {
        folderRequests.push_back(request);
        return take(folderAnswers);
    }

    QList<bool> yesNoAnswers;
    QList<std::optional<QStringList>> filesAnswers;
    QList<std::optional<QString>> folderAnswers;
    std::function<void(const QString &)> onQuestion;

    QStringList questions;
    std::vector<FilesRequest> filesRequests;
    std::vector<FolderRequest> folderRequests;
};

} // namespace sorrelin
