/*
 * Runs exiftool and turns its JSON answer into a lookup by tag name.
 */
#include "exifchecks.h"

#include "toolrun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace sorrelin::checks {

QJsonObject exifTags(const QString &path, const QStringList &options)
{
    const ToolRun run =
        runTool(QStringLiteral("exiftool"), QStringList{QStringLiteral("-j")} + options + QStringList{path});
    // exiftool answers with an array, one object per file. Unparsable output falls through to an
    // empty object.
    return QJsonDocument::fromJson(run.out).array().at(0).toObject();
}

QString exifValue(const QJsonObject &tags, const QString &name)
{
    return tags.value(name).toVariant().toString();
}

} // namespace sorrelin::checks
