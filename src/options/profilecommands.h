#pragma once

#include "options/optionset.h"

#include <QString>

#include <functional>
#include <optional>

namespace sorrelin {

struct SaveDialogRequest
{
    QString title;
    // A line of explanation. A file dialog has no message line of its own: the window's dialog
    // shows it as a label above the file view.
    QString message;
    QString fileType; // the one allowed suffix, without the dot
    QString startFolder;
    QString proposedName;
};

struct OpenDialogRequest
{
    QString title;
    QString prompt; // the text of the accept button
    QString fileType;
    QString startFolder;
};

// The modal dialogs of the settings profile commands; the window supplies the real ones,
// tests a scripted double.
class ProfileDialogs
{
public:
    virtual ~ProfileDialogs() = default;
    // The confirmed path, with the allowed suffix applied and any replace question already
    // asked; nothing when the user cancelled.
    virtual std::optional<QString> chooseSaveFile(const SaveDialogRequest &request) = 0;
    // One existing file (not a folder), or nothing when the user cancelled.
    virtual std::optional<QString> chooseOpenFile(const OpenDialogRequest &request) = 0;
    virtual void showMessage(const QString &text) = 0;
};

// The window's busy wheel.
class BusyWheel
{
public:
    virtual ~BusyWheel() = default;
    virtual void setBusyVisible(bool visible) = 0;
};

// Keeps the busy wheel shown for a scope, hidden again on every way out.
class BusyScope
{
public:
    explicit BusyScope(BusyWheel &wheel) : m_wheel(wheel) { m_wheel.setBusyVisible(true); }
    ~BusyScope() { m_wheel.setBusyVisible(false); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    BusyWheel &m_wheel;
};

enum class ProfileOutcome { Cancelled, Done, Failed };

// Asks for a profile file in the Documents folder and writes the options into it; tells the
// user "Settings File NAME Saved" only after the file has been written, and why it failed
// otherwise.
ProfileOutcome savetoxml(const OptionSet &options, ProfileDialogs &dialogs);

// Asks for a profile file and reads it into `options`, with the busy wheel shown from the
// dialog's close to the end (a short pause lets it paint); it is hidden again on every path.
// `apply` puts the read options into the controls before "Settings Loaded" shows. A file that
// cannot be read or is not well-formed XML changes nothing and the user is told so.
ProfileOutcome loadfromxml(OptionSet &options, ProfileDialogs &dialogs, BusyWheel &busy,
                           const std::function<void(const OptionSet &)> &apply);

} // namespace sorrelin
