#pragma once

// A scripted stand-in for the profile dialogs and the busy wheel: answers are queued by the
// test, every request and message is recorded, and an unscripted dialog cancels, so nothing
// ever blocks. The window's scripted dialogs build on the same class.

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
        if (onChange)
            onChange(visible);
    }

    std::function<void(bool)> onChange;
    bool visible = false;
    QList<bool> changes;
};

// `Base` is ProfileDialogs or an interface derived from it.
template <typename Base = ProfileDialogs>
class ScriptedProfileDialogs : public Base
{
public:
    void showMessage(const QString &text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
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
    QList<std::optional<QString>> saveAnswers;
    QList<std::optional<QString>> openAnswers;
    std::function<void(const QString &)> onMessage;

    QStringList messages;
    std::vector<SaveDialogRequest> saveRequests;
    std::vector<OpenDialogRequest> openRequests;

protected:
    template <typename T>
    static std::optional<T> take(QList<std::optional<T>> &queue)
    {
        return queue.isEmpty() ? std::nullopt : queue.takeFirst();
    }
};

} // namespace sorrelin::fixtures
