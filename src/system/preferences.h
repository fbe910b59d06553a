#pragma once

#include "system/result.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace sorrelin {

// The application's preferences: values under keys, typed, so a string and a Boolean under a
// key are told apart when read back. Changes are kept in memory until synchronize().
class PreferencesStore
{
public:
    virtual ~PreferencesStore() = default;

    // The value under `key`: a string, a Boolean, some other JSON type a hand-edited file may
    // hold, or undefined when the key is absent.
    virtual QJsonValue value(const QString &key) const = 0;
    virtual void setString(const QString &key, const QString &value) = 0;
    virtual void setBool(const QString &key, bool value) = 0;
    virtual void remove(const QString &key) = 0;
    // Writes the pending changes to permanent storage; a failure names the file and why.
    virtual Status synchronize() = 0;
};

// Preferences kept as one JSON object in a file, by default "preferences.json" in the
// application's config folder (named by QCoreApplication's organisation and application
// names). A missing or broken file reads as empty; keys the program does not know are kept.
// The file is replaced atomically on synchronize(); a failure keeps the file it had.
class JsonPreferences final : public PreferencesStore
{
public:
    JsonPreferences();
    explicit JsonPreferences(const QString &filePath);

    static QString defaultFilePath();
    const QString &filePath() const { return m_filePath; }

    QJsonValue value(const QString &key) const override;
    void setString(const QString &key, const QString &value) override;
    void setBool(const QString &key, bool value) override;
    void remove(const QString &key) override;
    Status synchronize() override;

private:
    QString m_filePath;
    QJsonObject m_values;
};

} // namespace sorrelin
