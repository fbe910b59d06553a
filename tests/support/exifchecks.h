#pragma once

// A picture file's tags as exiftool reads them, parsed from its JSON output.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace sorrelin::checks {

// `exiftool -j` with `options` (such as "-G1" for "group:tag" keys, or a tag selection): the
// tags keyed by name, not by the description exiftool prints; empty when it fails.
QJsonObject exifTags(const QString &path, const QStringList &options = {});
// One tag's value as text ("200" for a number).
QString exifValue(const QJsonObject &tags, const QString &name);

} // namespace sorrelin::checks
