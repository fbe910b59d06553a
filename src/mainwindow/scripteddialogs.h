#pragma once

// A scripted stand-in for the window's dialogs: answers are queued by the test, every request
// and message is recorded, and an unscripted question answers "No" and an unscripted dialog
// cancels, so nothing ever blocks.

#include "mainwindow/dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sorrelin {

class ScriptedDialogs final : public Dialogs
{
public:
    void showMessage(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }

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

    std::optional<QString> chooseSaveFile(const SaveDialogRequest &request) override
    {
        saveRequests.push_back(request);
        return take(saveAnswers);
    }

    std::optional<QString> chooseOpenFile(const OpenDialogRequest &request) override
    {
        openRequests.push_back(request);
        return take(openAnswers);
    }

    // Queued answers, first one first; nothing (or an empty queue) is a cancel.
    QList<bool> yesNoAnswers;
    QList<std::optional<QStringList>> filesAnswers;
    QList<std::optional<QString>> folderAnswers;
    QList<std::optional<QString>> saveAnswers;
    QList<std::optional<QString>> openAnswers;
    std::function<void(const QString &)> onMessage;
    std::function<void(const QString &)> onQuestion;

    QStringList messages;
    QStringList questions;
    std::vector<FilesRequest> filesRequests;
    std::vector<FolderRequest> folderRequests;
    std::vector<SaveDialogRequest> saveRequests;
    std::vector<OpenDialogRequest> openRequests;

private:
    template <typename T>
    static std::optional<T> take(QList<std::optional<T>> &queue)
    {
        return queue.isEmpty() ? std::nullopt : queue.takeFirst();
    }
};

} // namespace sorrelin
