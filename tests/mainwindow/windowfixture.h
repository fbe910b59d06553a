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

// The preferences the window is given: the test's, counting how often they are saved.
class CountedPreferences final : public PreferencesStore
{
public:
    explicit CountedPreferences(PreferencesStore &inner) : m_inner(inner) {}
    QJsonValue value(const QString &key) const override { return m_inner.value(key); }
    void setString(const QString &key, const QString &value) override { m_inner.setString(key, value); }
    void setBool(const QString &key, bool value) override { m_inner.setBool(key, value); }
    void remove(const QString &key) override { m_inner.remove(key); }
    Status synchronize() override
    {
        ++saves;
        return m_inner.synchronize();
    }
    int saves = 0;

private:
    PreferencesStore &m_inner;
};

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
    std::unique_ptr<CountedPreferences> countedPreferences; // over `preferences`, made by makewindow
    MemoryCredentialStore credentials;
    ScriptedDialogs dialogs;
    std::unique_ptr<mainwindow> window;
    int starterCalls = 0;
    QString bundleId = QStringLiteral("org.example.sorrelintest");
    QString makerpage; // the footer's address
    UrlOpener openurl; // the desktop's opener the window is given
};

} // namespace sorrelin::fixtures
