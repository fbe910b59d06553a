#pragma once

// A main window driven through scripted dialogs, with preferences in a private file and an
// in-memory credential store.

#include "mainwindow/mainwindow.h"
#include "mainwindow/scripteddialogs.h"
#include "system/credentialstore.h"
#include "system/preferences.h"

#include <QLabel>
#include <QPushButton>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace sorrelin::fixtures {

class WindowTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the window with `starter` (by default one that records the call and starts nothing).
    void makewindow(RunStarter starter = {});
    QString path(const QString &name) const { return dir.filePath(name); }
    // Adds list rows for files made in the test folder.
    void addrows(const QStringList &names);

    QTemporaryDir dir;
    std::unique_ptr<JsonPreferences> preferences;
    MemoryCredentialStore credentials;
    ScriptedDialogs dialogs;
    std::unique_ptr<mainwindow> window;
    int starterCalls = 0;
    QString bundleId = QStringLiteral("org.example.sorrelintest");
    QString makerpage; // the footer's address
    UrlOpener openurl; // the desktop's opener the window is given
};

} // namespace sorrelin::fixtures
