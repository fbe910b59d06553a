/*
 * Implements the dialog and wheel interfaces without a window, so that a test decides what the
 * user answers and sees afterwards what was asked and shown. Each call is recorded first; then the
 * answer is returned or the optional callback runs.
 */
#pragma once

// A scripted stand-in for the window's profile dialogs and busy wheel.

#include "options/profilecommands.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sorrelin::fixtures {

class ScriptedBusyWheel final : public BusyWheel
{
public:
    void setBusyVisible(bool visible) override
    {
        this->visible = visible;
        changes << visible;
        // The state is stored before the callback runs, so it is kept even if the callback throws.
        if (onChange)
            onChange(visible);
    }

    std::function<void(bool)> onChange;
    bool visible = false;
    QList<bool> changes;
};

class ScriptedDialogs final : public ProfileDialogs
{
public:
    std::optional<QString> chooseSaveFile(const SaveDialogRequest &request) override
    {
        saveRequests.push_back(request);
        return saveAnswer;
    }

    std::optional<QString> chooseOpenFile(const OpenDialogRequest &request) override
    {
        openRequests.push_back(request);
        return openAnswer;
    }

    void showMessage(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }

    // The answer is not used up: every request gets the same one until the test changes it.
    std::optional<QString> saveAnswer; // nothing: the user cancels
    std::optional<QString> openAnswer;
    std::function<void(const QString &)> onMessage;

    std::vector<SaveDialogRequest> saveRequests;
    std::vector<OpenDialogRequest> openRequests;
    QStringList messages;
};

} // namespace sorrelin::fixtures
