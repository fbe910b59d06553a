/*
 * Runs the two settings profile commands, each as one pass from a file dialog through the file
 * work to a closing message. A cancelled dialog ends either command without a message, and
 * otherwise the returned outcome matches the message shown. Loading also holds the busy wheel for
 * its whole second half through a scope object, so no return path has to hide it.
 */
#include "options/profilecommands.h"

#include "options/settingsprofile.h"
#include "system/pause.h"
#include "system/startfolder.h"

#include <QFileInfo>

namespace sorrelin {

namespace {

const QString kProfileType = QStringLiteral("wbx");

QString documentsFolder()
{
    return dialogstartfolder();
}

} // namespace

ProfileOutcome savetoxml(const OptionSet &options, ProfileDialogs &dialogs)
{
    const SaveDialogRequest request{
        QStringLiteral("Save Settings Profile File (WBX)"),
        QStringLiteral("You can use this to save the settings for later usage or to share with someone else"),
        kProfileType,
        documentsFolder(),
        QStringLiteral("settingsprofile.wbx"),
    };
    const std::optional<QString> path = dialogs.chooseSaveFile(request);
    if (!path)
        return ProfileOutcome::Cancelled;

    const QString name = QFileInfo(*path).fileName();
    const Status written = writeProfileFile(*path, options);
    if (!written.ok()) {
        // Both texts go in through one arg call, so a file name that itself contains "%2" is shown
        // as it is.
        dialogs.showMessage(QStringLiteral("Settings File %1 could not be saved: %2.").arg(name, written.error()));
        return ProfileOutcome::Failed;
    }
    dialogs.showMessage(QStringLiteral("Settings File ") + name + QStringLiteral(" Saved"));
    return ProfileOutcome::Done;
}

ProfileOutcome loadfromxml(OptionSet &options, ProfileDialogs &dialogs, BusyWheel &busy,
                           const std::function<void(const OptionSet &)> &apply)
{
    const QString title = QStringLiteral("Select Settings Profile File (WBX)");
    const std::optional<QString> path = dialogs.chooseOpenFile({title, title, kProfileType, documentsFolder()});
    // Starts before the cancel test, so a cancelled dialog also shows the wheel for the short
    // pause.
    const BusyScope busyScope(busy);
    pauseseconds(0.1);
    if (!path)
        return ProfileOutcome::Cancelled;

    const Status read = readProfileFile(*path, options);
    if (!read.ok()) {
        dialogs.showMessage(QStringLiteral("Settings File %1 could not be loaded: %2. No settings were changed.")
                                .arg(QFileInfo(*path).fileName(), read.error()));
        return ProfileOutcome::Failed;
    }
    // Runs only after a successful read; an empty `apply` is skipped because calling an empty
    // std::function throws.
    if (apply)
        apply(options);
    dialogs.showMessage(QStringLiteral("Settings Loaded"));
    return ProfileOutcome::Done;
}

} // namespace sorrelin
