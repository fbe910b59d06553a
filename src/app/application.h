#pragma once

#include "version.h"

#include <QApplication>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace sorrelin {

class AppShell;
class CredentialStore;
class PreferencesStore;
class QtDialogs;
class mainwindow;

// Delivers an event through `deliver`; an exception it throws is stopped here, counted in
// `caught` and logged, and the event counts as not handled.
bool guardeddelivery(const std::function<bool()> &deliver, int &caught);

// The application object: product name and version data, the stores and dialogs the main
// window works with, and the last guard that keeps an exception from leaving an event handler.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    const QString justappname = QString::fromLatin1(kProductName);
    static constexpr int MajorVersion = kVersionMajor;
    static constexpr int MinorVersion = kVersionMinor;
    static constexpr int BugVersion = kVersionBug;
    static constexpr int NonReleaseVersion = kNonReleaseVersion;
    static constexpr int StageCode = kStageCode;
    static QString Version() { return QString::fromLatin1(kVersionCode); }
    static QString Copyright() { return QString::fromLatin1(kVersionText); }

    // Creates the main window when there is none; the same one afterwards.
    mainwindow *window();
    // Shows the main window, loads the saved options into it and runs the silent update check.
    void Event_Opening();
    // The menu bar, its handlers, the About window and the update check.
    AppShell &shell() { return *m_shell; }
    void Checkforupdates(bool userasked);

    bool notify(QObject *receiver, QEvent *event) override;

    // How many exceptions the last guard has stopped.
    int caughtexceptions() const { return m_caught; }

private:
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<QtDialogs> m_dialogs;
    std::unique_ptr<AppShell> m_shell;
    QPointer<mainwindow> m_window;
    int m_caught = 0;
};

} // namespace sorrelin
