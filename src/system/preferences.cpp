/*
 * Loads a JSON object from a file once, at construction, and serves every read and change from
 * that copy in memory. synchronize() writes the whole object back, so an entry nobody touched
 * survives, while edits made to the file in the meantime are replaced.
 */
#include "system/preferences.h"

#include "system/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>

namespace sorrelin {

namespace {

QJsonObject readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON is not enough: a file holding `[1]` parses without error but has an array at the
    // top, so it reads as empty too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return document.object();
}

} // namespace

JsonPreferences::JsonPreferences() : JsonPreferences(defaultFilePath()) {}

JsonPreferences::JsonPreferences(const QString &filePath) : m_filePath(filePath), m_values(readObject(filePath)) {}

QString JsonPreferences::defaultFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("preferences.json"));
}

QJsonValue JsonPreferences::value(const QString &key) const
{
    return m_values.value(key);
}

void JsonPreferences::setString(const QString &key, const QString &value)
{
    m_values.insert(key, value);
}

void JsonPreferences::setBool(const QString &key, bool value)
{
    m_values.insert(key, value);
}

void JsonPreferences::remove(const QString &key)
{
    m_values.remove(key);
}

Status JsonPreferences::synchronize()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // mkpath() also succeeds when the folder already exists, so only a folder that cannot be made
    // stops the save.
    if (!QDir().mkpath(folder))
        return Status::failure(QStringLiteral("%1 cannot be written: the folder cannot be made").arg(m_filePath));
    const QByteArray bytes = QJsonDocument(m_values).toJson(QJsonDocument::Indented);
    return savewholefile(m_filePath, bytes.constData(), bytes.size());
}

} // namespace sorrelin
