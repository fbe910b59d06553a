#pragma once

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
    // Writes the pending changes to permanent storage; false when that failed.
    virtual bool synchronize() = 0;
};

// Preferences kept as one JSON object in a file, by default "preferences.json" in the
// application's config folder (named by QCoreApplication's organisation and application
// names). A missing or broken file reads as empty; keys the program does not know are kept.
// The file is replaced atomically on synchronize().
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
    bool synchronize() override;

    // Why the last synchronize() failed; empty after a success.
    const QString &lastError() const { return m_lastError; }

private:
    QString m_filePath;
    QJsonObject m_values;
    QString m_lastError;
};

} // namespace sorrelin
